#include "job/EpsHeader.h"

#include "lib/ExtStreams.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view BoxComment = "%%BoundingBox:";
constexpr int LastHeaderLine = 100;

// The longest part of a header line that is kept. The rest of a longer line is read and
// dropped, so that a file made of one huge line costs no memory; a bounding-box comment is
// a few dozen bytes.
constexpr std::size_t MaxKeptLine = 4096;

// The lines of a file as the header scan sees them: a line ends at LF, a CR is left out of
// the line wherever it stands, and reading stops at the end of the data.
class THeaderLines
{
public:
    THeaderLines(TReadFileStream& In, std::int64_t Length)
        : FIn(In)
        , FLeft(Length)
    {
    }

    bool AtEnd() const { return FLeft <= 0; }

    std::string Next()
    {
        std::string line;
        while (FLeft > 0) {
            const std::uint8_t byte = FIn.ReadByte();
            --FLeft;
            if (byte == '\n')
                break;
            if (byte != '\r' && line.size() < MaxKeptLine)
                line.push_back(static_cast<char>(byte));
        }
        return line;
    }

private:
    TReadFileStream& FIn;
    std::int64_t FLeft;
};

bool StartsWith(const std::string& Text, std::string_view Prefix)
{
    return Text.compare(0, Prefix.size(), Prefix) == 0;
}

} // namespace

bool ReadBoundingBox(
    const std::string& FileName, const TFPoint& PapSize, TFPoint& Origin, TFPoint& Extent)
{
    std::error_code error;
    if (!std::filesystem::exists(FileName, error))
        return false;

    TReadFileStream in(FileName, fmShareDenyNone, 65536);
    THeaderLines lines(in, in.Size());
    if (!StartsWith(lines.Next(), "%!"))
        return false;

    for (int number = 2; number <= LastHeaderLine && !lines.AtEnd(); ++number) {
        const std::string line = lines.Next();
        if (!StartsWith(line, BoxComment))
            continue;
        std::string rest = line.substr(BoxComment.size());
        const int llx = NextBoxNumber(rest, 0);
        const int lly = NextBoxNumber(rest, 0);
        const int urx = NextBoxNumber(rest, 1);
        const int ury = NextBoxNumber(rest, 1);
        Origin = { llx / CmToPt, lly / CmToPt };
        Extent = { (static_cast<double>(urx) - llx) / CmToPt,
            (static_cast<double>(ury) - lly) / CmToPt };
        return true;
    }
    Origin = { 0.0, 0.0 };
    Extent = PapSize;
    return true;
}

int NextBoxNumber(std::string& Text, int Default)
{
    const std::size_t start = Text.find_first_not_of(' ');
    if (start == std::string::npos) {
        Text.clear();
        return Default;
    }
    const std::size_t end = Text.find(' ', start);
    std::string_view token(
        Text.data() + start, (end == std::string::npos ? Text.size() : end) - start);

    // A leading "+" is allowed, but not in front of another sign.
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
        if (!token.empty() && token.front() == '-')
            token = {};
    }
    std::int32_t value = 0;
    const auto [last, result] = std::from_chars(token.data(), token.data() + token.size(), value);
    const bool valid =
        !token.empty() && result == std::errc() && last == token.data() + token.size();

    Text.erase(0, end == std::string::npos ? std::string::npos : end + 1);
    return valid ? value : Default;
}
