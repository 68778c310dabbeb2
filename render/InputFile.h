#pragma once

#include <glib.h>

#include <string>

// The file to be drawn, mapped into memory. Only a regular file is taken: a named pipe or a
// device would keep the renderer waiting on its open or its end, and hold its cell to the
// time limit for nothing. Mapped() is null when the file cannot be taken; Reason() says why
// (German).
class TInputFile
{
public:
    explicit TInputFile(const std::string& Path);
    ~TInputFile();
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;

    GMappedFile* Mapped() const { return FMapped; }
    const std::string& Reason() const { return FReason; }

private:
    GMappedFile* FMapped = nullptr;
    std::string FReason;
};
