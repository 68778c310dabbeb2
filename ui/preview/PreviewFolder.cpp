#include "ui/preview/PreviewFolder.h"

#include "platform/ProcessAlive.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <system_error>

namespace {

// The folders of this process that are still there. Kept in plain std types and never freed,
// so that the handler at the program's end finds them after Qt and the statics have gone.
std::mutex& RegistryMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::set<std::string>& Registry()
{
    static auto* folders = new std::set<std::string>;
    return *folders;
}

void RemoveTree(const std::string& Path) noexcept
{
    std::error_code error;
    // remove_all removes a symbolic link inside the tree, never what it points to.
    std::filesystem::remove_all(Path, error);
}

void Register(const std::string& Path)
{
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(RemovePreviewFolders); });
    const std::lock_guard lock(RegistryMutex());
    Registry().insert(Path);
}

void Unregister(const std::string& Path)
{
    const std::lock_guard lock(RegistryMutex());
    Registry().erase(Path);
}

// Removes the preview folders of programs that ended without removing theirs: only folders of
// this user (the temporary folder is shared) that are no link, named for a process that is gone.
void RemoveLeftOvers()
{
    const QString prefix = PreviewFolderPrefix();
    const QDir temp(QDir::tempPath());
    const QFileInfoList entries = temp.entryInfoList(
        { prefix + QStringLiteral("*") }, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || entry.ownerId() != CurrentUserId())
            continue;
        const QString rest = entry.fileName().mid(prefix.size());
        bool isNumber = false;
        const long long pid = rest.section(QLatin1Char('-'), 0, 0).toLongLong(&isNumber);
        if (!isNumber || pid == CurrentProcessId() || ProcessExists(pid))
            continue;
        RemoveTree(entry.absoluteFilePath().toStdString());
    }
}

} // namespace

QString PreviewFolderPrefix() { return QStringLiteral("mosaikor-vorschau-"); }

TPreviewFolder::TPreviewFolder()
{
    RemoveLeftOvers();
    QTemporaryDir dir(QDir::tempPath() + QLatin1Char('/') + PreviewFolderPrefix()
        + QString::number(CurrentProcessId()) + QStringLiteral("-XXXXXX"));
    if (!dir.isValid()) {
        FError = QStringLiteral("Der temporäre Ordner für die Vorschau kann nicht angelegt "
                                "werden: %1")
                     .arg(dir.errorString());
        return;
    }
    // QTemporaryDir makes it readable by the user alone; this object removes it, not QTemporaryDir.
    dir.setAutoRemove(false);
    FPath = dir.path();
    Register(FPath.toStdString());
}

TPreviewFolder::~TPreviewFolder() { Remove(); }

void TPreviewFolder::Remove() noexcept
{
    if (FPath.isEmpty())
        return;
    const std::string path = FPath.toStdString();
    RemoveTree(path);
    Unregister(path);
    FPath.clear();
}

void RemovePreviewFolders() noexcept
{
    const std::lock_guard lock(RegistryMutex());
    for (const std::string& path : Registry())
        RemoveTree(path);
    Registry().clear();
}
