#pragma once

#include <string>
#include <string_view>

// What stands behind a port LPT1..LPT4: a device file ("/dev/usb/lp0") or a print queue,
// written "cups:NAME", and "cups:" alone for the default destination. The settings file's
// section "Ports" holds these texts, and so does TPortDevices.
inline constexpr std::string_view CupsPortPrefix = "cups:";

// True when Port names a print queue.
bool IsQueuePort(const std::string& Port);

// The queue that Port names ("" for the default destination); only for a queue port.
std::string QueueOfPort(const std::string& Port);

// The text of a port for Queue: "cups:" + Queue.
std::string QueuePort(const std::string& Queue);

// The name messages give a queue: its own, or "Standarddrucker" for the default destination.
std::string QueueDisplayName(const std::string& Queue);
