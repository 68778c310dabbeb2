#pragma once

#include <string>

// How the job talks to its surroundings. The window shows these with Qt, the command line on
// standard error, tests record them. The job calls them from its own thread, one at a time.
class TJobFeedback
{
public:
    virtual ~TJobFeedback() = default;

    // A modal error message with an OK button. An empty Title means the dialog's own
    // caption ("Fehler"); the job passes "Mosaikor" where it wants a title.
    virtual void ShowError(const std::string& Title, const std::string& Text) = 0;
    // A write failure, shown in the platform's standard error box (error symbol and OK).
    virtual void ShowWriteError(const std::string& Text) = 0;
    // The file that is being placed, as a full path; the receiver shortens it for display.
    // Called once for every file that gets a cell, as it is counted among the placed files
    // (TJobResult::Placed, "N Dateien verarbeitet"), and for no other: a receiver may count
    // the calls.
    virtual void ShowProgress(const std::string& FullPath) = 0;
    // A file the job waits for before it knows whether it gets a cell (a PDF file or an SVG
    // drawing still being rendered): worth showing, since the wait may be long, but not a
    // placed file, since it may still be passed over as unreadable. ShowProgress follows for
    // it only if it is placed.
    virtual void ShowRendering(const std::string& /*FullPath*/) { }
    // The result text at the end of a job ("12 Dateien verarbeitet").
    virtual void ShowResult(const std::string& Text) = 0;
    // The wait cursor while the job runs.
    virtual void SetBusy(bool Busy) = 0;
    // Lets pending window messages be handled, so that progress is painted.
    virtual void ProcessEvents() = 0;
    // An item of the file box (a name or a pattern, as it was given) that found no file, once
    // a job. The window keeps silent about it, as it always did; the command line warns.
    virtual void ShowNothingFound(const std::string& /*Item*/) { }
    // True once the user has asked the running job to stop. Called from the job's thread,
    // between blocks and while a target waits, so an implementation answers at once and
    // thread-safely. The job then ends its target (a file cut short is removed) and reports
    // nothing more than the result text "Abgebrochen".
    virtual bool CancelRequested() const { return false; }
};
