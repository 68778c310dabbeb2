#pragma once

#include <optional>
#include <string>

// Asking a path that may lie on a slow or hanging mount without hanging with it: the question
// goes to a thread of its own, and the caller waits for the answer at most TimeoutMs. A
// question that stays unanswered keeps its thread until the system answers; asking about the
// same path again meanwhile waits for that thread instead of starting another one.

// True when Path is a directory (links followed), false when it is not; nothing when the
// system did not answer within TimeoutMs. Returns as soon as the answer is there.
std::optional<bool> IsDirectoryWithin(const std::string& Path, int TimeoutMs);

// How long the directory chooser waits for a file system before it takes it as not answering.
inline constexpr int MountAnswerTimeoutMs = 400;
