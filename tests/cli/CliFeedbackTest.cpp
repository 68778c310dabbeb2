#include "cli/CliFeedback.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// What the feedback writes for a message and a result whose texts hold control characters:
// the ESC of an escape sequence, a bell, DEL and the C1 control CSI (U+009B); umlauts stay.
std::string Written(bool ToTerminal)
{
    std::ostringstream out;
    TCliFeedback feedback(out, false, ToTerminal);
    feedback.ShowError(
        "Mosaikor", "EPS-Datei: \n/eps/\x1b[2Jb\x07\x7f\xc2\x9bü.eps\n nicht gefunden!");
    feedback.ShowResult("1 Dateien verarbeitet");
    return out.str();
}

TEST(CliFeedbackTest, ControlCharactersShowAsQuestionMarksOnlyOnATerminal)
{
    EXPECT_EQ(Written(true),
        "mosaikor-cli: EPS-Datei: \n/eps/?[2Jb???ü.eps\n nicht gefunden!\n1 Dateien verarbeitet\n");
    EXPECT_EQ(Written(false),
        "mosaikor-cli: EPS-Datei: \n/eps/\x1b[2Jb\x07\x7f\xc2\x9bü.eps\n nicht gefunden!\n"
        "1 Dateien verarbeitet\n");
}

} // namespace
