#include "lib/ShellHelpers.h"

#include "lib/PathTexts.h"
#include "platform/FeatureProbe.h"
#include "platform/Links.h"
#include "platform/MountPoints.h"
#include "platform/Trash.h"
#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

const QDir::Filters EveryEntry =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

// Whether Path names something, a dangling symbolic link included.
bool EntryExists(const QString& Path)
{
    const QFileInfo info(Path);
    return info.exists() || info.isSymLink();
}

bool IsRealDirectory(const QFileInfo& Info) { return Info.isDir() && !Info.isSymLink(); }

// Removes Path for good: a folder with all it holds, anything else as one entry.
bool RemoveForGood(const QString& Path)
{
    const QFileInfo info(Path);
    if (!IsRealDirectory(info))
        return QFile::remove(Path);
    int dirs = 0;
    int files = 0;
    int failures = 0;
    DeleteDirTree(Path.toStdString(), std::string(), true, dirs, files, failures);
    return failures == 0 && !EntryExists(Path);
}

// Copies Source to Dest, which must not exist yet: a folder with all it holds; symbolic links
// as links.
bool CopyEntry(const QString& Source, const QString& Dest)
{
    const QFileInfo info(Source);
    if (EntryExists(Dest))
        return false;
    if (info.isSymLink())
        return QFile::link(info.symLinkTarget(), Dest);
    if (!info.isDir())
        return QFile::copy(Source, Dest);
    if (!QDir().mkdir(Dest))
        return false;
    bool ok = true;
    const QDir dir(Source);
    for (const QString& name : dir.entryList(EveryEntry, QDir::Name))
        ok = CopyEntry(dir.filePath(name), QDir(Dest).filePath(name)) && ok;
    return ok;
}

bool MoveEntry(const QString& Source, const QString& Dest)
{
    if (EntryExists(Dest))
        return false;
    if (QFile::rename(Source, Dest) || QDir().rename(Source, Dest))
        return true;
    // Across file systems a rename cannot work: copy, and delete the source only when the copy
    // is whole.
    if (!CopyEntry(Source, Dest)) {
        RemoveForGood(Dest);
        return false;
    }
    return RemoveForGood(Source);
}

bool FileOperation(
    const std::string& Source, const std::string& Dest, unsigned Operation, unsigned Flags)
{
    const QString source = QDir::cleanPath(Q(Source));
    if (Source.empty() || !EntryExists(source))
        return false;
    if (Operation == FO_DELETE) {
        if ((Flags & FOF_ALLOWUNDO) != 0)
            return MoveToTrash(source.toStdString());
        return RemoveForGood(source);
    }
    if (Dest.empty())
        return false;
    const QString dest = QDir::cleanPath(Q(Dest));
    if (Operation == FO_COPY)
        return CopyEntry(source, dest);
    return MoveEntry(source, dest);
}

unsigned DeleteFlags(bool ToRecycleBin, bool NoErrorUI)
{
    return FOF_NOCONFIRMATION | FOF_NO_CONNECTED_ELEMENTS | (ToRecycleBin ? FOF_ALLOWUNDO : 0u)
        | (NoErrorUI ? FOF_NOERRORUI : 0u);
}

} // namespace

std::string GetShellFolderPath(int Csidl)
{
    switch (Csidl) {
    case CSIDL_PERSONAL:
        return UserDocumentsFolder();
    case CSIDL_APPDATA:
        return UserConfigFolder();
    default:
        return {};
    }
}

std::int32_t ReadShellLink(const std::string& LinkName, std::string& Target, std::string& Arguments,
    std::string& WorkDir, std::string& Description, bool& RunAsAdmin)
{
    Target.clear();
    Arguments.clear();
    WorkDir.clear();
    Description.clear();
    RunAsAdmin = false;
    if (!QFileInfo::exists(Q(LinkName)))
        return ShellFileNotFound;
    const std::optional<std::string> target = SymbolicLinkTarget(LinkName);
    if (!target)
        return ShellFailed;
    Target = *target;
    return ShellOk;
}

