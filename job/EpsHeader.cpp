#include "job/EpsHeader.h"

#include "job/EpsSource.h"
#include "lib/ExtStreams.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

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

// The value of a bounding-box comment that defers the box to the trailer.
bool IsAtend(const std::string& Value)
{
    const std::size_t first = Value.find_first_not_of(" \t");
    const std::size_t last = Value.find_last_not_of(" \t");
    return first != std::string::npos && Value.compare(first, last - first + 1, "(atend)") == 0;
}

// The value of the last bounding-box comment of the section that gives a box, searched from
// the section's end back to its start: the box that "(atend)" stands for, wherever the trailer
// is. The search reads the section backwards in blocks; memory stays bounded.
std::optional<std::string> LastBoxValue(TReadFileStream& In, const TEpsSection& Section)
{
    constexpr std::int64_t BlockSize = 65536;
    const auto keySize = static_cast<std::int64_t>(BoxComment.size());
    const std::int64_t begin = Section.Offset;
    const std::int64_t end = Section.Offset + Section.Length;
    std::vector<char> block;
    for (std::int64_t high = end; high > begin;) {
        // Comments that start in [low, high); the read reaches one byte before low (to see
        // whether a line starts there) and far enough past high to hold a whole key.
        const std::int64_t low = std::max(begin, high - BlockSize);
        const std::int64_t from = low > begin ? low - 1 : low;
        const std::int64_t to = std::min(end, high + keySize - 1);
        block.resize(static_cast<std::size_t>(to - from));
        In.NewPosition(from);
        block.resize(In.ReadBlock(block.data(), block.size()));
        for (std::int64_t start = std::min(high, to - keySize + 1) - 1; start >= low; --start) {
            const auto at = static_cast<std::size_t>(start - from);
            if (at + BoxComment.size() > block.size() || block[at] != '%'
                || std::memcmp(block.data() + at, BoxComment.data(), BoxComment.size()) != 0)
                continue;
            if (start != begin && block[at - 1] != '\n')
                continue;
            In.NewPosition(start + keySize);
            std::string value = THeaderLines(In, end - start - keySize).Next();
            if (!IsAtend(value))
                return value;
        }
        high = low;
    }
    return std::nullopt;
}

// A number as PostScript writes it in a comment: an optional sign and decimal digits with at
// most one decimal point ("595", "-10", "27.469999", ".5", "3."). Nothing else is a number:
// no exponent, no radix, no "inf". Values outside the signed 32-bit range are refused as
// they always were for whole numbers, so a box never gets coordinates no printer holds.
std::optional<double> BoxNumberValue(std::string_view Token)
{
    bool negative = false;
    if (!Token.empty() && (Token.front() == '+' || Token.front() == '-')) {
        negative = Token.front() == '-';
        Token.remove_prefix(1);
    }
    bool digit = false;
    bool point = false;
    for (const char c : Token) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return std::nullopt;
    }
    if (!digit)
        return std::nullopt;
    double value = 0.0;
    const auto [last, result] =
        std::from_chars(Token.data(), Token.data() + Token.size(), value, std::chars_format::fixed);
    if (result != std::errc() || last != Token.data() + Token.size())
        return std::nullopt;
    // 0.0 - value, so that "-0" is the zero of "0" and not a negative zero.
    value = negative ? 0.0 - value : value;
    if (value < static_cast<double>(INT32_MIN) || value > static_cast<double>(INT32_MAX))
        return std::nullopt;
    return value;
}

} // namespace

bool ReadBoundingBox(
    const std::string& FileName, const TFPoint& PapSize, TFPoint& Origin, TFPoint& Extent)
{
    std::error_code error;
    if (!std::filesystem::exists(FileName, error))
        return false;

    TReadFileStream in(FileName, fmShareDenyNone, 65536);
    const TEpsSection section = FindPostScriptSection(in);
    in.NewPosition(section.Offset);
    THeaderLines lines(in, section.Length);
    if (!StartsWith(lines.Next(), "%!"))
        return false;

    for (int number = 2; number <= LastHeaderLine && !lines.AtEnd(); ++number) {
        const std::string line = lines.Next();
        if (!StartsWith(line, BoxComment))
            continue;
        std::string rest = line.substr(BoxComment.size());
        if (IsAtend(rest)) {
            const std::optional<std::string> trailer = LastBoxValue(in, section);
            if (!trailer)
                break;
            rest = *trailer;
        }
        const double llx = NextBoxNumber(rest, 0);
        const double lly = NextBoxNumber(rest, 0);
        const double urx = NextBoxNumber(rest, 1);
        const double ury = NextBoxNumber(rest, 1);
        Origin = { llx / CmToPt, lly / CmToPt };
        Extent = { (urx - llx) / CmToPt, (ury - lly) / CmToPt };
        return true;
    }
    Origin = { 0.0, 0.0 };
    Extent = PapSize;
    return true;
}

double NextBoxNumber(std::string& Text, double Default)
{
    constexpr const char* Separators = " \t";
    const std::size_t start = Text.find_first_not_of(Separators);
    if (start == std::string::npos) {
        Text.clear();
        return Default;
    }
    const std::size_t end = Text.find_first_of(Separators, start);
    const std::string_view token(
        Text.data() + start, (end == std::string::npos ? Text.size() : end) - start);
    const std::optional<double> value = BoxNumberValue(token);
    Text.erase(0, end == std::string::npos ? std::string::npos : end + 1);
    return value.value_or(Default);
}
