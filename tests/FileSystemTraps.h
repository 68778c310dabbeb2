#pragma once

// Real file-system conditions that make writes fail, for the tests of atomic saves and of the
// directory delete: a file or folder that this process cannot change, and a tiny file system
// that fills up. Root passes permission checks, so for root the path is made immutable
// (chattr +i) instead of read-only; where neither can be made the test skips with the reason.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace testutil {

inline bool RunsAsRoot() { return ::geteuid() == 0; }

inline bool RunTool(const QString& Program, const QStringList& Args, std::string* Output = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(Program, Args);
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000))
        return false;
    if (Output != nullptr)
        *Output = process.readAll().toStdString();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Makes Path unchangeable for this process while the object lives: no entry of a folder can be
// added, removed or renamed, a file can be neither written nor deleted.
class TUnchangeablePath
{
public:
    explicit TUnchangeablePath(const std::string& Path)
        : FPath(QString::fromStdString(Path))
    {
        if (RunsAsRoot()) {
            std::string output;
            FImmutable = RunTool("chattr", { "+i", FPath }, &output);
            if (!FImmutable)
                FReason = "chattr +i is not possible here (" + output
                    + "); root ignores permissions, so nothing can be made unwritable";
            FOk = FImmutable;
        } else {
            QFile file(FPath);
            FPermissions = file.permissions();
            FOk = file.setPermissions(FPermissions
                & ~(QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup
                    | QFileDevice::WriteOther));
            FRestore = FOk;
            if (!FOk)
                FReason = "cannot take the write permission away";
        }
    }
    ~TUnchangeablePath()
    {
        if (FImmutable)
            RunTool("chattr", { "-i", FPath });
        if (FRestore)
            QFile(FPath).setPermissions(FPermissions);
    }
    TUnchangeablePath(const TUnchangeablePath&) = delete;
    TUnchangeablePath& operator=(const TUnchangeablePath&) = delete;

    bool Ok() const { return FOk; }
    const std::string& Reason() const { return FReason; }

private:
    QString FPath;
    bool FOk = false;
    bool FImmutable = false;
    bool FRestore = false;
    QFileDevice::Permissions FPermissions;
    std::string FReason;
};

// A tmpfs of SizeKiB kibibytes mounted in a temporary folder while the object lives. Needs
// root and a system that lets this process mount; otherwise Ok() is false and Reason() says why.
class TTinyFileSystem
{
public:
    explicit TTinyFileSystem(int SizeKiB)
    {
        if (!RunsAsRoot()) {
            FReason = "mounting a tiny tmpfs needs root";
            return;
        }
        FMountPoint = FDir.path() + "/fs";
        QDir().mkpath(FMountPoint);
        std::string output;
        FMounted = RunTool("mount",
            { "-t", "tmpfs", "-o", QString("size=%1k").arg(SizeKiB), "tmpfs", FMountPoint },
            &output);
        if (!FMounted)
            FReason = "cannot mount a tmpfs here: " + output;
    }
    ~TTinyFileSystem()
    {
        if (FMounted)
            RunTool("umount", { FMountPoint });
    }
    TTinyFileSystem(const TTinyFileSystem&) = delete;
    TTinyFileSystem& operator=(const TTinyFileSystem&) = delete;

    bool Ok() const { return FMounted; }
    const std::string& Reason() const { return FReason; }
    std::string Path() const { return FMountPoint.toStdString(); }

    // Fills the file system until a write fails; true when it is full afterwards.
    bool Fill() const
    {
        QFile filler(FMountPoint + "/filler");
        if (!filler.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) { }
        // Fill the last partial block too, byte by byte.
        while (filler.write("x", 1) == 1 && filler.flush()) { }
        return true;
    }

private:
    QTemporaryDir FDir;
    QString FMountPoint;
    bool FMounted = false;
    std::string FReason;
};

// A folder mounted on another one (mount --bind) while the object lives: what the mount point
// shows lies elsewhere. Needs root and a system that lets this process mount.
class TBindMount
{
public:
    TBindMount(const std::string& Source, const std::string& MountPoint)
        : FMountPoint(QString::fromStdString(MountPoint))
    {
        if (!RunsAsRoot()) {
            FReason = "a bind mount needs root";
            return;
        }
        std::string output;
        FMounted =
            RunTool("mount", { "--bind", QString::fromStdString(Source), FMountPoint }, &output);
        if (!FMounted)
            FReason = "cannot bind-mount here: " + output;
    }
    ~TBindMount()
    {
        if (FMounted)
            RunTool("umount", { FMountPoint });
    }
    TBindMount(const TBindMount&) = delete;
    TBindMount& operator=(const TBindMount&) = delete;

    bool Ok() const { return FMounted; }
    const std::string& Reason() const { return FReason; }

private:
    QString FMountPoint;
    bool FMounted = false;
    std::string FReason;
};

} // namespace testutil
