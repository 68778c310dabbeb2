#pragma once

// The window's side of a job that runs on a thread of its own: everything the job reports is
// shown on the user-interface thread. Messages are modal dialogs and the job waits for their
// OK; progress and the result text arrive as signals; the busy cursor shows while it runs.

#include "job/sheet/JobFeedback.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class TWindowJobFeedback : public QObject, public TJobFeedback
{
    Q_OBJECT

public:
    // Lives on the user-interface thread (the thread that makes it).
    explicit TWindowJobFeedback(QObject* Parent = nullptr);
    ~TWindowJobFeedback() override;

    // ErrorDialog with Title (the job passes "Mosaikor" or nothing). The calling thread waits
    // until the user has closed it.
    void ShowError(const std::string& Title, const std::string& Text) override;
    // The standard error box (the application's error report). Waits like ShowError.
    void ShowWriteError(const std::string& Text) override;
    // Emit Progress and Result on the user-interface thread; the caller does not wait. Progress
    // that comes faster than the window paints it is not queued up: the window gets the latest
    // path each time it is ready for one.
    void ShowProgress(const std::string& FullPath) override;
    // A drawing being rendered shows in the status bar as a file being placed does.
    void ShowRendering(const std::string& FullPath) override;
    void ShowResult(const std::string& Text) override;
    // The busy cursor over every window of the program; the window stays usable meanwhile.
    void SetBusy(bool Busy) override;
    // Nothing to do off the user-interface thread: that thread runs on its own.
    void ProcessEvents() override;
    bool CancelRequested() const override;

    // Asks the running job to stop. Messages the job sends from now on are not shown, since
    // the user has said that the job should end.
    void RequestCancel();
    // A new job: no cancel requested.
    void Reset();
    // The owner goes away: a thread waiting for a message returns at once (within 100 ms)
    // and no message is shown any more.
    void Abandon();

Q_SIGNALS:
    void Progress(const QString& FullPath);
    void Result(const QString& Text);

private:
    struct TWait;
    // Runs Show on the user-interface thread and waits until it has returned, or until the
    // feedback is abandoned. On that thread itself Show simply runs.
    void ShowAndWait(std::function<void()> Show);

    std::atomic<bool> FCancel { false };
    std::mutex FProgressMutex;
    QString FLatestProgress; // guarded by FProgressMutex
    bool FProgressPosted = false; // guarded by FProgressMutex
    std::shared_ptr<std::atomic<bool>> FAbandoned;
    bool FBusy = false;
};
