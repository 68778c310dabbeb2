#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Asking a path that may lie on a slow or hanging mount without hanging with it.

// True when Path is a directory (links followed), false when it is not; nothing when the
// system did not answer within TimeoutMs. The question goes to a thread of its own, and the
// caller waits for the answer at most TimeoutMs; a question that stays unanswered keeps its
// thread until the system answers, and asking about the same path again meanwhile waits for
// that thread instead of starting another one. Returns as soon as the answer is there.
std::optional<bool> IsDirectoryWithin(const std::string& Path, int TimeoutMs);

// How long the directory chooser waits for a file system before it takes it as not answering.
inline constexpr int MountAnswerTimeoutMs = 400;

// The system's answer whether Path is a directory (links followed); may wait as long as the
// file system does.
bool IsDirectory(const std::string& Path);

/**
 * Questions whether paths are directories, asked on one thread of the probe's own, for an
 * owner that must never wait for a file system (a path box checked as the user types). Ask
 * returns at once; a question not yet taken up is replaced by a newer one, so however fast
 * they come, one waits at most. Answer gets the path and the answer on the probe's thread.
 *
 * The destructor ends the thread: it waits for it when no question is out, and otherwise
 * leaves it to end as soon as the system answers, holding nothing of the owner's (the thread
 * keeps only its own state); no Answer is called once the destructor has begun.
 *
 * Question is the system call behind the probe, a seam for tests that need a file system
 * that never answers.
 */
class TPathProbe
{
public:
    using TQuestion = std::function<bool(const std::string& Path)>;
    using TAnswer = std::function<void(const std::string& Path, bool IsDirectory)>;

    explicit TPathProbe(TAnswer Answer, TQuestion Question = IsDirectory);
    ~TPathProbe();
    TPathProbe(const TPathProbe&) = delete;
    TPathProbe& operator=(const TPathProbe&) = delete;

    void Ask(const std::string& Path);

private:
    struct TState;
    std::shared_ptr<TState> FState;
};
