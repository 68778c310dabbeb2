#include "job/targets/PdfMergeLibrary.h"

#include "job/targets/PdfMerge.h"
#include "job/targets/PdfMergeModule.h"
#include "platform/ExecutablePath.h"
#include "platform/SharedLibrary.h"

#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace {

// How every reason of a merge that cannot be done begins.
const char* const Failure = "PDF-Teile lassen sich nicht zusammenfügen: ";

struct TLoadedModule
{
    TMosaikorMergePdfParts Merge = nullptr;
    std::string Reason;
};

// Function-local, so that a test program may name its module while its statics are made.
std::mutex& ModuleMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::optional<std::string>& ToldModule()
{
    static std::optional<std::string> told;
    return told;
}

// Every module asked for, loaded or not, by its path: each is loaded once, and a loaded one
// stays until the process ends (merges may run on several threads at once).
std::map<std::string, TLoadedModule>& Modules()
{
    static std::map<std::string, TLoadedModule> modules;
    return modules;
}

TLoadedModule Load(const std::string& Path)
{
    TLoadedModule module;
    std::string error;
    void* library = LoadSharedLibrary(Path, error);
    if (!library) {
        module.Reason = Failure + error;
        return module;
    }
    module.Merge = reinterpret_cast<TMosaikorMergePdfParts>(
        SharedLibrarySymbol(library, MOSAIKOR_PDF_MERGE_ENTRY));
    if (!module.Merge)
        module.Reason = Failure + Path + " kennt die Funktion " MOSAIKOR_PDF_MERGE_ENTRY " nicht";
    return module;
}

const TLoadedModule& Loaded(const std::string& Path)
{
    std::lock_guard lock(ModuleMutex());
    auto found = Modules().find(Path);
    if (found == Modules().end())
        found = Modules().emplace(Path, Load(Path)).first;
    // Entries are never removed: the reference outlives the lock.
    return found->second;
}

// What Put is to the module, with what it threw: an exception cannot cross the module's C
// interface, so it is kept here and thrown again once the module has returned.
struct TPutContext
{
    const std::function<bool(const char* Data, std::size_t Size)>& Put;
    std::exception_ptr Thrown;
};

int PutThrough(void* Context, const char* Data, size_t Size)
{
    auto& context = *static_cast<TPutContext*>(Context);
    try {
        return context.Put(Data, Size) ? 1 : 0;
    } catch (...) {
        context.Thrown = std::current_exception();
        return 0;
    }
}

} // namespace

std::string PdfMergeModule()
{
    {
        std::lock_guard lock(ModuleMutex());
        if (ToldModule())
            return *ToldModule();
    }
    const std::string self = ExecutableFilePath();
    const std::size_t slash = self.rfind('/');
    if (slash == std::string::npos)
        return MOSAIKOR_PDF_MERGE_MODULE;
    const std::string folder = self.substr(0, slash + 1);
    const std::string beside = folder + MOSAIKOR_PDF_MERGE_MODULE;
    std::error_code missing;
    if (std::filesystem::exists(beside, missing))
        return beside;
    // bin/'s parent by name, so that a reason names /usr/lib/mosaikor/... and not bin/../lib.
    const std::size_t parent = slash == 0 ? std::string::npos : self.rfind('/', slash - 1);
    const std::string prefix =
        parent == std::string::npos ? folder + "../" : self.substr(0, parent + 1);
    return prefix + "lib/mosaikor/" MOSAIKOR_PDF_MERGE_MODULE;
}

void SetPdfMergeModule(const std::string& Path)
{
    std::lock_guard lock(ModuleMutex());
    ToldModule() = Path;
}

void LoadPdfMergeModule() noexcept
{
    try {
        Loaded(PdfMergeModule());
    } catch (...) {
        // A module that cannot be loaded fails the merge, which says why.
    }
}

bool MergePdfParts(const std::vector<std::string>& Parts, int Pages,
    const std::function<bool(const char* Data, std::size_t Size)>& Put, std::string& Reason)
{
    Reason.clear();
    const TLoadedModule& module = Loaded(PdfMergeModule());
    if (!module.Merge) {
        Reason = module.Reason;
        return false;
    }
    std::vector<const char*> paths;
    for (const std::string& part : Parts)
        paths.push_back(part.c_str());
    TPutContext context { Put, nullptr };
    char reason[4096] = {};
    const bool merged =
        module.Merge(paths.data(), paths.size(), Pages, PutThrough, &context, reason, sizeof reason)
        != 0;
    if (context.Thrown)
        std::rethrow_exception(context.Thrown);
    Reason = reason;
    return merged;
}
