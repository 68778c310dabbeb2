/*
 * Renames an entry in one kernel step that refuses a taken name, and falls back to a check and a
 * plain rename where that step is not supported.
 */
#include "platform/RenameEntry.h"

#include "platform/PlatformFile.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

bool RenameEntry(const std::string& From, const std::string& To, int& ErrorNumber)
{
    if (::renameat2(AT_FDCWD, From.c_str(), AT_FDCWD, To.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    if (error == EINVAL || error == ENOSYS) {
        // A file system that cannot rename without replacing: look first, then rename.
        struct stat info
        {
        };
        // lstat does not follow links, so even a dangling link at To counts as taken.
        if (::lstat(To.c_str(), &info) == 0) {
            error = EEXIST;
        } else if (::rename(From.c_str(), To.c_str()) == 0) {
            return true;
        } else {
            error = errno;
        }
    }
    ErrorNumber = error;
    return false;
}

std::string RenameReasonText(int ErrorNumber)
{
    return ErrorNumber == EINVAL ? "Der Name ist hier nicht erlaubt." : ReasonText(ErrorNumber);
}
