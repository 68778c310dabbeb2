#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Reads up to Count bytes of the open file Fd from Offset, without using or moving the file's
// own position; fewer only at the file's end. Nothing on a failure, with the system's error
// number in ErrorNumber. Throws nothing.
std::optional<std::size_t> ReadFileRange(
    int Fd, std::int64_t Offset, void* Buffer, std::size_t Count, int& ErrorNumber);
