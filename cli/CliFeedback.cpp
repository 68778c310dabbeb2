#include "cli/CliFeedback.h"

#include "job/RunJob.h"
#include "lib/PathTexts.h"
#include "platform/CancelSignals.h"

#include <ostream>

namespace {

// Room for the count and a path on a terminal line of 80 characters.
constexpr int ProgressPathLength = 70;

// The text with every control character as "?": the bytes below 32 and 127, and the C1
// controls U+0080 to U+009F (in UTF-8 the byte 0xC2 and one of 0x80 to 0x9F), which some
// terminals take as the start of an escape sequence too.
std::string WithoutControls(const std::string& Text)
{
    std::string shown;
    shown.reserve(Text.size());
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Text[i]);
        if (byte < 32 || byte == 127) {
            shown.push_back('?');
        } else if (byte == 0xC2 && i + 1 < Text.size()
            && static_cast<unsigned char>(Text[i + 1]) >= 0x80
            && static_cast<unsigned char>(Text[i + 1]) <= 0x9F) {
            shown.push_back('?');
            ++i;
        } else {
            shown.push_back(Text[i]);
        }
    }
    return shown;
}

} // namespace

TCliFeedback::TCliFeedback(std::ostream& Out, bool ShowProgressLine, bool ToTerminal)
    : FOut(Out)
    , FShowProgressLine(ShowProgressLine)
    , FToTerminal(ToTerminal)
{
}

std::string TCliFeedback::Shown(const std::string& Text) const
{
    return FToTerminal ? WithoutControls(Text) : Text;
}

void TCliFeedback::ShowError(const std::string& Title, const std::string& Text)
{
    EndProgressLine();
    if (!Title.empty())
        FOut << Shown(Title) << '\n';
    WriteLines(Text);
    FOut.flush();
}

void TCliFeedback::ShowWriteError(const std::string& Text) { ShowError({}, Text); }

void TCliFeedback::ShowProgress(const std::string& FullPath)
{
    ++FCount;
    if (!FShowProgressLine)
        return;
    // Back to the start of the line and clear it, so the line updates in place.
    FOut << "\r\x1b[K" << FCount << ' ' << Shown(ShortenPath(FullPath, ProgressPathLength));
    FOut.flush();
    FProgressShown = true;
}

void TCliFeedback::ShowResult(const std::string& Text)
{
    EndProgressLine();
    WriteLines(Text);
    FOut.flush();
}

void TCliFeedback::ShowNothingFound(const std::string& Item)
{
    EndProgressLine();
    WriteLines("Warnung: keine Datei gefunden für „" + Item + "“");
    FOut.flush();
}

void TCliFeedback::SetBusy(bool Busy)
{
    if (!Busy)
        EndProgressLine();
}

void TCliFeedback::ProcessEvents() { }

bool TCliFeedback::CancelRequested() const { return CaughtCancelSignal() != 0; }

void TCliFeedback::EndProgressLine()
{
    if (!FProgressShown)
        return;
    FOut << "\r\x1b[K";
    FProgressShown = false;
}

void TCliFeedback::WriteLines(const std::string& Text)
{
    std::string line;
    for (std::size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\r' || c == '\n') {
            FOut << Shown(line) << '\n';
            line.clear();
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    FOut << Shown(line) << '\n';
}

int CliExitCode(const TJobResult& Result, int CancelSignal)
{
    // The shell's own form for a program that a signal ended.
    if (Result.Cancelled && CancelSignal != 0)
        return 128 + CancelSignal;
    if (Result.Failed)
        return 1;
    return Result.PassedOver > 0 || Result.ItemsWithoutFiles > 0 ? 3 : 0;
}
