/*
 * Turns a failed read into an EReadError, with a fixed reason when ErrorCode is 0.
 */
#include "lib/Errors.h"

#include "platform/PlatformFile.h"

void ThrowSourceReadError(const std::string& SourceName, int ErrorCode)
{
    const std::string reason =
        ErrorCode == 0 ? std::string("Die Datei ist kürzer geworden.") : ReasonText(ErrorCode);
    throw EReadError(SourceName, ErrorCode, reason);
}
