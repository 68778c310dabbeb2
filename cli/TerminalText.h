#pragma once

#include <string>

// Text as a terminal may be given it: every control character as "?", the bytes below 32 and
// 127, and the C1 controls U+0080 to U+009F (in UTF-8 the byte 0xC2 and one of 0x80 to 0x9F),
// which some terminals take as the start of an escape sequence too. So a file name or a
// queue's description cannot move the cursor, clear the screen or change the terminal's
// state. Throws nothing but std::bad_alloc.
std::string WithoutControls(const std::string& Text);
