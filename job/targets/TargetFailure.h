#pragma once

#include "lib/Errors.h"

#include <string>

// A write failure of a target that says why in words of its own (a print queue: the
// scheduler's reason; Ghostscript: its error line). what() is that reason alone, which the job
// shows on a second line under "Fehler beim Schreiben nach " + the target's name.
class ETargetFailure : public EWriteError
{
public:
    ETargetFailure(const std::string& Reason, std::string TargetName, std::string Operation)
        : EWriteError(Reason, std::move(TargetName), std::move(Operation), 0)
    {
    }
};
