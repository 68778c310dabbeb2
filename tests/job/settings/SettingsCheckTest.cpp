/*
 * Runs the settings check over a table of single changes to default job settings and compares its
 * answer: nothing for accepted settings, otherwise a German sentence with the setting, the
 * offending value and the allowed range. The table covers both edges of the ranges, values just
 * past them, and numbers that are infinite or no number. A last case breaks several settings at
 * once to fix the order of the checks.
 */
#include "job/settings/SettingsCheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
// NaN compares false with every number, so a check that only asks "below the minimum or above the
// maximum" would let it pass.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct TCase
{
    // Applied to freshly built default settings, so a case states only what differs from them.
    std::function<void(JobSettings&)> Change;
    std::optional<std::string> Problem; // none: the settings are accepted
};

TEST(SettingsCheckTest, NamesTheFirstSettingOutsideItsRangeWithTheRange)
{
    const std::string font = "Ungültige Einstellung Schriftgröße: ";
    const std::string fontRange = "; erlaubt ist eine ganze Zahl von 1 bis 1000 Punkt";
    const std::string paperRange = "; erlaubt ist eine Zahl größer als 0 und höchstens 1000 cm";
    const std::string marginRange = "; erlaubt ist eine Zahl von 0 bis 100 cm";
    const TCase cases[] = {
        { [](JobSettings&) {}, std::nullopt },
        // The edges of every range are inside.
        { [](JobSettings& s) { s.TextFont.PSSize = 1; }, std::nullopt },
        { [](JobSettings& s) { s.TextFont.PSSize = 1000; }, std::nullopt },
        { [](JobSettings& s) {
             // The lower edge of the paper size is excluded, unlike the others: 0 is refused
             // further down, while 1e-9 is accepted.
             s.PapSize = { 1000.0, 1e-9 };
         },
            std::nullopt },
        { [](JobSettings& s) {
             // The order is left, top, right, bottom.
             s.Rand = { 0.0, 100.0, 0.0, 100.0 };
         },
            std::nullopt },
        { [](JobSettings& s) { s.Distance = 0.0; }, std::nullopt },
        { [](JobSettings& s) { s.Distance = 10.0; }, std::nullopt },
        // Just beyond them, and what is no number at all.
        { [](JobSettings& s) { s.TextFont.PSSize = 0; }, font + "0" + fontRange },
        { [](JobSettings& s) { s.TextFont.PSSize = 1001; }, font + "1001" + fontRange },
        { [](JobSettings& s) { s.PapSize.X = 0.0; },
            "Ungültige Einstellung Papierbreite: 0" + paperRange },
        { [](JobSettings& s) { s.PapSize.Y = -29.7; },
            "Ungültige Einstellung Papierhöhe: -29.7" + paperRange },
        { [](JobSettings& s) { s.PapSize.X = 1e308; },
            "Ungültige Einstellung Papierbreite: 1e+308" + paperRange },
        { [](JobSettings& s) { s.PapSize.Y = 1000.0001; },
            "Ungültige Einstellung Papierhöhe: 1000.0001" + paperRange },
        { [](JobSettings& s) { s.Rand.Left = -1e300; },
            "Ungültige Einstellung linker Rand: -1e+300" + marginRange },
        { [](JobSettings& s) { s.Rand.Top = NaN; },
            "Ungültige Einstellung oberer Rand: keine Zahl" + marginRange },
        { [](JobSettings& s) { s.Rand.Right = Inf; },
            "Ungültige Einstellung rechter Rand: unendlich" + marginRange },
        { [](JobSettings& s) { s.Rand.Bottom = 100.5; },
            "Ungültige Einstellung unterer Rand: 100.5" + marginRange },
        { [](JobSettings& s) { s.Distance = -0.1; },
            "Ungültige Einstellung Abstand: -0.1; erlaubt ist eine Zahl von 0 bis 10 cm" },
        { [](JobSettings& s) { s.Distance = -Inf; },
            "Ungültige Einstellung Abstand: -unendlich; erlaubt ist eine Zahl von 0 bis 10 cm" },
        // Several at once: the first of them in the order font, paper, margins, distance.
        { [](JobSettings& s) {
             // Assigned in the reverse of the checking order, so reporting the most recently
             // changed setting would fail here.
             s.Distance = 99;
             s.PapSize.Y = 0;
             s.TextFont.PSSize = 0;
         },
            font + "0" + fontRange },
    };
    // The changes are functions without printable text; the index tells which case failed.
    int index = 0;
    for (const TCase& test : cases) {
        JobSettings settings;
        test.Change(settings);
        EXPECT_EQ(SettingsProblem(settings), test.Problem) << "case " << index;
        ++index;
    }
}

} // namespace
