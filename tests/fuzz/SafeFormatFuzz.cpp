// SafeFormat with any format against texts and integers of every kind: it never fails and
// never reads beyond its arguments; a bad format gives the message with "Format-Fehler".

#include "FuzzInput.h"

#include "lib/SafeFormat.h"

#include <climits>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::vector<std::string> parts = fuzzinput::Parts(fuzzinput::Text(Data, Size), 2);
    const std::string& format = parts.front();
    const std::string text = parts.size() > 1 ? parts.back() : "Text";
    (void)SafeFormat(format, {});
    (void)SafeFormat(format, { text });
    (void)SafeFormat(format, { 12, text, -7LL, 3u });
    (void)SafeFormat(format, { LLONG_MIN, ULLONG_MAX, INT_MIN, text, "", 0 });
    return 0;
}
