#pragma once

#include "lib/Errors.h"

#include <string>

// A write failure of a target that says why in words of its own (a print queue: the
// scheduler's reason; Ghostscript: its error line), which the message shows on a second line:
// "Fehler beim Schreiben nach NAME\nREASON". Detail() is the reason alone.
class ETargetFailure : public EWriteError
{
public:
    ETargetFailure(const std::string& Reason, const std::string& TargetName, std::string Operation)
        : EWriteError(TargetName, std::move(Operation), 0, Reason, true)
    {
    }
};
