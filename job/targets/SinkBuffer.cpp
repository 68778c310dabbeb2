#include "job/targets/SinkBuffer.h"

#include <algorithm>
#include <cstring>
#include <utility>

TSinkBuffer::TSinkBuffer(std::size_t Capacity, TSend Send)
    : FCapacity(std::max<std::size_t>(Capacity, 1))
    // Not value-initialised: the room is written before it is read, and a sink of a job of
    // a few lines need not clear 64 KiB.
    , FRoom(new char[FCapacity])
    , FSend(std::move(Send))
{
}

void TSinkBuffer::Write(const void* Data, std::size_t Size)
{
    if (Size == 0)
        return;
    if (Size > FCapacity - FUsed) {
        Flush();
        if (Size >= FCapacity) {
            FSend(static_cast<const char*>(Data), Size);
            return;
        }
    }
    std::memcpy(FRoom.get() + FUsed, Data, Size);
    FUsed += Size;
}

void TSinkBuffer::Flush()
{
    const std::size_t count = std::exchange(FUsed, 0);
    if (count > 0)
        FSend(FRoom.get(), count);
}
