#include "job/targets/cups/CupsLibrary.h"

#include "platform/SharedLibrary.h"

#include <cstdlib>

namespace {

// The library of the print system's client, by the name of its ABI.
const char* const CupsSoname = "libcups.so.2";

// How every reason why the library cannot be used begins.
std::string Unreachable()
{
    return std::string("Der Druckdienst (CUPS) ist nicht erreichbar: ") + CupsSoname;
}

struct TLoadedCups
{
    TCupsLibrary Functions;
    bool Loaded = false;
    std::string Reason;
};

TLoadedCups Load()
{
    TLoadedCups cups;
    TSharedLibrary library;
    if (!library.Load(CupsSoname)) {
        cups.Reason = Unreachable() + " lässt sich nicht laden (" + library.ErrorString() + ")";
        return cups;
    }
    // The library stays loaded until the process ends: the functions are used from any thread.
    const char* missing = nullptr;
#define MOSAIKOR_CUPS_LOAD(Name)                                                                   \
    cups.Functions.Name = reinterpret_cast<decltype(&::Name)>(library.Symbol(#Name));              \
    if (!cups.Functions.Name && !missing)                                                          \
        missing = #Name;
    MOSAIKOR_CUPS_FUNCTIONS(MOSAIKOR_CUPS_LOAD)
#undef MOSAIKOR_CUPS_LOAD
    if (missing) {
        cups.Reason = Unreachable() + " kennt die Funktion " + missing + " nicht";
        return cups;
    }
    cups.Loaded = true;
    return cups;
}

const TLoadedCups& Loaded()
{
    static const TLoadedCups cups = Load();
    return cups;
}

} // namespace

bool LoadCupsLibrary(std::string& Reason)
{
    if (Loaded().Loaded)
        return true;
    Reason = Loaded().Reason;
    return false;
}

const TCupsLibrary& Cups()
{
    // Called without a successful load, every function would be a null pointer.
    if (!Loaded().Loaded)
        std::abort();
    return Loaded().Functions;
}
