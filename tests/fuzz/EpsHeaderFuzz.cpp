// The EPS header scanner on any file: the first line, the bounding-box comments (also
// "(atend)" and its search from the end), the DOS-binary header and its section, and the box
// numbers themselves. Whatever the bytes, the scan ends, and a box it gives is finite.

#include "FuzzInput.h"

#include "job/pieces/SourceFile.h"
#include "job/pieces/eps/EpsHeader.h"
#include "lib/Errors.h"

#include <cmath>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string bytes = fuzzinput::Text(Data, Size);
    const std::string path = fuzzinput::WriteFile("input.eps", bytes);

    const TFPoint paper { 21.0, 29.6 };
    TFPoint origin { -1, -1 };
    TFPoint extent { -1, -1 };
    if (ReadBoundingBox(path, paper, origin, extent)) {
        if (!std::isfinite(origin.X) || !std::isfinite(origin.Y) || !std::isfinite(extent.X)
            || !std::isfinite(extent.Y))
            fuzzinput::Fail("a box that is not finite");
    }

    // The same scan on one open file, then its section and its bytes block by block, as the
    // copy reads them.
    TSourceFile eps;
    if (!eps.Open(path))
        fuzzinput::Fail("the file just written cannot be opened");
    (void)ReadBoundingBox(eps, paper, origin, extent);
    const TEpsSection section = eps.Section();
    if (section.Offset < 0 || section.Length < 0
        || section.Offset + section.Length > static_cast<std::int64_t>(bytes.size()))
        fuzzinput::Fail("a section outside the file");
    for (std::int64_t at = 0; at < eps.Size();) {
        std::int64_t start = 0;
        const std::string_view block = eps.BlockAt(at, start);
        if (start > at || block.empty() || start + std::ssize(block) <= at
            || block
                != std::string_view(bytes).substr(static_cast<std::size_t>(start), block.size()))
            fuzzinput::Fail("a block that is not the file's bytes at its place");
        at = start + std::ssize(block);
    }

    // The numbers of a comment: every call cuts something off until nothing is left.
    std::string rest = bytes.substr(0, 4096);
    while (!rest.empty()) {
        const std::size_t before = rest.size();
        const double value = NextBoxNumber(rest, 7.0);
        if (!std::isfinite(value) || rest.size() >= before)
            fuzzinput::Fail("NextBoxNumber made no progress or gave no finite number");
    }
    return 0;
}
