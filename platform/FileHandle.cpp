#include "platform/FileHandle.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

TFileHandle::TFileHandle(int Descriptor) noexcept
    : FDescriptor(Descriptor < 0 ? -1 : Descriptor)
{
}

TFileHandle::~TFileHandle() { Reset(); }

TFileHandle::TFileHandle(TFileHandle&& Other) noexcept
    : FDescriptor(Other.Release())
{
}

TFileHandle& TFileHandle::operator=(TFileHandle&& Other) noexcept
{
    if (this != &Other)
        Reset(Other.Release());
    return *this;
}

int TFileHandle::Release() noexcept { return std::exchange(FDescriptor, -1); }

void TFileHandle::Reset(int Descriptor) noexcept
{
    if (Descriptor >= 0 && Descriptor == FDescriptor)
        return;
    const int error = errno;
    int ignored = 0;
    static_cast<void>(Close(ignored));
    // A cleanup on the way out of a failure must not change the errno its caller reports.
    errno = error;
    FDescriptor = Descriptor < 0 ? -1 : Descriptor;
}

bool TFileHandle::Close(int& ErrorNumber) noexcept
{
    const int descriptor = Release();
    if (descriptor < 0 || ::close(descriptor) == 0)
        return true;
    ErrorNumber = errno;
    return false;
}

bool TFileHandle::OpenPipe(
    TFileHandle& ReadEnd, TFileHandle& WriteEnd, int Flags, int& ErrorNumber) noexcept
{
    ReadEnd.Reset();
    WriteEnd.Reset();
    int ends[2] = { -1, -1 };
    if (::pipe2(ends, Flags) != 0) {
        ErrorNumber = errno;
        return false;
    }
    ReadEnd.Reset(ends[0]);
    WriteEnd.Reset(ends[1]);
    return true;
}
