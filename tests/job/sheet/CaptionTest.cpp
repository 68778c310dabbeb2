/*
 * Tests the PostScript that prints a file name under a picture, from the chosen font to the
 * encoded string. Most tests capture the written bytes and compare them line by line; a plain name
 * takes six lines, and a name with characters outside ASCII adds a re-encoding of the font, except
 * for Symbol. The last test renders captions with Ghostscript and compares the pixels with glyphs
 * drawn by name, which checks that the string's bytes and the font's encoding fit together.
 */
#include "job/sheet/Caption.h"
#include "lib/PSStrings.h"

#include "job/targets/ByteSink.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testutil::CaptureWrites;
using testutil::SplitCrLf;

namespace {

// Takes the name as UTF-8 and returns the raw output, in which the name is in Windows-1252.
std::string Caption(const std::string& Name, double X, double Y, const TPSFont& Font = {})
{
    return CaptureWrites([&](TByteSink& Out) { WriteCaption(Out, Name, X, Y, Font); });
}

TEST(WriteCaptionTest, DefaultFontGivesTheSixLines)
{
    // The font change stays between save and restore. "cm" is no PostScript operator, so the
    // surrounding document has to define it.
    EXPECT_EQ(Caption("a.eps", 0.5, 22.6),
        "save\r\n"
        "/Helvetica findfont\r\n"
        "10 scalefont setfont\r\n"
        "0.5 cm 22.6 cm moveto\r\n"
        "(a.eps) show\r\n"
        "restore\r\n");
}

TEST(WriteCaptionTest, FontTypeAndStyleSelectTheName)
{
    struct TCase
    {
        std::uint16_t Type, Style, Size;
        const char* FindLine;
        const char* SizeLine;
    };
    const TCase cases[] = {
        { 0, 0, 10, "/Times-Roman findfont", "10 scalefont setfont" },
        { 0, 3, 12, "/Times-BoldItalic findfont", "12 scalefont setfont" },
        { 1, 2, 8, "/Helvetica-Bold findfont", "8 scalefont setfont" },
        { 2, 1, 24, "/Courier-Oblique findfont", "24 scalefont setfont" },
        { 3, 0, 10, "/Symbol findfont", "10 scalefont setfont" },
        { 3, 3, 10, "/Symbol findfont", "10 scalefont setfont" },
    };
    for (const TCase& test : cases) {
        TPSFont font;
        font.PSFontTyp = test.Type;
        font.PSStyle = test.Style;
        font.PSSize = test.Size;
        const std::vector<std::string> lines = SplitCrLf(Caption("x.eps", 1, 2, font));
        // Stops here on a wrong count, because the accesses below would otherwise run past the
        // end.
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[1], test.FindLine);
        EXPECT_EQ(lines[2], test.SizeLine);
    }
}

TEST(WriteCaptionTest, PositionIsWrittenWithoutLocaleAndWithItsSign)
{
    const std::vector<std::string> lines = SplitCrLf(Caption("x.eps", 14.5, -0.25));
    ASSERT_EQ(lines.size(), 6u);
    // One decimal, rounded away from zero at the half: -0.25 becomes -0.3.
    EXPECT_EQ(lines[3], "14.5 cm -0.3 cm moveto");
}

TEST(WriteCaptionTest, ParenthesesInTheNameAreEscaped)
{
    const std::vector<std::string> lines = SplitCrLf(Caption("plan (neu).eps", 0.5, 22.6));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "(plan \\(neu\\).eps) show");
}

TEST(PostScriptStringBodyTest, EscapesAndConvertsToWindows1252)
{
    struct TCase
    {
        std::string Name;
        std::string Body;
    };
    // Control characters become three-digit octal escapes, other bytes stay raw. The name with a
    // NUL needs its length of 5, and the literals with German quotes are split because "a" would
    // otherwise be read as a further hex digit.
    const TCase cases[] = {
        { "a.eps", "a.eps" }, { "", "" }, { "((x)", "\\(\\(x\\)" },
        { "back\\slash", "back\\\\slash" }, { "tab\tx", "tab\\011x" },
        { "cr\rlf\n", "cr\\015lf\\012" }, { std::string("nul\0x", 5), "nul\\000x" },
        { "del\x7f", "del\\177" }, { "\x1f", "\\037" },
        { "B\xC3\xA4r \xC3\x9F", "B\xE4r \xDF" }, // "Bär ß"
        { "\xC3\xBF", "\xFF" }, // y with diaeresis
        { "\xE2\x82\xAC 5", "\x80 5" }, // euro sign
        { "\xE2\x80\x9E"
          "a\xE2\x80\x9C",
            "\x84"
            "a\x93" }, // German quotes
        { "\xC5\xA0", "\x8A" }, // S with caron
        { "\xE6\x97\xA5.eps", "?.eps" }, // a character Windows-1252 lacks
        { "\xF0\x9F\x98\x80", "?" }, // outside the basic plane: one character, one "?"
        { "\xC2\x81", "?" }, // a C1 control: not in Windows-1252
        { "bad\xFF.eps", "bad?.eps" }, // not UTF-8
    };
    for (const TCase& test : cases)
        EXPECT_EQ(PostScriptStringBody(test.Name), test.Body) << test.Name;
}

