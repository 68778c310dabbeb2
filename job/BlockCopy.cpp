/*
 * Feeds a byte range of an open file to a callback, advancing by what each read returned, so a
 * short read just leads to another round.
 */
#include "job/BlockCopy.h"

#include "job/ByteSink.h"
#include "platform/FileRange.h"

#include <algorithm>
#include <vector>

void CopyRangeInBlocks(int Fd, std::int64_t Offset, std::int64_t Length,
    const std::string& SourceName,
    const std::function<void(const char* Data, std::size_t Size)>& Put)
{
    constexpr std::int64_t BlockSize = 65536;
    // A range of 100 bytes gets a 100-byte buffer, one of 100000 bytes gets 65536.
    std::vector<char> block(
        static_cast<std::size_t>(std::min(BlockSize, std::max<std::int64_t>(Length, 1))));
    while (Length > 0) {
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(Length, std::ssize(block)));
        int error = 0;
        const auto got = ReadFileRange(Fd, Offset, block.data(), want, error);
        if (!got)
            ThrowSourceReadError(SourceName, error);
        // Without this throw, a file that ends early would keep the loop turning forever, as
        // Length would no longer shrink.
        if (*got == 0)
            ThrowSourceReadError(SourceName, 0);
        Put(block.data(), *got);
        Offset += static_cast<std::int64_t>(*got);
        Length -= static_cast<std::int64_t>(*got);
    }
}
