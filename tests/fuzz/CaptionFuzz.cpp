// The caption's string literal for any file name: it holds no line break and no control byte,
// every parenthesis and backslash is escaped, so the literal always ends where it should.

#include "FuzzInput.h"

#include "job/sheet/Caption.h"
#include "lib/PSStrings.h"
#include "lib/PathTexts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string name = fuzzinput::Text(Data, Size);
    const std::string body = PostScriptStringBody(name);
    for (std::size_t i = 0; i < body.size(); ++i) {
        const auto c = static_cast<unsigned char>(body[i]);
        if (c < 32 || c == 127)
            fuzzinput::Fail("a control byte in the literal");
        if (c == '\\') {
            if (i + 1 >= body.size())
                fuzzinput::Fail("a backslash at the end of the literal");
            const char next = body[i + 1];
            if (next >= '0' && next <= '7') {
                for (int k = 1; k <= 3; ++k) {
                    if (i + k >= body.size() || body[i + k] < '0' || body[i + k] > '7')
                        fuzzinput::Fail("an octal escape without three digits");
                }
                i += 3;
            } else if (next == '(' || next == ')' || next == '\\') {
                ++i;
            } else {
                fuzzinput::Fail("an unknown escape");
            }
        } else if (c == '(' || c == ')') {
            fuzzinput::Fail("a parenthesis without its escape");
        }
    }
    (void)ShortenPath(name, 40);
    (void)ShortenPath(name, Size > 0 ? Data[0] % 80 : 0);
    return 0;
}
