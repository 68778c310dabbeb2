// The messages of the failure classes, byte for byte: the user reads them, and scripts that
// call the command line match on them.
#include "lib/Errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ErrorsTest, EveryFailureComposesItsMessageInItsForm)
{
    struct TCase
    {
        std::string Message;
        std::string Expected;
    };
    const TCase cases[] = {
        { FailureMessage("Fehler beim Lesen von ", "/b/a.eps", ""),
            "Fehler beim Lesen von /b/a.eps" },
        { FailureMessage("Fehler beim Lesen von ", "/b/a.eps", "Keine Berechtigung"),
            "Fehler beim Lesen von /b/a.eps\nKeine Berechtigung" },
        { FailureMessage("Fehler beim Lesen von ", "a.eps", "kurz", TDetailPlace::SameLine),
            "Fehler beim Lesen von \"a.eps\": kurz" },
        { EFOpenError("LPT3", "Gerät belegt").what(), "Fehler beim Öffnen von LPT3\nGerät belegt" },
        { EFOpenError("LPT3", "").what(), "Fehler beim Öffnen von LPT3" },
        { EReadError("/b/a.eps", 5, "Ein-/Ausgabefehler").what(),
            "Fehler beim Lesen von \"/b/a.eps\": Ein-/Ausgabefehler" },
        // The name is quoted and the separator stays when no reason is known.
        { EReadError("a.eps", 0, "").what(), "Fehler beim Lesen von \"a.eps\": " },
        { EWriteError("LPT1", "schreiben", 28, "Kein Platz").what(),
            "Fehler beim Schreiben nach LPT1" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Message, c.Expected);
}

} // namespace
