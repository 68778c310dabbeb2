/*
 * Keeps rendered EPS files in one folder that is itself the index: a piece's base name is its key,
 * and its modification time is its last use. A new piece starts as an empty file under a temporary
 * name, is filled by the caller, and gets its key's name by a rename in Store, which then trims
 * the folder. An empty FFolder marks the cache as unusable, and Find, NewPieceFile and Trim then
 * return without touching the disk.
 */
#include "job/pieces/drawings/RenderCache.h"

#include "platform/FileStamp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr const char* PieceSuffix = ".eps";
constexpr const char* NewPiecePrefix = "neu-";

std::string MadeFolder(const QString& Folder)
{
    if (Folder.isEmpty() || !QDir().mkpath(Folder))
        return {};
    // Pieces show what the user's files hold: only the user may look.
    QFile::setPermissions(
        Folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Absolute, so a later change of the working directory cannot move the cache.
    return QDir(Folder).absolutePath().toStdString();
}

} // namespace

TRenderCache::TRenderCache(std::uint64_t Bound)
    : FFolder(MadeFolder(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/mosaikor")))
    , FBound(Bound)
{
}

TRenderCache::TRenderCache(const std::string& Folder, std::uint64_t Bound)
    : FFolder(MadeFolder(QString::fromStdString(Folder)))
    , FBound(Bound)
{
}

std::string TRenderCache::Key(
    const std::string& Path, const TFileStamp& Stamp, int Page, const std::string& Variant)
{
    // Fields separated by a byte no path holds, so that no two different sets of fields
    // make the same text.
    std::string text = Path;
    for (const std::string& field :
        { std::to_string(Stamp.Size), std::to_string(Stamp.ModifiedSeconds),
            std::to_string(Stamp.ModifiedNanoseconds), std::to_string(Stamp.Device),
            std::to_string(Stamp.Inode), std::to_string(Page), Variant }) {
        // Without the separator, size 1 with seconds 23 and size 12 with seconds 3 would both add
        // "123".
        text += '\0';
        text += field;
    }
    // The hex digest has no slash or dot, so it serves as a file name and Trim can recover it by
    // stripping the suffix.
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::string TRenderCache::PiecePath(const std::string& Key) const
{
    return FFolder + "/" + Key + PieceSuffix;
}

std::optional<std::string> TRenderCache::Find(const std::string& Key) const
{
    if (!Usable())
        return std::nullopt;
    const std::string path = PiecePath(Key);
    // Marked as used: the time of change is what the bound goes by (access times are often
    // not kept).
    std::error_code error;
    // Setting the time is also the test for existence: it fails on a missing file and creates
    // none.
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now(), error);
    if (error)
        return std::nullopt;
    return path;
}

std::string TRenderCache::NewPieceFile() const
{
    if (!Usable())
        return {};
    // Made in the cache folder itself so that Store's rename stays within one directory; without
    // the suffix, Trim does not count it as a piece.
    QTemporaryFile file(QString::fromStdString(FFolder + "/" + NewPiecePrefix + "XXXXXX"));
    // The file must outlive this local object; from here the caller has to pass it to Store or
    // Discard.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName().toStdString();
}

void TRenderCache::Discard(const std::string& PieceFile)
{
    if (!PieceFile.empty())
        QFile::remove(QString::fromStdString(PieceFile));
}

std::optional<std::string> TRenderCache::Store(
    const std::string& PieceFile, const std::string& Key, const std::set<std::string>& Keep)
{
    const std::string path = PiecePath(Key);
    std::error_code error;
    // Replaces a piece already stored under the same key.
    std::filesystem::rename(PieceFile, path, error);
    if (error) {
        Discard(PieceFile);
        return std::nullopt;
    }
    std::set<std::string> keep = Keep;
    // The new piece is protected too, or a small bound could delete the file whose path is about
    // to be returned.
    keep.insert(Key);
    Trim(keep);
    return path;
}

void TRenderCache::Trim(const std::set<std::string>& Keep) const
{
    if (!Usable())
        return;
    struct TPiece
    {
        QString Path;
        qint64 Size;
        qint64 Used; // ms since the epoch
        bool Kept;
    };
    // A piece half made by a job that was killed never gets its name: after a day it is
    // nobody's.
    QDirIterator unfinished(QString::fromStdString(FFolder),
        { QString::fromLatin1(NewPiecePrefix) + QStringLiteral("*") }, QDir::Files);
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    while (unfinished.hasNext()) {
        unfinished.next();
        if (unfinished.fileInfo().lastModified() < dayAgo)
            QFile::remove(unfinished.filePath());
    }
    std::vector<TPiece> pieces;
    std::uint64_t total = 0;
    QDirIterator it(QString::fromStdString(FFolder), { QStringLiteral("*.eps") }, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const std::string key = info.completeBaseName().toStdString();
        pieces.push_back({ info.filePath(), info.size(), info.lastModified().toMSecsSinceEpoch(),
            Keep.contains(key) });
        total += static_cast<std::uint64_t>(info.size());
    }
    // Kept pieces count towards the total, so the folder can stay above the bound when they alone
    // exceed it.
    if (total <= FBound)
        return;
    std::sort(pieces.begin(), pieces.end(),
        [](const TPiece& A, const TPiece& B) { return A.Used < B.Used; });
    for (const TPiece& piece : pieces) {
        if (total <= FBound)
            break;
        if (piece.Kept)
            continue;
        // Only a successful removal lowers the total. With a bound of 100 and pieces of 60, 50 and
        // 40, oldest first, removing the 60 leaves 90 and the loop ends.
        if (QFile::remove(piece.Path))
            total -= static_cast<std::uint64_t>(piece.Size);
    }
}
