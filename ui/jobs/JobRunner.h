#pragma once

// Runs the contact-sheet job off the user-interface thread, so that the window stays usable
// and can stop it. One job at a time; its messages, progress and result reach the
// user-interface thread through a TWindowJobFeedback.

#include "job/settings/JobSettings.h"
#include "job/sheet/RunJob.h"
#include "job/targets/OutputTarget.h"

#include <QObject>
#include <QString>

class TJobThread;
class TWindowJobFeedback;

class TJobRunner : public QObject
{
    Q_OBJECT

public:
    // Lives on the user-interface thread; its jobs run with Tools.
    explicit TJobRunner(TJobTools Tools, QObject* Parent = nullptr);
    // Asks a running job to stop and waits for its thread; messages it still sends are not
    // shown.
    ~TJobRunner() override;

    // Starts RunJob with Settings and Ports on a thread of its own and emits Started. Returns
    // false and does nothing while a job runs.
    bool Start(const JobSettings& Settings, const TPortDevices& Ports = DefaultPortDevices());
    // Asks the running job to stop: it stops at the next block, its target is closed and a
    // file it cut short is removed; the result reads "Abgebrochen". Nothing when none runs.
    void Cancel();

    bool IsRunning() const;
    bool CancelRequested() const;
    // What the last finished job did.
    const TJobResult& LastResult() const { return FResult; }

    TWindowJobFeedback* Feedback() const { return FFeedback; }

Q_SIGNALS:
    void Started();
    // The file being placed, as a full path.
    void Progress(const QString& FullPath);
    // The result text: "12 Dateien verarbeitet", or "Abgebrochen".
    void Result(const QString& Text);
    // The job has ended and its thread is gone; LastResult tells what it did.
    void Finished();

private:
    void ThreadFinished();

    TJobTools FTools;
    TWindowJobFeedback* FFeedback = nullptr;
    TJobThread* FThread = nullptr;
    TJobResult FResult;
    TJobResult FRunning; // written by the job's thread, read after it has ended
};
