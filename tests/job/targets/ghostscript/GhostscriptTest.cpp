/*
 * Checks the helpers around a Ghostscript call without needing Ghostscript: the argument list
 * built for a run, the line picked from its output as the reason for a failure, and the message
 * when the program cannot be started. The first two are compared as plain values; the third goes
 * through a real failed start of a child process.
 */
#include "job/targets/ghostscript/Ghostscript.h"

#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Only a document gets -dBATCH, which makes Ghostscript exit after its last input. The caller's
// own arguments follow the fixed options in both cases.
TEST(GhostscriptTest, EveryRunIsQuietAndSafeAndOnlyADocumentEndsByItself)
{
    EXPECT_EQ(GhostscriptArguments(TGhostscriptInput::Document, { "-sDEVICE=pdfwrite", "-" }),
        (std::vector<std::string> {
            "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dNOPROMPT", "-sDEVICE=pdfwrite", "-" }));
    EXPECT_EQ(GhostscriptArguments(TGhostscriptInput::Statements, { "-sDEVICE=nullpage" }),
        (std::vector<std::string> {
            "-q", "-dSAFER", "-dNOPAUSE", "-dNOPROMPT", "-sDEVICE=nullpage" }));
}

TEST(GhostscriptTest, TheErrorLineIsTheFirstThatNamesAnErrorElseTheLastThatSaysSomething)
{
    struct TCase
    {
        std::string Output;
        std::string Line;
    };
    // Trailing blanks and the carriage return are cut, leading blanks stay. An "Error:" line wins
    // over a later "Unrecoverable error", which is used only when nothing better came; empty lines
    // never count.
    const TCase cases[] = {
        { "", "" },
        { "\n\n", "" },
        { "Error: /undefined in foo\nOperand stack:\n", "Error: /undefined in foo" },
        { "GPL Ghostscript\nError: /typecheck in x  \r\nUnrecoverable error, exit code 1\n",
            "Error: /typecheck in x" },
        { "   **** Error: page 1 has no contents.\n", "   **** Error: page 1 has no contents." },
        { "Unrecoverable error, exit code 1", "Unrecoverable error, exit code 1" },
        { "erste\nzweite\n\n", "zweite" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GhostscriptErrorLine(c.Output), c.Line) << c.Output;
}

// The text the README promises for a missing Ghostscript, for every launcher alike.
TEST(GhostscriptTest, AProgramThatIsNotThereNamesThePackage)
{
    TChildProcess child;
    // The start must fail first, as the message is derived from the child's state afterwards.
    ASSERT_FALSE(child.Start("mosaikor-kein-solches-programm",
        GhostscriptArguments(TGhostscriptInput::Document, {}),
        [](const char*, std::size_t) { return true; }, {}));
    EXPECT_EQ(
        GhostscriptStartFailure(child), "Ghostscript ist nicht installiert (Paket „ghostscript“).");
}

} // namespace
