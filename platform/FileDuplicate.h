#pragma once

#include "platform/FileHandle.h"

#include <cstdint>
#include <optional>

// The size of the open file Fd when it is a regular file, whose ranges can be read later and
// again; nothing for a pipe, a device or a socket (what they give must be read now), and
// nothing when the system cannot tell. Throws nothing.
std::optional<std::int64_t> RegularFileSize(int Fd) noexcept;

/**
 * A descriptor of its own for the open file Fd (the same file, the same position; closed on
 * exec), for a reader that reads the file after Fd's owner has closed it. Reports failure as
 * the platform layer does: an empty owner when the system gives none, with the system's error
 * number in the last parameter (EMFILE: no descriptor to spare). Throws nothing.
 *
 *     int error = 0;
 *     if (RegularFileSize(fd)) {
 *         TFileHandle kept = DuplicateFileHandle(fd, error);
 *         if (kept.IsOpen())
 *             Later(std::move(kept));
 *     }
 */
TFileHandle DuplicateFileHandle(int Fd, int& ErrorNumber) noexcept;

// Makes room in our table of descriptors for Count of them at once, so that a reader which
// later holds many duplicates does not grow it step by step: each growth while threads share
// the table waits for every processor to pass a quiescent point, which took a job's writer
// tens of milliseconds. Best effort; throws nothing.
void ReserveDescriptors(int Count) noexcept;
