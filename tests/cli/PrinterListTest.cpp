#include "cli/PrinterList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Descriptions are the administrator's free text: one with an escape sequence, a C1 control
// (CSI, U+009B) and a bell, and one with a line break that would forge a default queue.
const std::vector<TPrintQueue> HostileQueues { { "buero", "Büro\x1b[2J\xc2\x9b\x07", false },
    { "flur", "Flur\nroh   Falsche Warteschlange  (Standard)", false },
    { "roh", "Echte Warteschlange", true } };

TEST(PrinterListTest, EveryQueueKeepsOneLineAndATerminalGetsNoControlCharacter)
{
    struct TCase
    {
        bool ToTerminal;
        std::string Lines;
    };
    for (const TCase& c : {
             TCase { true,
                 "buero  Büro?[2J??\n"
                 "flur   Flur?roh   Falsche Warteschlange  (Standard)\n"
                 "roh    Echte Warteschlange  (Standard)\n" },
             // Into a pipe only the line breaks change: the rest is the scheduler's text.
             TCase { false,
                 "buero  Büro\x1b[2J\xc2\x9b\x07\n"
                 "flur   Flur?roh   Falsche Warteschlange  (Standard)\n"
                 "roh    Echte Warteschlange  (Standard)\n" },
         })
        EXPECT_EQ(FormatPrinterList(HostileQueues, c.ToTerminal), c.Lines) << c.ToTerminal;
}

} // namespace
