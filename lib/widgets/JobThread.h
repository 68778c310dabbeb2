#pragma once

// The thread of a job of the window (a contact sheet, a preview, a question to the print
// system): one function at a time, run beside the user-interface thread, whose owner learns on
// the user-interface thread when it has ended. The thread is owned here alone: it ends before
// this object does, and no caller joins or deletes it.

#include <QObject>
#include <QString>

#include <functional>

class QThread;

class TJobThread : public QObject
{
    Q_OBJECT

public:
    // Lives on the user-interface thread; Name names the thread (for debuggers and ps).
    explicit TJobThread(const QString& Name, QObject* Parent = nullptr);
    // Waits for a running function: whoever started it has asked it to stop by then.
    ~TJobThread() override;

    // Runs Work on a thread of its own. False, and nothing started, while one runs.
    bool Start(std::function<void()> Work);
    // From Start until Finished has been emitted, or until Wait has returned.
    bool IsRunning() const { return FThread != nullptr; }
    // Waits until the running function has returned; Finished is not emitted for it. Nothing
    // when none runs.
    void Wait();

Q_SIGNALS:
    // The function has returned and its thread has ended; emitted on the user-interface
    // thread, where IsRunning is already false.
    void Finished();

private:
    void ThreadFinished(unsigned Run);

    QString FName;
    QThread* FThread = nullptr;
    // Counts the runs: the end of a run that Wait has already taken care of is not reported.
    unsigned FRun = 0;
};
