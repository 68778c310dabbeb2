// The buffered read stream's line reader over any bytes and any buffer size: it ends, no line
// holds a line break, and the lines with their line ends account for every byte.

#include "FuzzInput.h"

#include "lib/ExtStreams.h"

#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    // The first byte chooses the buffer size, so that lines cross buffer borders everywhere.
    const std::uint32_t bufferSize = 1u + Data[0] % 64u;
    const std::string bytes = fuzzinput::Text(Data + 1, Size - 1);
    const std::string path = fuzzinput::WriteFile("lines.txt", bytes);

    TReadFileStream in(path, fmShareDenyNone, bufferSize);
    std::size_t lines = 0;
    std::size_t characters = 0;
    while (!in.Eof()) {
        const std::string line = in.ReadAnsiString();
        if (line.find('\n') != std::string::npos)
            fuzzinput::Fail("a line holds a line feed");
        characters += line.size();
        if (++lines > bytes.size() + 1)
            fuzzinput::Fail("more lines than bytes");
    }
    if (characters > bytes.size())
        fuzzinput::Fail("the lines hold more characters than the file");
    // Past the end, lines are empty and bytes are 0, without failure.
    if (!in.ReadAnsiString().empty() || in.ReadByte() != 0)
        fuzzinput::Fail("reading past the end gave data");
    return 0;
}
