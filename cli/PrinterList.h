#pragma once

#include "job/targets/PrintQueues.h"

#include <iosfwd>
#include <string>
#include <vector>

// The lines of --list-printers: one a queue, its name padded to a common column, its
// description, and "(Standard)" after the default destination.
std::string FormatPrinterList(const std::vector<TPrintQueue>& Queues);

// --list-printers: the queues on Out, a failure on Err. The exit status: 0 listed (none is no
// failure: a note on Err says so), 1 the scheduler could not be asked.
int ListPrinters(std::ostream& Out, std::ostream& Err);
