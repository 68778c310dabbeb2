#pragma once

#include "job/settings/JobSettings.h"

#include <optional>
#include <string>

// The ranges a job's lengths and font size must lie in, so that every number the document
// gets is one PostScript holds and draws: the command line's options allow the same.
struct TSettingRange
{
    double Min = 0.0;
    double Max = 0.0;
    bool MinIncluded = true; // false: Min itself is outside
};

inline constexpr TSettingRange FontSizeRange { 1.0, 1000.0, true }; // points
inline constexpr TSettingRange PaperSideRange { 0.0, 1000.0, false }; // cm
inline constexpr TSettingRange MarginRange { 0.0, 100.0, true }; // cm
inline constexpr TSettingRange DistanceRange { 0.0, 10.0, true }; // cm

// True when Value is a finite number inside Range.
bool InSettingRange(double Value, const TSettingRange& Range);

/**
 * The first setting of Settings outside its range, as the German message that names it, its
 * value and the range allowed; nothing when every one is inside. The checked settings are
 * the caption's font size, both paper sides, the four margins and the distance.
 *
 *     if (const auto problem = SettingsProblem(settings)) feedback.ShowError("Mosaikor", *problem);
 */
std::optional<std::string> SettingsProblem(const JobSettings& Settings);
