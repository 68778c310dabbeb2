#include "job/pieces/drawings/PieceChecker.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testutil::TTempDir;
using testutil::WriteFileBytes;

TRenderSettings Settings(const std::string& Ghostscript)
{
    TRenderSettings settings;
    settings.Ghostscript = Ghostscript;
    settings.TimeLimitSeconds = 5;
    return settings;
}

// One Ghostscript runs every piece of a worker: a piece's error is its own, the next piece is
// checked as if it came first.
TEST(PieceCheckerTest, EachPieceGetsItsOwnVerdictFromOneGhostscript)
{
    if (!testutil::HaveGhostscript())
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    TTempDir dir;
    struct TCase
    {
        std::string Name;
        std::string Body;
        TPieceState State;
        std::string Reason;
    };
    const TCase cases[] = {
        { "gut.eps", "%!PS-Adobe-3.0 EPSF-3.0\n0 0 moveto 10 10 lineto stroke\n",
            TPieceState::Ready, "" },
        { "unbekannt.eps", "%!PS-Adobe-3.0 EPSF-3.0\nkeinsolcheswort\n", TPieceState::Failed,
            "Error: undefined" },
        { "danach.eps", "%!PS-Adobe-3.0 EPSF-3.0\n/x 1 def\n", TPieceState::Ready, "" },
        { "typ.eps", "%!PS-Adobe-3.0 EPSF-3.0\n(a) 1 add\n", TPieceState::Failed,
            "Error: typecheck" },
    };
    TPieceChecker checker(Settings("gs"), dir.Path());
    for (const TCase& c : cases) {
        WriteFileBytes(dir.File(c.Name), c.Body);
        const TPieceOutcome outcome = checker.Check(dir.File(c.Name), {});
        EXPECT_EQ(outcome.State, c.State) << c.Name << ": " << outcome.Reason;
        EXPECT_EQ(outcome.Reason, c.Reason) << c.Name;
        if (c.State == TPieceState::Ready) {
            EXPECT_EQ(outcome.Path, dir.File(c.Name));
        }
    }
}

// The checker names the package, as the PDF and PNG targets do.
TEST(PieceCheckerTest, AMissingGhostscriptNamesItsPackage)
{
    TTempDir dir;
    WriteFileBytes(dir.File("a.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
    TPieceChecker checker(Settings(dir.File("kein-gs")), dir.Path());
    const TPieceOutcome outcome = checker.Check(dir.File("a.eps"), {});
    EXPECT_EQ(outcome.State, TPieceState::Failed);
    EXPECT_EQ(outcome.Reason,
        "Ghostscript lässt sich nicht starten: Ghostscript ist nicht installiert (Paket "
        "„ghostscript“).");
}

// A piece that runs without end is ended at the time limit, with the renderer's words for it,
// and the next check starts a new Ghostscript.
TEST(PieceCheckerTest, APieceThatNeverEndsIsEndedAtTheTimeLimit)
{
    if (!testutil::HaveGhostscript())
        GTEST_SKIP() << "Ghostscript (gs) is not installed";
    TTempDir dir;
    WriteFileBytes(dir.File("ewig.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n{ } loop\n");
    WriteFileBytes(dir.File("gut.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
    TRenderSettings settings = Settings("gs");
    settings.TimeLimitSeconds = 1;
    TPieceChecker checker(settings, dir.Path());
    const TPieceOutcome endless = checker.Check(dir.File("ewig.eps"), {});
    EXPECT_EQ(endless.State, TPieceState::TimedOut);
    EXPECT_EQ(endless.Reason, TimedOutPiece(settings).Reason);
    EXPECT_EQ(
        endless.Reason, "Die Datei ist nach 1 s nicht fertig gezeichnet und wurde übergangen.");
    EXPECT_EQ(checker.Check(dir.File("gut.eps"), {}).State, TPieceState::Ready);
}

} // namespace
