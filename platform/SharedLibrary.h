#pragma once

#include <string>

/**
 * A shared library loaded while the program runs (the print system's library, the PDF merge),
 * so that the program starts without it and works without it until it is needed. It is loaded
 * with every symbol resolved at once and kept to itself, and it stays loaded until the process
 * ends: its functions may be called from any thread at any time.
 *
 *     std::string reason;
 *     if (void* library = LoadSharedLibrary("libcups.so.2", reason))
 *         auto* f = reinterpret_cast<int (*)()>(SharedLibrarySymbol(library, "cupsLastError"));
 */
// Loads the library NameOrPath (a soname looked up as the dynamic loader does, or a path);
// nullptr when it cannot be loaded, with the loader's reason in Reason.
void* LoadSharedLibrary(const std::string& NameOrPath, std::string& Reason);

// The address of Name in Library, or nullptr when the library has no such symbol.
void* SharedLibrarySymbol(void* Library, const char* Name);
