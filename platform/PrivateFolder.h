#pragma once

#include <string>

/**
 * A new empty folder under the user's temporary folder ($TMPDIR, else /tmp) that only our user
 * may enter (mode 0700), for files no one else may see or replace: a child's TMPDIR, spool
 * files, the parts of a document. It is removed with everything in it when the owner goes, at
 * Remove, or when Make makes another. Throws nothing. Reports failure as the platform layer
 * does: by its result, with the system's error number in ErrorCode().
 *
 *     TPrivateFolder folder;
 *     if (!folder.Make("mosaikor-gs"))
 *         return Fail(ReasonText(folder.ErrorCode()));
 *     Write(folder.Path() + "/part.ps");
 */
class TPrivateFolder
{
public:
    TPrivateFolder() noexcept = default;
    ~TPrivateFolder();
    TPrivateFolder(const TPrivateFolder&) = delete;
    TPrivateFolder& operator=(const TPrivateFolder&) = delete;

    // Removes the folder held before and makes a new one named Prefix followed by a dash and
    // six random characters; false, with no folder held, when it cannot be made.
    bool Make(const std::string& Prefix) noexcept;

    // Removes the folder with everything in it, as far as it can; nothing held afterwards.
    void Remove() noexcept;

    // The folder's path; empty while none is held.
    const std::string& Path() const noexcept { return FPath; }

    // The system's error number of the last Make that failed.
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    std::string FPath;
    int FErrorCode = 0;
};
