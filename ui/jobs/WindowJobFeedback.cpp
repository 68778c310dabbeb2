/*
 * Carries a job's reports from the calling thread to the thread this object belongs to, by posting
 * lambdas to itself. Errors go through ShowAndWait, which blocks the caller until the dialog is
 * closed, while progress, result text and busy state are handed over without waiting. FCancel
 * mutes errors until Reset; FAbandoned is final and also frees a blocked caller.
 */
#include "ui/jobs/WindowJobFeedback.h"

#include "lib/widgets/MosaikorApplication.h"
#include "ui/dialogs/MessageDialogs.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include <chrono>
#include <condition_variable>

// Shared by the waiting caller and the posted lambda. Either may finish last, since an abandoned
// caller leaves while a dialog can still be open, so both hold it by shared_ptr.
struct TWindowJobFeedback::TWait
{
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
};

TWindowJobFeedback::TWindowJobFeedback(QObject* Parent)
    : QObject(Parent)
    , FAbandoned(std::make_shared<std::atomic<bool>>(false))
{
}

TWindowJobFeedback::~TWindowJobFeedback()
{
    Abandon();
    if (FBusy)
        QApplication::restoreOverrideCursor();
}

void TWindowJobFeedback::ShowAndWait(std::function<void()> Show)
{
    // Waiting on the object's own thread would block the event loop that has to run the queued
    // lambda.
    if (QThread::currentThread() == thread()) {
        Show();
        return;
    }
    auto wait = std::make_shared<TWait>();
    const std::shared_ptr<std::atomic<bool>> abandoned = FAbandoned;
    QMetaObject::invokeMethod(
        this,
        [wait, abandoned, Show = std::move(Show)] {
            if (!*abandoned)
                Show();
            const std::lock_guard<std::mutex> lock(wait->Mutex);
            wait->Finished = true;
            wait->Done.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(wait->Mutex);
    // Abandon sets the flag without notifying, so the wait is cut into steps of 100 ms to look at
    // it again.
    while (!wait->Finished && !*abandoned)
        wait->Done.wait_for(lock, std::chrono::milliseconds(100));
}

void TWindowJobFeedback::ShowError(const std::string& Title, const std::string& Text)
{
    if (FCancel || *FAbandoned)
        return;
    const QString title = QString::fromStdString(Title);
    const QString text = QString::fromStdString(Text);
    ShowAndWait([title, text] {
        // The arrow over the message: it waits for the user, not the other way round.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        ErrorDialog(title, text);
        QApplication::restoreOverrideCursor();
    });
}

void TWindowJobFeedback::ShowWriteError(const std::string& Text)
{
    if (FCancel || *FAbandoned)
        return;
    const QString text = QString::fromStdString(Text);
    ShowAndWait([text] {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        std::unique_ptr<QMessageBox> box(CreateErrorReport(text));
        box->exec();
        QApplication::restoreOverrideCursor();
    });
}

void TWindowJobFeedback::ShowProgress(const std::string& FullPath)
{
    {
        const std::lock_guard<std::mutex> lock(FProgressMutex);
        FLatestProgress = QString::fromStdString(FullPath);
        // A lambda is already on its way and picks up the new path: of a, b and c sent before it
        // runs, only c is emitted.
        if (FProgressPosted)
            return;
        FProgressPosted = true;
    }
    // The mutex is free again by now: on the object's own thread AutoConnection runs the lambda
    // right here, and it locks the same non-recursive mutex.
    QMetaObject::invokeMethod(
        this,
        [this] {
            QString path;
            {
                const std::lock_guard<std::mutex> lock(FProgressMutex);
                path = FLatestProgress;
                FProgressPosted = false;
            }
            Q_EMIT Progress(path);
        },
        Qt::AutoConnection);
}

void TWindowJobFeedback::ShowRendering(const std::string& FullPath) { ShowProgress(FullPath); }

void TWindowJobFeedback::ShowResult(const std::string& Text)
{
    const QString text = QString::fromStdString(Text);
    QMetaObject::invokeMethod(
        this, [this, text] { Q_EMIT Result(text); }, Qt::AutoConnection);
}

void TWindowJobFeedback::SetBusy(bool Busy)
{
    QMetaObject::invokeMethod(
        this,
        [this, Busy] {
            // Override cursors stack in Qt: a second push for the same state would leave the busy
            // cursor standing after one restore.
            if (Busy == FBusy)
                return;
            FBusy = Busy;
            if (Busy)
                QApplication::setOverrideCursor(Qt::BusyCursor);
            else
                QApplication::restoreOverrideCursor();
        },
        Qt::AutoConnection);
}

void TWindowJobFeedback::ProcessEvents() { }

bool TWindowJobFeedback::CancelRequested() const { return FCancel; }

void TWindowJobFeedback::RequestCancel() { FCancel = true; }

void TWindowJobFeedback::Reset() { FCancel = false; }

void TWindowJobFeedback::Abandon()
{
    FCancel = true;
    *FAbandoned = true;
}
