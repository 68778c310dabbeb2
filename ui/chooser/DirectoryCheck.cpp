#include "ui/chooser/DirectoryCheck.h"

#include <QMetaObject>
#include <QTimer>

#include <utility>

TDirectoryCheck::TDirectoryCheck(TPatience Patience, QObject* Parent)
    : QObject(Parent)
    , FPatience(Patience)
    , FQuestion(IsDirectory)
    , FGiveUp(new QTimer(this))
{
    FGiveUp->setSingleShot(true);
    FGiveUp->setInterval(MountAnswerTimeoutMs);
    connect(FGiveUp, &QTimer::timeout, this, [this] {
        // What is out has been out at least as long: it hangs, whatever a timer's grain says.
        FOutHangs = FOutSince.isValid();
        Finish(std::nullopt);
    });
}

// The probe goes first: once its destructor has returned, it posts nothing more to this check.
TDirectoryCheck::~TDirectoryCheck() { FProbe.reset(); }

void TDirectoryCheck::SetQuestion(TPathProbe::TQuestion Question)
{
    Drop();
    FQuestion = std::move(Question);
    FProbe.reset();
    ++FProbeNumber;
    FOutSince.invalidate();
    FQueued.reset();
}

void TDirectoryCheck::StartProbe()
{
    const std::uint64_t number = ++FProbeNumber;
    FProbe = std::make_unique<TPathProbe>(
        [this, number](const std::string& Path, bool IsDirectory) {
            QMetaObject::invokeMethod(
                this, [this, number, Path, IsDirectory] { Answered(number, Path, IsDirectory); },
                Qt::QueuedConnection);
        },
        FQuestion);
    FOutSince.invalidate();
    FQueued.reset();
}

void TDirectoryCheck::Ask(const QString& Path, TThen Then)
{
    const std::string path = Path.toStdString();
    FPath = path;
    FThen = std::move(Then);
    FGiveUp->stop();
    const bool out = FProbe && FOutSince.isValid();
    const bool hangs = out && (FOutHangs || FOutSince.elapsed() >= MountAnswerTimeoutMs);
    if (out && path == FOutPath) {
        // The answer on its way serves this question as well.
    } else if (out && !hangs) {
        FProbe->Ask(path);
        FQueued = path;
    } else {
        // Nothing out, or what is out hangs: a thread of its own for this question.
        StartProbe();
        FProbe->Ask(path);
        FOutPath = path;
        FOutSince.start();
        FOutHangs = false;
    }
    if (FPatience == TPatience::GivesUp)
        FGiveUp->start();
}

void TDirectoryCheck::Answered(std::uint64_t Probe, const std::string& Path, bool IsDirectory)
{
    if (Probe != FProbeNumber)
        return;
    if (FQueued) {
        // The probe takes up the question asked meanwhile.
        FOutPath = std::move(*FQueued);
        FQueued.reset();
        FOutSince.start();
        FOutHangs = false;
    } else {
        // Nothing more to ask: the probe's thread ends here, not with the dialog.
        FProbe.reset();
        FOutSince.invalidate();
        FOutPath.clear();
    }
    if (FThen && Path == FPath)
        Finish(IsDirectory);
}

void TDirectoryCheck::Finish(std::optional<bool> IsDirectory)
{
    FGiveUp->stop();
    const TThen then = std::move(FThen);
    FThen = nullptr;
    if (then)
        then(IsDirectory);
}

void TDirectoryCheck::Drop()
{
    FGiveUp->stop();
    FThen = nullptr;
}
