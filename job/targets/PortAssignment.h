#pragma once

#include "platform/PlatformFile.h"

#include <optional>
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

// Why Device, the text of a port that is no print queue, cannot stand behind a port, as the
// second line of a message says it ("Buero: Das ist kein absoluter Pfad. Ein Anschluss ...");
// nothing when it can. A path that is not absolute would be looked up in whatever folder the
// program runs in, and a regular file (Kind, when what Device leads to is known) would be
// written over from its beginning, with its old tail left behind.
std::optional<std::string> PortDeviceProblem(
    const std::string& Device, std::optional<TFileKind> Kind = std::nullopt);
