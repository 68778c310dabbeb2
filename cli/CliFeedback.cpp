#include "cli/CliFeedback.h"

#include "cli/TerminalText.h"
#include "job/sheet/RunJob.h"
#include "lib/PathTexts.h"
#include "platform/CancelSignals.h"

#include <ostream>

namespace {

// Room for the count and a path on a terminal line of 80 characters.
constexpr int ProgressPathLength = 70;

// How every message of the program begins on standard error, the usage errors' too, as
// command-line tools do: a log of several programs says which one spoke.
constexpr const char* MessagePrefix = "mosaikor-cli: ";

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

void TCliFeedback::ShowError(const std::string&, const std::string& Text)
{
    EndProgressLine();
    FOut << MessagePrefix;
    WriteLines(Text);
    FOut.flush();
}

void TCliFeedback::ShowWriteError(const std::string& Text) { ShowError({}, Text); }

void TCliFeedback::ShowProgress(const std::string& FullPath)
{
    ++FCount;
    WriteProgressLine(FullPath);
}

void TCliFeedback::ShowRendering(const std::string& FullPath) { WriteProgressLine(FullPath); }

void TCliFeedback::WriteProgressLine(const std::string& FullPath)
{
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
    ShowError({}, "Warnung: keine Datei gefunden für „" + Item + "“");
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
