#pragma once

#include <string>

// How a piece came out: rendered, or the reason (German, for the job's message) why not.
struct TRenderResult
{
    bool Ok = false;
    std::string Reason;

    static TRenderResult Success() { return { true, {} }; }
    static TRenderResult Failure(std::string Reason) { return { false, std::move(Reason) }; }
};
