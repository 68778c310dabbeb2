/*
 * Checks that several PDF parts, each holding some pages of one document, merge into a single PDF
 * in document order, and that failures give the expected German reason. Parts are real PDFs made
 * by running gs on generated PostScript. A test hands them to the merge by zero-based index, then
 * asks for the bytes with the number of parts and pages; these arrive through a callback and are
 * stored as a file that pdftotext can read.
 */
#include "job/targets/ghostscript/PdfMerge.h"

#include "PrintOutputChecks.h"
#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using testing::HasSubstr;
using testutil::ReadFileBytes;
using testutil::RunProcess;
using testutil::TTempDir;
using testutil::WriteFileBytes;

class PdfMergeTest : public ::testing::Test
{
protected:
    // A skip raised in SetUp keeps the test body from running, and the bodies call MakePart, which
    // needs gs.
    void SetUp() override { SKIP_WITHOUT_GHOSTSCRIPT(); }

    // A part as a process makes it: the pages of the document with the given numbers, each
    // showing "Seite N".
    std::string MakePart(const std::string& Name, const std::vector<int>& Pages)
    {
        std::string ps = "%!PS\n/Helvetica findfont 20 scalefont setfont\n";
        for (const int page : Pages)
            ps += "72 720 moveto (Seite " + std::to_string(page) + ") show showpage\n";
        WriteFileBytes(FDir.File(Name + ".ps"), ps);
        const std::string pdf = FDir.File(Name + ".pdf");
        const auto run = RunProcess("gs",
            { "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-sOutputFile=" + pdf,
                FDir.File(Name + ".ps") });
        // EXPECT rather than ASSERT, since ASSERT can't return from a function with a result.
        // After a failed run the path is still returned.
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        return pdf;
    }

    // Write's bytes as a file; false, with Reason, as Write gives it.
    bool WriteMerged(TPdfMerge& Merge, std::size_t Parts, int Pages, std::string& Reason)
    {
        std::string bytes;
        const bool written = Merge.Write(
            Parts, Pages,
            [&bytes](const char* Data, std::size_t Size) {
                bytes.append(Data, Size);
                return true;
            },
            Reason);
        // Written after a failed Write too, so the file then holds whatever bytes had arrived.
        WriteFileBytes(Merged(), bytes);
        return written;
    }

    std::string Merged() const { return FDir.File("merged.pdf"); }

    // GoogleTest builds a new fixture for each test, so the names "teil-1" and so on can be
    // reused.
    TTempDir FDir;
};

// Parts taken in the order their processes ended, not in theirs: the pages come in the
// document's order all the same.
TEST_F(PdfMergeTest, PartsTakenInAnyOrderGiveThePagesInTheDocumentsOrder)
{
    // Pages are dealt out in turn: page p goes to part (p - 1) % 3, so page 5 is the second page
    // of index 1. Merging must interleave the parts, not append them.
    const std::string first = MakePart("teil-1", { 1, 4, 7 });
    const std::string second = MakePart("teil-2", { 2, 5 });
    const std::string third = MakePart("teil-3", { 3, 6 });
    TPdfMerge merge(MOSAIKOR_PDF_MERGE);
    std::string reason;
    ASSERT_TRUE(merge.TakePart(2, third, reason)) << reason;
    ASSERT_TRUE(merge.TakePart(0, first, reason)) << reason;
    ASSERT_TRUE(merge.TakePart(1, second, reason)) << reason;
    ASSERT_TRUE(WriteMerged(merge, 3, 7, reason)) << reason;
    EXPECT_EQ(testutil::PdfInfo(Merged(), "Pages"), "7");
    const auto text = RunProcess("pdftotext", { Merged(), "-" });
    std::size_t at = 0;
    for (int page = 1; page <= 7; ++page) {
        const std::size_t found = text.Out.find("Seite " + std::to_string(page), at);
        ASSERT_NE(found, std::string::npos) << page << "\n" << text.Out;
        at = found;
        if (page < 7) {
            // pdftotext ends a page with a form feed. Searching on from there makes two numbers on
            // one page, or pages out of order, fail.
            const std::size_t pageEnd = text.Out.find('\f', found);
            ASSERT_NE(pageEnd, std::string::npos);
            at = pageEnd;
        }
    }
}

TEST_F(PdfMergeTest, AMissingABrokenOrAShortPartFailsWithItsReason)
{
    const std::string failure = "PDF-Teile lassen sich nicht zusammenfügen: ";
    const std::string first = MakePart("teil-1", { 1, 3 });
    const std::string second = MakePart("teil-2", { 2 });
    std::string reason;
    {
        TPdfMerge merge(MOSAIKOR_PDF_MERGE);
        ASSERT_TRUE(merge.TakePart(0, first, reason)) << reason;
        EXPECT_FALSE(WriteMerged(merge, 2, 3, reason));
        EXPECT_EQ(reason, failure + "Teil 2 fehlt");
    }
    {
        TPdfMerge merge(MOSAIKOR_PDF_MERGE);
        ASSERT_TRUE(merge.TakePart(0, first, reason)) << reason;
        ASSERT_TRUE(merge.TakePart(1, second, reason)) << reason;
        // Four pages over two parts give index 1 pages 2 and 4, but it holds one page. The message
        // counts parts from one, hence "Teil 2".
        EXPECT_FALSE(WriteMerged(merge, 2, 4, reason));
        EXPECT_EQ(reason, failure + "Teil 2 hat 1 statt 2 Seiten");
        EXPECT_FALSE(WriteMerged(merge, 0, 0, reason));
        EXPECT_EQ(reason, failure + "keine Teile");
    }
    {
        TPdfMerge merge(MOSAIKOR_PDF_MERGE);
        const std::string broken = FDir.File("kaputt.pdf");
        WriteFileBytes(broken, "%PDF-1.4\nkein PDF\n");
        EXPECT_FALSE(merge.TakePart(0, broken, reason));
        EXPECT_THAT(reason, HasSubstr(failure));
        EXPECT_THAT(reason, HasSubstr("kaputt.pdf"));
        EXPECT_FALSE(merge.TakePart(1, FDir.File("fehlt.pdf"), reason));
        EXPECT_THAT(reason, HasSubstr("fehlt.pdf"));
    }
}

// A Put that refuses ends the write with no reason of the merge's own: the caller knows why.
TEST_F(PdfMergeTest, ARefusingPutEndsTheWriteWithoutAReason)
{
    TPdfMerge merge(MOSAIKOR_PDF_MERGE);
    std::string reason;
    ASSERT_TRUE(merge.TakePart(0, MakePart("teil-1", { 1 }), reason)) << reason;
    ASSERT_TRUE(merge.TakePart(1, MakePart("teil-2", { 2 }), reason)) << reason;
    int calls = 0;
    EXPECT_FALSE(merge.Write(
        2, 2,
        [&calls](const char*, std::size_t) {
            ++calls;
            return false;
        },
        reason));
    // One call shows that the write stops at the first refusal.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(reason, "");
}

} // namespace
