#pragma once

#include <string>

// The body of a PostScript string literal for Text (UTF-8): Windows-1252 bytes ("?" for what it
// lacks), "(", ")" and "\" escaped, control bytes as octal escapes.
std::string PostScriptStringBody(const std::string& Text);
