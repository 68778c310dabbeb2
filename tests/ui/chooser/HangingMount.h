#pragma once

// A mount that never answers, for the tests of the directory chooser: the question behind its
// checks of paths (TPathProbe's seam) hangs for every path at or below the mount's folder until
// the test releases it, and asks the system for every other path. A question asked on the
// window's thread is counted and answered at once, so that a test can say so instead of hanging
// with the window. The threads that were asked are kept by their ids, so that a test can see
// them end.

#include "platform/PathProbe.h"

#include <QTest>
#include <QThread>

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testutil {

class THangingMount
{
public:
    explicit THangingMount(std::string Folder)
        : FState(std::make_shared<TState>())
    {
        FState->Folder = std::move(Folder);
        FState->WindowThread = QThread::currentThread();
    }
    // The threads still asking are let go: none of them outlives the test's state.
    ~THangingMount() { Release(); }
    THangingMount(const THangingMount&) = delete;
    THangingMount& operator=(const THangingMount&) = delete;

    TPathProbe::TQuestion Question() const
    {
        return [State = FState](const std::string& Path) { return State->Ask(Path); };
    }

    // The questions for the mount's paths asked off the window's thread, and their paths.
    int Asked() const
    {
        const std::lock_guard<std::mutex> guard(FState->Lock);
        return static_cast<int>(FState->Paths.size());
    }
    std::vector<std::string> AskedPaths() const
    {
        const std::lock_guard<std::mutex> guard(FState->Lock);
        return FState->Paths;
    }
    // Every question asked on the window's thread, of any path.
    int AskedOnTheWindowThread() const
    {
        const std::lock_guard<std::mutex> guard(FState->Lock);
        return FState->OnTheWindowThread;
    }

    // The mount answers from now on, as a directory.
    void Release()
    {
        {
            const std::lock_guard<std::mutex> guard(FState->Lock);
            FState->Answers = true;
        }
        FState->Changed.notify_all();
    }

    // Whether every thread that asked about the mount has ended, within Timeout. The window's
    // events go on meanwhile: a probe's thread ends once its answer has been taken there.
    bool ThreadsEndWithin(std::chrono::milliseconds Timeout) const
    {
        const std::vector<pid_t> threads = [this] {
            const std::lock_guard<std::mutex> guard(FState->Lock);
            return FState->Threads;
        }();
        return QTest::qWaitFor(
            [&] {
                for (const pid_t thread : threads)
                    if (::access(("/proc/self/task/" + std::to_string(thread)).c_str(), F_OK) == 0)
                        return false;
                return true;
            },
            static_cast<int>(Timeout.count()));
    }

private:
    struct TState
    {
        std::string Folder;
        const QThread* WindowThread = nullptr;
        std::mutex Lock;
        std::condition_variable Changed;
        bool Answers = false;
        int OnTheWindowThread = 0;
        std::vector<std::string> Paths;
        std::vector<pid_t> Threads;

        bool Ask(const std::string& Path)
        {
            const bool onTheMount = Path == Folder || Path.rfind(Folder + '/', 0) == 0;
            std::unique_lock<std::mutex> guard(Lock);
            if (QThread::currentThread() == WindowThread) {
                ++OnTheWindowThread;
                return false;
            }
            if (!onTheMount) {
                guard.unlock();
                return IsDirectory(Path);
            }
            Paths.push_back(Path);
            Threads.push_back(::gettid());
            Changed.wait(guard, [this] { return Answers; });
            return true;
        }
    };

    std::shared_ptr<TState> FState;
};

} // namespace testutil
