#include "ui/jobs/JobRunner.h"

#include "ui/jobs/WindowJobFeedback.h"

#include <QThread>

TJobRunner::TJobRunner(QObject* Parent)
    : QObject(Parent)
    , FFeedback(new TWindowJobFeedback(this))
{
    connect(FFeedback, &TWindowJobFeedback::Progress, this, &TJobRunner::Progress);
    connect(FFeedback, &TWindowJobFeedback::Result, this, &TJobRunner::Result);
}

TJobRunner::~TJobRunner()
{
    if (!FThread)
        return;
    FFeedback->Abandon();
    FThread->wait();
    delete FThread;
}

bool TJobRunner::Start(const JobSettings& Settings, const TPortDevices& Ports)
{
    if (FThread)
        return false;
    FFeedback->Reset();
    FRunning = TJobResult();
    FThread = QThread::create(
        [this, Settings, Ports] { FRunning = RunJob(Settings, *FFeedback, Ports); });
    FThread->setObjectName(QStringLiteral("Mosaikor-Job"));
    connect(FThread, &QThread::finished, this, &TJobRunner::ThreadFinished);
    Q_EMIT Started();
    FThread->start();
    return true;
}

void TJobRunner::Cancel()
{
    if (FThread)
        FFeedback->RequestCancel();
}

bool TJobRunner::CancelRequested() const { return FFeedback->CancelRequested(); }

void TJobRunner::ThreadFinished()
{
    QThread* thread = FThread;
    FThread = nullptr;
    thread->wait();
    thread->deleteLater();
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
