/*
 * Builds the German read and write errors in one form and throws them, so neither function returns
 * to its caller.
 */
#include "job/ByteSink.h"

#include "lib/Errors.h"
#include "platform/PlatformFile.h"

void ThrowSourceReadError(const std::string& SourceName, int ErrorCode)
{
    // Code 0 means that no system error occurred but the source ended too early.
    const std::string reason =
        ErrorCode == 0 ? std::string("Die Datei ist kürzer geworden.") : ReasonText(ErrorCode);
    throw EReadError(
        "Fehler beim Lesen von \"" + SourceName + "\": " + reason, SourceName, "lesen", ErrorCode);
}

void ThrowTargetWriteError(const std::string& TargetName, const std::string& Reason, int ErrorCode)
{
    throw EWriteError("Fehler beim Schreiben nach \"" + TargetName + "\": " + Reason, TargetName,
        "schreiben", ErrorCode);
}
