#pragma once

#include "job/JobSettings.h"

#include <string>

class TByteSink;

// The body of a PostScript string literal for Text (UTF-8): Windows-1252 bytes ("?" for what it
// lacks), "(", ")" and "\" escaped, control bytes as octal escapes.
std::string PostScriptStringBody(const std::string& Text);

// Writes the caption block for the file name Name (UTF-8, without directory) with the start
// of its base line at (X, Y) cm. Throws what the sink throws (EWriteError when a write fails).
void WriteCaption(
    TByteSink& Sink, const std::string& Name, double X, double Y, const TPSFont& Font);
