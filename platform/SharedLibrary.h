#pragma once

#include <string>

/**
 * A shared library loaded while the program runs (the print system's library, the PDF merge),
 * so that the program starts without it and works without it until it is needed. It is loaded
 * with every symbol resolved at once and kept to itself, and it stays loaded until the process
 * ends, also when this object goes: its functions may be called from any thread at any time.
 * Reports failure as the platform layer does: by its result, with the reason in ErrorString()
 * (the dynamic loader's own words; it gives no error number).
 *
 *     TSharedLibrary library;
 *     if (library.Load("libcups.so.2"))
 *         auto* f = reinterpret_cast<int (*)()>(library.Symbol("cupsLastError"));
 */
class TSharedLibrary
{
public:
    // Loads the library NameOrPath (a soname looked up as the dynamic loader does, or a path);
    // false when it cannot be loaded.
    bool Load(const std::string& NameOrPath);

    // The address of Name in the library, or nullptr when it has no such symbol (or none is
    // loaded).
    void* Symbol(const char* Name) const;

    const std::string& ErrorString() const { return FErrorString; }

private:
    void* FHandle = nullptr;
    std::string FErrorString;
};
