#include "job/pieces/eps/EpsHeader.h"

#include "job/pieces/SourceFile.h"
#include "lib/Errors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view BoxComment = "%%BoundingBox:";
constexpr int LastHeaderLine = 100;

// The longest part of a header line that is kept. The rest of a longer line is skipped, only
// looked through for its end, so that a file made of one huge line costs no memory; a
// bounding-box comment is a few dozen bytes.
constexpr std::size_t MaxKeptLine = 4096;

// The lines of a file as the header scan sees them: a line ends at LF, a CR is left out of
// the line wherever it stands, and reading stops at the end of the data.
class THeaderLines
{
public:
    THeaderLines(TSourceFile& In, std::int64_t Start, std::int64_t Length)
        : FIn(In)
        , FPos(Start)
        , FEnd(Start + Length)
    {
    }

    bool AtEnd() const { return FPos >= FEnd; }

    std::string Next()
    {
        std::string line;
        while (FPos < FEnd) {
            std::int64_t start = 0;
            const std::string_view block = FIn.BlockAt(FPos, start);
            const auto from = static_cast<std::size_t>(FPos - start);
            if (from >= block.size()) {
                FPos = FEnd; // the file has become shorter than it was
                break;
            }
            const auto stop =
                static_cast<std::size_t>(std::min<std::int64_t>(std::ssize(block), FEnd - start));
            const auto* found =
                static_cast<const char*>(std::memchr(block.data() + from, '\n', stop - from));
            const std::size_t to =
                found != nullptr ? static_cast<std::size_t>(found - block.data()) : stop;
            for (std::size_t i = from; i < to && line.size() < MaxKeptLine; ++i) {
                if (block[i] != '\r')
                    line.push_back(block[i]);
            }
            FPos = start + static_cast<std::int64_t>(to);
            if (found != nullptr) {
                ++FPos;
                break;
            }
        }
        return line;
    }

private:
    TSourceFile& FIn;
    std::int64_t FPos;
    std::int64_t FEnd;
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

// Whether a line starting with the bounding-box comment begins at Position.
bool CommentStartsAt(TSourceFile& In, const TEpsSection& Section, std::int64_t Position)
{
    if (Position + std::ssize(BoxComment) > Section.Offset + Section.Length)
        return false;
    for (std::size_t i = 0; i < BoxComment.size(); ++i) {
        if (In.ByteAt(Position + static_cast<std::int64_t>(i))
            != static_cast<std::uint8_t>(BoxComment[i]))
            return false;
    }
    return Position == Section.Offset || In.ByteAt(Position - 1) == '\n';
}

// The value of the last bounding-box comment of the section that gives a box, searched from
// the section's end back to its start: the box that "(atend)" stands for, wherever the trailer
// is. The search goes back block by block through the file's kept blocks; memory stays bounded.
std::optional<std::string> LastBoxValue(TSourceFile& In, const TEpsSection& Section)
{
    const std::int64_t begin = Section.Offset;
    const std::int64_t end = Section.Offset + Section.Length;
    for (std::int64_t last = end - 1; last >= begin;) {
        std::int64_t start = 0;
        std::string_view block = In.BlockAt(last, start);
        const std::int64_t low = std::max(begin, start);
        // A file that has become shorter holds less than its blocks should.
        std::int64_t at = std::min<std::int64_t>(last, start + std::ssize(block) - 1);
        while (at >= low) {
            // The candidates are the percent signs, found from the back of the block.
            const auto* found = static_cast<const char*>(
                memrchr(block.data() + (low - start), '%', static_cast<std::size_t>(at - low + 1)));
            if (found == nullptr)
                break;
            at = start + (found - block.data());
            if (CommentStartsAt(In, Section, at)) {
                const std::int64_t value = at + std::ssize(BoxComment);
                std::string text = THeaderLines(In, value, end - value).Next();
                if (!IsAtend(text))
                    return text;
            }
            // The checks may have read other blocks; this one is still kept.
            block = In.BlockAt(at, start);
            --at;
        }
        last = start - 1;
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
    TSourceFile in;
    if (!in.Open(FileName)) {
        if (in.ErrorCode() == ENOENT || in.ErrorCode() == ENOTDIR)
            return false;
        throw EFOpenError(FileName, in.ErrorString());
    }
    return ReadBoundingBox(in, PapSize, Origin, Extent);
}

bool ReadBoundingBox(TSourceFile& In, const TFPoint& PapSize, TFPoint& Origin, TFPoint& Extent)
{
    const TEpsSection section = In.Section();
    THeaderLines lines(In, section.Offset, section.Length);
    if (!StartsWith(lines.Next(), "%!"))
        return false;

    for (int number = 2; number <= LastHeaderLine && !lines.AtEnd(); ++number) {
        const std::string line = lines.Next();
        if (!StartsWith(line, BoxComment))
            continue;
        std::string rest = line.substr(BoxComment.size());
        if (IsAtend(rest)) {
            const std::optional<std::string> trailer = LastBoxValue(In, section);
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
