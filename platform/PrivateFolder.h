#pragma once

#include <string>

/**
 * A new empty folder under the user's temporary folder ($TMPDIR, else /tmp) that only our user
 * may enter (mode 0700), for files no one else may see or replace: a child's TMPDIR, spool
 * files, the parts of a document. It is removed with everything in it when the owner goes, at
 * Remove, or when Make makes another. Throws nothing.
 *
 *     TPrivateFolder folder;
 *     if (const int error = folder.Make("mosaikor-gs"))
 *         return Fail(ReasonText(error));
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
    // six random characters: 0, or the system's error number with no folder held.
    int Make(const std::string& Prefix) noexcept;

    // Removes the folder with everything in it, as far as it can; nothing held afterwards.
    void Remove() noexcept;

    // The folder's path; empty while none is held.
    const std::string& Path() const noexcept { return FPath; }

private:
    std::string FPath;
};
