#include "job/targets/ghostscript/PdfMerge.h"

#include "job/targets/ghostscript/PdfMergeModule.h"
#include "platform/PlatformFile.h"
#include "platform/SharedLibrary.h"

#include <cerrno>
#include <exception>
#include <map>
#include <mutex>

// The entries of a loaded module; all empty, with Reason, when it cannot be used.
struct TPdfMergeEntries
{
    TMosaikorPdfMergeBegin Begin = nullptr;
    TMosaikorPdfMergeTakePart TakePart = nullptr;
    TMosaikorPdfMergeWrite Write = nullptr;
    TMosaikorPdfMergeEnd End = nullptr;
    std::string Reason;
};

namespace {

std::mutex& ModuleMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Every module asked for, loaded or not, by its path: each is loaded once, and a loaded one
// stays until the process ends (merges may run on several threads at once).
std::map<std::string, TPdfMergeEntries>& Modules()
{
    static std::map<std::string, TPdfMergeEntries> modules;
    return modules;
}

TPdfMergeEntries Load(const std::string& Path)
{
    TPdfMergeEntries module;
    TSharedLibrary library;
    if (!library.Load(Path)) {
        module.Reason = PdfMergeFailure + library.ErrorString();
        return module;
    }
    // Every entry or none: a module of another build may lack one.
    const auto entry = [&](const char* Name) {
        void* found = library.Symbol(Name);
        if (!found && module.Reason.empty())
            module.Reason = PdfMergeFailure + Path + " kennt die Funktion " + Name + " nicht";
        return found;
    };
    module.Begin = reinterpret_cast<TMosaikorPdfMergeBegin>(entry(MOSAIKOR_PDF_MERGE_BEGIN));
    module.TakePart =
        reinterpret_cast<TMosaikorPdfMergeTakePart>(entry(MOSAIKOR_PDF_MERGE_TAKE_PART));
    module.Write = reinterpret_cast<TMosaikorPdfMergeWrite>(entry(MOSAIKOR_PDF_MERGE_WRITE));
    module.End = reinterpret_cast<TMosaikorPdfMergeEnd>(entry(MOSAIKOR_PDF_MERGE_END));
    if (!module.Reason.empty())
        module.Begin = nullptr;
    return module;
}

const TPdfMergeEntries& Loaded(const std::string& Path)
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

TPdfMerge::TPdfMerge(const std::string& Module)
{
    const TPdfMergeEntries& module = Loaded(Module);
    if (!module.Begin) {
        FFailure = module.Reason;
        return;
    }
    FEntries = &module;
    FMerge = module.Begin();
    if (!FMerge)
        FFailure = PdfMergeFailure + ReasonText(ENOMEM);
}

TPdfMerge::~TPdfMerge()
{
    if (FMerge)
        FEntries->End(FMerge);
}

bool TPdfMerge::TakePart(std::size_t Index, const std::string& Path, std::string& Reason)
{
    Reason.clear();
    if (!FMerge) {
        Reason = FFailure;
        return false;
    }
    char reason[4096] = {};
    const bool taken = FEntries->TakePart(FMerge, Index, Path.c_str(), reason, sizeof reason) != 0;
    Reason = reason;
    return taken;
}

bool TPdfMerge::Write(std::size_t PartCount, int Pages,
    const std::function<bool(const char* Data, std::size_t Size)>& Put, std::string& Reason)
{
    Reason.clear();
    if (!FMerge) {
        Reason = FFailure;
        return false;
    }
    TPutContext context { Put, nullptr };
    char reason[4096] = {};
    const bool written =
        FEntries->Write(FMerge, PartCount, Pages, PutThrough, &context, reason, sizeof reason) != 0;
    if (context.Thrown)
        std::rethrow_exception(context.Thrown);
    Reason = reason;
    return written;
}
