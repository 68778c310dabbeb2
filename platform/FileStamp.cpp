/*
 * Fills the whole stamp from one stat call, so that its fields belong to the same file; a failed
 * call, as for a missing file, gives no stamp.
 */
#include "platform/FileStamp.h"

#include <sys/stat.h>

std::optional<TFileStamp> FileStampOf(const std::string& Path)
{
    struct stat info
    {
    };
    if (::stat(Path.c_str(), &info) != 0)
        return std::nullopt;
    TFileStamp stamp;
    stamp.Size = static_cast<std::int64_t>(info.st_size);
    stamp.ModifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    stamp.ModifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    stamp.Device = static_cast<std::uint64_t>(info.st_dev);
    stamp.Inode = static_cast<std::uint64_t>(info.st_ino);
    return stamp;
}
