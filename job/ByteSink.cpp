#include "job/ByteSink.h"

#include "lib/Errors.h"
#include "platform/PlatformFile.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::size_t CopyBlockSize = 65536;

} // namespace

void ThrowSourceReadError(const std::string& SourceName, int ErrorCode)
{
    const std::string reason = ErrorCode == 0
        ? std::string("Die Datei ist kürzer geworden, während sie gelesen wurde.")
        : ReasonText(ErrorCode);
    throw EReadError(
        "Fehler beim Lesen von \"" + SourceName + "\": " + reason, SourceName, "lesen", ErrorCode);
}

void CopyRangeByReading(TByteSink& Sink, int Fd, std::int64_t Offset, std::int64_t Length,
    const std::string& SourceName)
{
    std::vector<char> block(
        static_cast<std::size_t>(std::clamp<std::int64_t>(Length, 1, CopyBlockSize)));
    for (std::int64_t done = 0; done < Length;) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(Length - done, static_cast<std::int64_t>(block.size())));
        int error = 0;
        const std::optional<std::size_t> got =
            ReadAtHandle(Fd, block.data(), want, Offset + done, error);
        if (!got)
            ThrowSourceReadError(SourceName, error);
        if (*got == 0)
            ThrowSourceReadError(SourceName, 0);
        Sink.Write(block.data(), *got);
        done += static_cast<std::int64_t>(*got);
    }
}
