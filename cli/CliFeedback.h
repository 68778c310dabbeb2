#pragma once

#include "job/sheet/JobFeedback.h"

#include <iosfwd>
#include <string>

struct TJobResult;

// The job's feedback on the command line: messages and the result as text lines on a stream
// (standard error), progress as one updating line ("12 /eps/bild.eps") only when asked for,
// which the program does when standard error is a terminal. The stream is not owned.
// ToTerminal: the stream is a terminal, so control characters in the texts (a file name may
// hold any of them) are written as "?" and cannot move the cursor, clear the screen or
// change the terminal's state; the line breaks of a message stay line breaks.
class TCliFeedback : public TJobFeedback
{
public:
    TCliFeedback(std::ostream& Out, bool ShowProgressLine, bool ToTerminal = false);

    // "mosaikor-cli: " and the text, as the usage errors begin; the line breaks (CR) of a
    // dialog text become lines of their own. The dialog's title has no place here.
    void ShowError(const std::string& Title, const std::string& Text) override;
    void ShowWriteError(const std::string& Text) override;
    // The progress line counts the placed files: a file being rendered is shown with the
    // count so far, and counts once it is placed.
    void ShowProgress(const std::string& FullPath) override;
    void ShowRendering(const std::string& FullPath) override;
    void ShowResult(const std::string& Text) override;
    // "mosaikor-cli: Warnung: keine Datei gefunden für „ITEM“".
    void ShowNothingFound(const std::string& Item) override;
    void SetBusy(bool Busy) override;
    void ProcessEvents() override;
    // True once SIGINT, SIGTERM or SIGHUP has come (CatchCancelSignals).
    bool CancelRequested() const override;

private:
    void WriteProgressLine(const std::string& FullPath);
    void EndProgressLine();
    void WriteLines(const std::string& Text);
    std::string Shown(const std::string& Text) const;

    std::ostream& FOut;
    bool FShowProgressLine;
    bool FToTerminal;
    bool FProgressShown = false;
    unsigned FCount = 0; // files placed so far
};

// The exit status for a finished job: 0 every named file placed, 3 the document is complete
// but a file was passed over or could not be copied, or a name or pattern found no file, 1 the
// job ended by a failure, 128 + the signal's number for a job that a signal cancelled.
int CliExitCode(const TJobResult& Result, int CancelSignal = 0);
