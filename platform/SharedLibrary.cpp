/*
 * Wraps dlopen and dlsym, turning a failed load into a reason text.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

void* LoadSharedLibrary(const std::string& NameOrPath, std::string& Reason)
{
    void* library = ::dlopen(NameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Reading the message also clears it, so one call's result is kept.
        const char* error = ::dlerror();
        Reason = error ? error : NameOrPath + ": ohne Angabe";
    }
    return library;
}

void* SharedLibrarySymbol(void* Library, const char* Name)
{
    ::dlerror();
    return ::dlsym(Library, Name);
}
