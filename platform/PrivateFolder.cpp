/*
 * Keeps at most one temporary folder, and a non-empty FPath marks it as held. Make and the
 * destructor both go through Remove, which does nothing while the path is empty.
 */
#include "platform/PrivateFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

TPrivateFolder::~TPrivateFolder() { Remove(); }

bool TPrivateFolder::Make(const std::string& Prefix) noexcept
{
    Remove();
    try {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            (base && *base ? std::string(base) : std::string("/tmp")) + "/" + Prefix + "-XXXXXX";
        // mkdtemp makes the folder with mode 0700 under a name no one else can have taken.
        if (::mkdtemp(pattern.data()) == nullptr) {
            FErrorCode = errno;
            return false;
        }
        // Recorded only after mkdtemp has succeeded, so after a failed Make there is nothing for
        // Remove to delete.
        FPath = std::move(pattern);
        return true;
    } catch (const std::bad_alloc&) {
        FErrorCode = ENOMEM;
        return false;
    }
}

void TPrivateFolder::Remove() noexcept
{
    if (FPath.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
    FPath.clear();
}
