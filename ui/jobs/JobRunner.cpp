#include "ui/jobs/JobRunner.h"

#include "lib/widgets/JobThread.h"
#include "ui/jobs/WindowJobFeedback.h"

TJobRunner::TJobRunner(TJobTools Tools, QObject* Parent)
    : QObject(Parent)
    , FTools(std::move(Tools))
    , FFeedback(new TWindowJobFeedback(this))
    , FThread(new TJobThread(QStringLiteral("Mosaikor-Job"), this))
{
    connect(FFeedback, &TWindowJobFeedback::Progress, this, &TJobRunner::Progress);
    connect(FFeedback, &TWindowJobFeedback::Result, this, &TJobRunner::Result);
    connect(FThread, &TJobThread::Finished, this, &TJobRunner::ThreadFinished);
}

TJobRunner::~TJobRunner()
{
    if (!FThread->IsRunning())
        return;
    FFeedback->Abandon();
    FThread->Wait();
}

bool TJobRunner::IsRunning() const { return FThread->IsRunning(); }

bool TJobRunner::Start(const JobSettings& Settings, const TPortDevices& Ports)
{
    if (FThread->IsRunning())
        return false;
    FFeedback->Reset();
    FRunning = TJobResult();
    FThread->Start(
        [this, Settings, Ports] { FRunning = RunJob(Settings, *FFeedback, FTools, Ports); });
    // The job reports through queued calls: none reaches the window before it has locked
    // itself for the job.
    Q_EMIT Started();
    return true;
}

void TJobRunner::Cancel()
{
    if (FThread->IsRunning())
        FFeedback->RequestCancel();
}

bool TJobRunner::CancelRequested() const { return FFeedback->CancelRequested(); }

void TJobRunner::ThreadFinished()
{
    FResult = FRunning;
    // The job says "Abgebrochen" itself when it stops on the user's request; one that ended by
    // a failure after the request (whose message is not shown then) is stopped all the same.
    if (FResult.Failed && FFeedback->CancelRequested()) {
        FResult.Cancelled = true;
        FResult.Failed = false;
        Q_EMIT Result(QStringLiteral("Abgebrochen"));
    }
    Q_EMIT Finished();
}
