#pragma once

#include "job/settings/JobSettings.h"

#include <string>

class TByteSink;

// Writes the caption block for the file name Name (UTF-8, without directory) with the start
// of its base line at (X, Y) cm. Throws what the sink throws (EWriteError when a write fails).
void WriteCaption(
    TByteSink& Sink, const std::string& Name, double X, double Y, const TPSFont& Font);
