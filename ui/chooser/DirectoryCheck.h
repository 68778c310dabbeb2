#pragma once

// Whether a path is a directory, asked for a window that must never wait for a file system.
// The question goes to a TPathProbe, off the window's thread; the answer comes back on the
// thread of the check and is handed to the asker there, which acts on it. A check holds one
// question at a time: a newer one replaces the older, whose answer is then dropped, and no
// answer is handed on once the check is dropped or gone.
//
// The probe's thread lives only while a question is out. A question that stays unanswered
// longer than MountAnswerTimeoutMs is taken as hanging: a newer question for another path
// then goes to a thread of its own, and the hanging one is left to end when the system
// answers (TPathProbe's destructor), holding nothing of the check's.

#include "platform/PathProbe.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QTimer;

class TDirectoryCheck : public QObject
{
    Q_OBJECT

public:
    // What the check does when the file system has not answered within MountAnswerTimeoutMs:
    // waits on (the answer is handed on whenever it comes) or gives up (the asker is told that
    // there was no answer, and a late one is dropped).
    enum class TPatience { Waits, GivesUp };
    // Whether the path is a directory (links followed); nothing when the file system did not
    // answer in time.
    using TThen = std::function<void(std::optional<bool> IsDirectory)>;

    explicit TDirectoryCheck(TPatience Patience, QObject* Parent = nullptr);
    ~TDirectoryCheck() override;

    // Returns at once; Then runs later on this check's thread, at most once, and may ask anew.
    void Ask(const QString& Path, TThen Then);
    // The question out is forgotten: its Then does not run.
    void Drop();
    // A question is out whose Then is still to run.
    bool Pending() const { return static_cast<bool>(FThen); }

    // The system call behind the check (the system's stat otherwise), for tests that need a
    // file system that never answers; a question out is dropped.
    void SetQuestion(TPathProbe::TQuestion Question);

private:
    void Answered(std::uint64_t Probe, const std::string& Path, bool IsDirectory);
    void Finish(std::optional<bool> IsDirectory);
    void StartProbe();

    const TPatience FPatience;
    TPathProbe::TQuestion FQuestion;
    std::unique_ptr<TPathProbe> FProbe;
    // Counts the probes started, so that an answer posted by a probe left behind is known.
    std::uint64_t FProbeNumber = 0;
    std::string FOutPath; // the question with the system
    std::optional<std::string> FQueued; // asked while FOutPath was out
    QElapsedTimer FOutSince; // invalid while the probe has nothing out
    bool FOutHangs = false; // a check that gave up found it still out
    std::string FPath; // the question Then answers
    TThen FThen;
    QTimer* FGiveUp = nullptr;
};
