/*
 * Runs one function at a time on a fresh QThread and reports its end through a call queued to this
 * object's thread. FThread marks a run as active, and the number in FRun tells a current report
 * from one that Wait has made stale.
 */
#include "lib/widgets/JobThread.h"

#include <QThread>

#include <utility>

TJobThread::TJobThread(const QString& Name, QObject* Parent)
    : QObject(Parent)
    , FName(Name)
{
}

TJobThread::~TJobThread() { Wait(); }

bool TJobThread::Start(std::function<void()> Work)
{
    if (FThread)
        return false;
    FThread = QThread::create(std::move(Work));
    FThread->setObjectName(FName);
    const unsigned run = ++FRun;
    // Queued to this object's thread: the report comes after the thread has left the function.
    connect(FThread, &QThread::finished, this, [this, run] { ThreadFinished(run); });
    FThread->start();
    return true;
}

void TJobThread::Wait()
{
    if (!FThread)
        return;
    QThread* thread = std::exchange(FThread, nullptr);
    // The report of this run may already be queued; the new number makes ThreadFinished drop it.
    ++FRun;
    thread->wait();
    delete thread;
}

void TJobThread::ThreadFinished(unsigned Run)
{
    if (Run != FRun || !FThread)
        return;
    QThread* thread = std::exchange(FThread, nullptr);
    thread->wait();
    thread->deleteLater();
    Q_EMIT Finished();
}
