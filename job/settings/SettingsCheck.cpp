/*
 * Checks a job's lengths and caption size against fixed ranges and words the first violation as a
 * German message. SettingsProblem lists the values in a table and walks it with InSettingRange;
 * only a failing entry is turned into text. Settings are never changed or clamped here.
 */
#include "job/settings/SettingsCheck.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

// The shortest text that reads back as Value, with "." whatever the locale.
std::string ValueText(double Value)
{
    if (std::isnan(Value))
        return "keine Zahl";
    if (std::isinf(Value))
        return Value < 0 ? "-unendlich" : "unendlich";
    // The shortest form of a double needs at most 24 characters, so the conversion can't run out
    // of room.
    std::array<char, 64> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), Value);
    return std::string(buffer.data(), result.ptr);
}

// PaperSideRange in cm gives "eine Zahl größer als 0 und höchstens 1000 cm".
std::string RangeText(const TSettingRange& Range, const char* Unit, bool Whole)
{
    const std::string what = Whole ? "eine ganze Zahl" : "eine Zahl";
    const std::string from = Range.MinIncluded
        ? " von " + ValueText(Range.Min) + " bis "
        : " größer als " + ValueText(Range.Min) + " und höchstens ";
    return what + from + ValueText(Range.Max) + " " + Unit;
}

struct TCheckedSetting
{
    const char* Name;
    double Value;
    const TSettingRange& Range;
    const char* Unit;
    bool Whole;
};

} // namespace

bool InSettingRange(double Value, const TSettingRange& Range)
{
    // NaN compares false with both bounds, so only the finite test stops it.
    if (!std::isfinite(Value) || Value > Range.Max || Value < Range.Min)
        return false;
    return Range.MinIncluded || Value != Range.Min;
}

std::optional<std::string> SettingsProblem(const JobSettings& Settings)
{
    // The order of the entries decides which of several problems is reported.
    const TCheckedSetting checked[] = {
        { "Schriftgröße", static_cast<double>(Settings.TextFont.PSSize), FontSizeRange, "Punkt",
            true },
        { "Papierbreite", Settings.PapSize.X, PaperSideRange, "cm", false },
        { "Papierhöhe", Settings.PapSize.Y, PaperSideRange, "cm", false },
        { "linker Rand", Settings.Rand.Left, MarginRange, "cm", false },
        { "oberer Rand", Settings.Rand.Top, MarginRange, "cm", false },
        { "rechter Rand", Settings.Rand.Right, MarginRange, "cm", false },
        { "unterer Rand", Settings.Rand.Bottom, MarginRange, "cm", false },
        { "Abstand", Settings.Distance, DistanceRange, "cm", false },
    };
    for (const TCheckedSetting& setting : checked) {
        if (!InSettingRange(setting.Value, setting.Range))
            return "Ungültige Einstellung " + std::string(setting.Name) + ": "
                + ValueText(setting.Value) + "; erlaubt ist "
                + RangeText(setting.Range, setting.Unit, setting.Whole);
    }
    return std::nullopt;
}
