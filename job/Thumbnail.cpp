#include "job/Thumbnail.h"

#include "job/JobFeedback.h"
#include "job/JobSettings.h"
#include "lib/Errors.h"
#include "lib/ExtStreams.h"
#include "lib/PathTexts.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t BufferSize = 65536;

// Copies the file's text line by line into Out: lines end at CR, LF, form feed or NUL; other
// control bytes than the tab are dropped; empty lines are passed over; a line that begins with
// "%!" or "%%" gets "% " in front; every line is written with CR LF. The copy streams: a line
// is decided by its first two bytes and then goes out in pieces, so memory stays bounded
// however long a line is, and the time is linear in the file's size.
class TLineCopier
{
public:
    explicit TLineCopier(TWriteFileStream& Out)
        : FOut(Out)
    {
        FPending.reserve(BufferSize + 8);
    }

    void Feed(const std::uint8_t* Bytes, std::size_t Count)
    {
        for (std::size_t i = 0; i < Count; ++i) {
            const std::uint8_t byte = Bytes[i];
            if (byte == 13 || byte == 10 || byte == 12 || byte == 0) {
                EndLine();
            } else if (byte >= 32 || byte == 9) {
                if (FLineLength < 2) {
                    FHead[FLineLength++] = static_cast<char>(byte);
                    if (FLineLength == 2)
                        StartLine();
                } else {
                    FPending.push_back(static_cast<char>(byte));
                }
            }
        }
        if (FPending.size() >= BufferSize)
            FlushPending();
    }

    void Finish()
    {
        EndLine();
        FlushPending();
    }

private:
    void StartLine()
    {
        if (FHead[0] == '%' && (FHead[1] == '!' || FHead[1] == '%'))
            FPending += "% ";
        FPending.append(FHead, 2);
    }

    void EndLine()
    {
        if (FLineLength == 0)
            return;
        if (FLineLength == 1)
            FPending.push_back(FHead[0]);
        FPending += "\r\n";
        FLineLength = 0;
    }

    void FlushPending()
    {
        FOut.WriteRecord(FPending.data(), FPending.size());
        FPending.clear();
    }

    TWriteFileStream& FOut;
    std::string FPending;
    char FHead[2] = {};
    std::size_t FLineLength = 0; // bytes of the current line so far, counted up to 2
};

} // namespace

bool WriteThumbnail(TWriteFileStream& Out, const std::string& FileName, double OX, double OY,
    double S, TJobFeedback& Feedback)
{
    std::unique_ptr<TReadFileStream> in;
    try {
        in = std::make_unique<TReadFileStream>(FileName, fmShareDenyNone, BufferSize);
    } catch (const EFOpenError&) {
        Feedback.ShowError(
            "Mosaikor", "EPS-Datei: \n" + ShortenPath(FileName, 40) + "\n nicht gefunden!");
        return false;
    }

    const std::string scale = FormatFixed(S, 6, 4, '.');
    Out.WriteAnsiStringLine("save");
    Out.WriteAnsiStringLine("/copypage {} bind def /showpage {} bind def /erasepage {} bind def");
    Out.WriteAnsiStringLine(
        FormatFixed(OX, 4, 1, '.') + " cm " + FormatFixed(OY, 4, 1, '.') + " cm translate");
    Out.WriteAnsiStringLine(scale + " " + scale + " scale");

    TLineCopier copier(Out);
    std::vector<std::uint8_t> block(BufferSize);
    for (;;) {
        const std::size_t got = in->ReadBlock(block.data(), block.size());
        copier.Feed(block.data(), got);
        if (got < block.size())
            break;
    }
    copier.Finish();
    in.reset();

    Out.WriteAnsiStringLine("restore");
    return true;
}
