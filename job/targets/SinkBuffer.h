#pragma once

#include <cstddef>
#include <functional>
#include <memory>

/**
 * The job's own lines on their way to a target, gathered so that the target gets blocks
 * instead of the job's many short writes; every sink that buffers keeps one. It holds at most
 * Capacity bytes: a write that does not fit behind them sends them first, and a write of
 * Capacity bytes or more then goes on as it stands, so a full buffer goes out when the next
 * byte arrives, not when it fills. The sink sends what is held before a copied range and at its
 * end (Flush).
 *
 * While it is empty, its room is the scratch block through which the sink reads a range the
 * kernel cannot copy (Room, Capacity), so no sink needs a second block.
 *
 * Send throws as the sink's Write does; what was held is given up whether it went out or not,
 * so nothing is sent twice behind a failed attempt.
 *
 *     TSinkBuffer buffer(65536, [&](const char* Data, std::size_t Size) { Out(Data, Size); });
 *     buffer.Write(line.data(), line.size());
 *     buffer.Flush();
 */
class TSinkBuffer
{
public:
    using TSend = std::function<void(const char* Data, std::size_t Size)>;

    // What the sinks hold: the job's lines of a few pages, one block of a copy by reading.
    static constexpr std::size_t DefaultCapacity = 65536;

    // A Capacity of 0 holds one byte.
    TSinkBuffer(std::size_t Capacity, TSend Send);
    TSinkBuffer(const TSinkBuffer&) = delete;
    TSinkBuffer& operator=(const TSinkBuffer&) = delete;

    void Write(const void* Data, std::size_t Size);
    // Sends what is held, if anything.
    void Flush();
    // Gives up what is held.
    void Discard() noexcept { FUsed = 0; }

    // The buffer's room, for a copy by reading; only while nothing is held.
    char* Room() { return FRoom.get(); }
    std::size_t Capacity() const { return FCapacity; }

private:
    std::size_t FCapacity;
    std::unique_ptr<char[]> FRoom;
    std::size_t FUsed = 0;
    TSend FSend;
};