bool GetLinkTarget(const std::string& LinkName, std::string& Target, std::string& Arguments,
    std::string& WorkDir, std::string& Description)
{
    bool runAsAdmin = false;
    return ReadShellLink(LinkName, Target, Arguments, WorkDir, Description, runAsAdmin) >= 0;
}

std::int32_t ShellFileOp(
    const std::string& Source, const std::string& Dest, unsigned Operation, unsigned Flags)
{
    return FileOperation(Source, Dest, Operation, Flags) ? ShellOk : ShellFailed;
}

std::int32_t ShellDeleteDir(const std::string& Dir, bool ToRecycleBin, bool NoErrorUI)
{
    return ShellFileOp(
        AddPathDelimiter(Dir), std::string(), FO_DELETE, DeleteFlags(ToRecycleBin, NoErrorUI));
}

int LegacyFileOp(const std::string& Source, const std::string& Dest, const std::string&,
    unsigned Operation, std::uint16_t Flags)
{
    return FileOperation(Source, Dest, Operation, Flags) ? 0 : LegacyOpFailed;
}

int LegacyDeleteDir(
    const std::string& Dir, const std::string& Title, bool ToRecycleBin, bool NoErrorUI)
{
    return LegacyFileOp(Dir, std::string(), Title, FO_DELETE,
        static_cast<std::uint16_t>(DeleteFlags(ToRecycleBin, NoErrorUI)));
}

bool IsOptionalFeatureEnabled(const std::string& FeatureName)
{
    return OptionalFeatureEnabled(FeatureName);
}

bool IsSmb1ClientEnabled() { return IsOptionalFeatureEnabled("SMB1Protocol-Client"); }

bool IsNormalEntry(const std::string& Name, const std::string& Excluded)
{
    if (Name == "." || Name == "..")
        return false;
    return Name.empty() || Excluded.find(Name.front()) == std::string::npos;
}

void DeleteDirTree(const std::string& BaseDir, const std::string& SubPath, bool DeleteTop,
    int& Dirs, int& Files, int& Failures)
{
    const std::string path = SubPath.empty() ? BaseDir : AddPathDelimiter(BaseDir) + SubPath;
    const QString d = Q(path);
    if (!QFileInfo(d).isDir())
        return;
    const QDir dir(d);

    // Subdirectories first; a symbolic link is never one, even when it points to a folder.
    for (const QFileInfo& entry : dir.entryInfoList(EveryEntry, QDir::Name)) {
        if (!IsRealDirectory(entry) || !IsNormalEntry(entry.fileName().toStdString(), {}))
            continue;
        // A folder with a file system or another folder mounted on it shows what lies
        // elsewhere: it is neither entered nor removed, and counts as a failure.
        if (IsMountPoint(entry.filePath().toStdString())) {
            ++Failures;
            continue;
        }
        DeleteDirTree(BaseDir, AddPathDelimiter(SubPath) + entry.fileName().toStdString(),
            DeleteTop, Dirs, Files, Failures);
    }

    // Then every other entry: files, links, devices, sockets.
    int failedHere = 0;
    for (const QFileInfo& entry : dir.entryInfoList(EveryEntry, QDir::Name)) {
        if (IsRealDirectory(entry) || !IsNormalEntry(entry.fileName().toStdString(), {}))
            continue;
        // Removing an entry needs write permission on its folder, not on the entry, so a
        // read-only file goes like any other and a link's target is never touched.
        if (QFile::remove(entry.filePath())) {
            ++Files;
        } else {
            ++Failures;
            ++failedHere;
        }
    }

    if (failedHere == 0 && (!SubPath.empty() || DeleteTop)) {
        if (QDir().rmdir(d))
            ++Dirs;
        else
            ++Failures;
    }
}
