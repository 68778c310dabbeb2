/*
 * Opens the file, checks that it is a regular one and maps it read-only; each failure leaves
 * FMapped null and a text in FReason.
 */
#include "render/InputFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TInputFile::TInputFile(const std::string& Path)
{
    // Without waiting: the open of a named pipe would wait for a writer.
    const int fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FReason = std::string("Die Datei lässt sich nicht lesen: ") + std::strerror(errno);
        return;
    }
    struct stat info
    {
    };
    // Asks the open descriptor, not the path, so the file checked is the one mapped even if the
    // path changes meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        FReason = "Die Datei lässt sich nicht lesen: keine gewöhnliche Datei.";
        return;
    }
    GError* error = nullptr;
    // The mapping stays valid after the descriptor is closed.
    FMapped = g_mapped_file_new_from_fd(fd, FALSE, &error);
    ::close(fd);
    if (FMapped == nullptr) {
        FReason = std::string("Die Datei lässt sich nicht lesen: ")
            + (error != nullptr && error->message != nullptr ? error->message : "");
        g_clear_error(&error);
    }
}

TInputFile::~TInputFile()
{
    if (FMapped != nullptr)
        g_mapped_file_unref(FMapped);
}