TEST(WriteCaptionTest, NameOutsideAsciiReencodesTheFontBeforeScalefont)
{
    const std::vector<std::string> lines = SplitCrLf(Caption("K\xC3\xA4se.eps", 0.5, 22.6));
    // The six usual lines plus seven between findfont and scalefont that build the re-encoded
    // font.
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], "save");
    EXPECT_EQ(lines[1], "/Helvetica findfont");
    // Copies the font dictionary without its FID entry, which belongs to the original font and
    // which definefont sets anew.
    EXPECT_EQ(
        lines[2], "dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall");
    // The encoding is copied into an array of its own before it is changed. Code 45 is the minus
    // sign in ISOLatin1Encoding, so it is set to the hyphen; the entries from 128 on follow.
    EXPECT_EQ(lines[3], "/Encoding ISOLatin1Encoding 256 array copy dup 45 /hyphen put dup 128");
    EXPECT_EQ(lines[8], "currentdict end /Mosaikor-CaptionFont exch definefont");
    EXPECT_EQ(lines[9], "10 scalefont setfont");
    EXPECT_EQ(lines[10], "0.5 cm 22.6 cm moveto");
    EXPECT_EQ(lines[11], "(K\xE4se.eps) show");
    EXPECT_EQ(lines[12], "restore");
}

TEST(WriteCaptionTest, SymbolKeepsItsOwnEncoding)
{
    TPSFont symbol;
    symbol.PSFontTyp = 3;
    const std::vector<std::string> lines = SplitCrLf(Caption("K\xC3\xA4se.eps", 0.5, 2, symbol));
    ASSERT_EQ(lines.size(), 6u);
    // The text is still converted, but the font stays as it is: Symbol has its own characters, not
    // the Latin letters that the new encoding names.
    EXPECT_EQ(lines[4], "(K\xE4se.eps) show");
}

// Ghostscript draws the caption of a name with umlauts and other Windows-1252 characters with
// exactly the glyphs that the characters name.
TEST(WriteCaptionGhostscriptTest, CharactersOutsideAsciiPrintAsTheirGlyphs)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    struct TCase
    {
        std::string Name; // UTF-8
        std::vector<std::string> Glyphs;
    };
    const TCase cases[] = {
        { "\xC3\xA4", { "adieresis" } },
        { "\xC3\x84\xC3\x96\xC3\x9C\xC3\x9F\xC3\xB6\xC3\xBC", // ÄÖÜßöü
            { "Adieresis", "Odieresis", "Udieresis", "germandbls", "odieresis", "udieresis" } },
        { "\xE2\x82\xAC\xE2\x80\x9E\xE2\x80\x9C\xE2\x80\x93\xC5\xA0\xC5\x93", // €„“–Šœ
            { "Euro", "quotedblbase", "quotedblleft", "endash", "Scaron", "oe" } },
        { "\xC3\xA9-\xC3\xA8", { "eacute", "hyphen", "egrave" } },
        { "\xC3\xA4(1)", { "adieresis", "parenleft", "one", "parenright" } },
    };
    for (const TCase& test : cases) {
        testutil::TTempDir dir;
        // Supplies the "cm" that captions rely on: 2.0 cm is 56.7 points.
        const std::string prolog = "%!PS-Adobe\r\n/cm {28.35 mul} def\r\n";
        std::string reference =
            prolog + "/Helvetica findfont 30 scalefont setfont 1.0 cm 2.0 cm moveto\r\n";
        // glyphshow draws a glyph by name and bypasses the encoding, so the reference does not
        // depend on the code under test.
        for (const std::string& glyph : test.Glyphs)
            reference += "/" + glyph + " glyphshow\r\n";
        TPSFont font;
        font.PSSize = 30;
        const std::string caption = prolog + Caption(test.Name, 1.0, 2.0, font);

        testutil::WriteFileBytes(dir.File("reference.ps"), reference + "showpage\r\n");
        testutil::WriteFileBytes(dir.File("caption.ps"), caption + "showpage\r\n");
        std::string output;
        // At 72 dpi one pixel is one point.
        const auto expected = testutil::RenderPages(dir.File("reference.ps"), 72, &output);
        ASSERT_EQ(expected.size(), 1u) << output;
        const auto actual = testutil::RenderPages(dir.File("caption.ps"), 72, &output);
        ASSERT_EQ(actual.size(), 1u) << output;
        // Two blank pages would be equal as well, so the reference must show some ink.
        EXPECT_GT(expected[0].InkIn(0, 0, 600, 200, 72), 50) << test.Name;
        EXPECT_TRUE(actual[0].Pixels == expected[0].Pixels) << test.Name;
    }
}

} // namespace
