#pragma once

#include "job/targets/cups/PrintQueues.h"

#include <iosfwd>
#include <string>
#include <vector>

// The lines of --list-printers: one a queue, its name padded to a common column, its
// description, and "(Standard)" after the default destination. A queue's description is the
// administrator's free text: a line break in it shows as "?", so that it cannot make a line
// of its own (a forged default queue, say); ToTerminal shows every control character so
// (WithoutControls), as the file names are shown there.
std::string FormatPrinterList(const std::vector<TPrintQueue>& Queues, bool ToTerminal = false);

// --list-printers: the queues on Out, a failure on Err. The exit status: 0 listed (none is no
// failure: a note on Err says so), 1 the scheduler could not be asked. OutIsTerminal: Out goes
// to a terminal (FormatPrinterList).
int ListPrinters(std::ostream& Out, std::ostream& Err, bool OutIsTerminal = false);
