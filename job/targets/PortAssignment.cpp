/*
 * Tells queue ports from devices by the prefix alone and never looks at the file system; what a
 * path leads to comes in as Kind.
 */
#include "job/targets/PortAssignment.h"

namespace {

constexpr const char* WhatAPortIs = "Ein Anschluss ist ein Gerät, eine benannte Pipe (FIFO) "
                                    "oder eine Warteschlange des Drucksystems (cups:NAME).";

} // namespace

bool IsQueuePort(const std::string& Port) { return Port.starts_with(CupsPortPrefix); }

// Cuts without checking the prefix: "cups:laser" gives "laser", but a text shorter than the prefix
// makes substr throw.
std::string QueueOfPort(const std::string& Port) { return Port.substr(CupsPortPrefix.size()); }

std::string QueuePort(const std::string& Queue) { return std::string(CupsPortPrefix) + Queue; }

std::string QueueDisplayName(const std::string& Queue)
{
    return Queue.empty() ? std::string("Standarddrucker") : Queue;
}

std::optional<std::string> PortDeviceProblem(
    const std::string& Device, std::optional<TFileKind> Kind)
{
    if (!Device.starts_with('/'))
        return Device + ": Das ist kein absoluter Pfad. " + WhatAPortIs;
    // An unknown Kind equals no file kind, so it passes.
    if (Kind == TFileKind::Regular)
        return Device + ": Das ist eine gewöhnliche Datei. " + WhatAPortIs;
    return std::nullopt;
}
