#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

/**
 * The plain form of TByteSink::CopyRange for sinks that cannot copy inside the kernel (a print
 * queue, a Ghostscript pipe): Length bytes of the open file Fd from Offset are read in blocks
 * of 64 KiB and each block goes to Put. A failed read, or a file that ends before Length bytes,
 * throws EReadError naming SourceName; what Put throws passes through.
 */
void CopyRangeInBlocks(int Fd, std::int64_t Offset, std::int64_t Length,
    const std::string& SourceName,
    const std::function<void(const char* Data, std::size_t Size)>& Put);
