/*
 * Opens a library with dlopen and finds its functions by name; Symbol uses the handle of the last
 * Load, null if that failed.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

bool TSharedLibrary::Load(const std::string& NameOrPath)
{
    FHandle = ::dlopen(NameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char* error = ::dlerror();
        FErrorString = error ? error : NameOrPath + ": ohne Angabe";
        return false;
    }
    return true;
}

void* TSharedLibrary::Symbol(const char* Name) const
{
    if (!FHandle)
        return nullptr;
    ::dlerror();
    return ::dlsym(FHandle, Name);
}
