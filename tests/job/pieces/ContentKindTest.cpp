/*
 * Checks the two ways of telling what kind of file a cell gets: DetectContentKind from the first
 * bytes, and ContentKindByEnding from the name alone. Each has its own table of cases and a
 * parameterized test that makes one call per case. No files are created, as both functions are
 * given plain strings.
 */
#include "job/pieces/ContentKind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

struct TKindCase
{
    const char* Name;
    // A std::string and not a char pointer, because several heads contain NUL bytes; their
    // literals carry the s suffix, which keeps the full length.
    std::string Head;
    TContentKind Kind;
};

class ContentKindTest : public testing::TestWithParam<TKindCase>
{
};

TEST_P(ContentKindTest, TellsTheKindFromTheFirstBytes)
{
    EXPECT_EQ(DetectContentKind(GetParam().Head), GetParam().Kind);
}

// Several cases mark a limit. A PDF header is still found after 500 other bytes but not after
// 1100. For SVG, a byte order mark, XML declaration, comment and DOCTYPE may precede the root
// element, whose name must be complete and exactly svg, with or without a prefix; one inside an
// unclosed comment does not count. Two bytes of a JPEG are too few, four are enough.
INSTANTIATE_TEST_SUITE_P(Heads, ContentKindTest,
    testing::Values(TKindCase { "Eps", "%!PS-Adobe-3.0 EPSF-3.0\n", TContentKind::PostScript },
        TKindCase { "BarePostScript", "%!\n", TContentKind::PostScript },
        TKindCase { "DosBinaryEps", "\xC5\xD0\xD3\xC6\x1E\0\0\0"s, TContentKind::DosBinaryEps },
        TKindCase { "JpegJfif", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, TContentKind::Jpeg },
        TKindCase { "JpegExif", "\xFF\xD8\xFF\xE1"s, TContentKind::Jpeg },
        TKindCase { "Png", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, TContentKind::Png },
        TKindCase { "TiffLittleEndian", "II*\0\x08\0\0\0"s, TContentKind::Tiff },
        TKindCase { "TiffBigEndian", "MM\0*\0\0\0\x08"s, TContentKind::Tiff },
        TKindCase { "Pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", TContentKind::Pdf },
        TKindCase { "PdfAfterJunk", std::string(500, 'x') + "%PDF-1.4", TContentKind::Pdf },
        TKindCase { "PdfTooFarIn", std::string(1100, 'x') + "%PDF-1.4", TContentKind::Unknown },
        TKindCase { "SvgBare", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", TContentKind::Svg },
        TKindCase { "SvgWithPrologue",
            "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n"
            "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"x.dtd\">\n<svg width=\"10\">",
            TContentKind::Svg },
        TKindCase { "SvgPrefixed", "<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\">",
            TContentKind::Svg },
        TKindCase { "Svgz", "\x1F\x8B\x08\0"s, TContentKind::Svg },
        TKindCase { "OtherXml", "<?xml version=\"1.0\"?><html>", TContentKind::Unknown },
        TKindCase { "SvgNameCutOff", "<sv", TContentKind::Unknown },
        TKindCase { "SvgsNotSvg", "<svgx>", TContentKind::Unknown },
        TKindCase { "UnclosedComment", "<!-- <svg>", TContentKind::Unknown },
        TKindCase { "Text", "Hallo Welt\n", TContentKind::Unknown },
        TKindCase { "Empty", "", TContentKind::Unknown },
        TKindCase { "ShortJpegStart", "\xFF\xD8"s, TContentKind::Unknown },
        TKindCase { "CtrlDOnly", "\x04", TContentKind::Unknown }),
    [](const testing::TestParamInfo<TKindCase>& Info) { return Info.param.Name; });

} // namespace

namespace {

struct TEndingCase
{
    const char* Name;
    TContentKind Kind;
};

class ContentKindByEndingTest : public testing::TestWithParam<TEndingCase>
{
};

TEST_P(ContentKindByEndingTest, GuessesTheKindFromTheEnding)
{
    // The name is added to the message because this suite has no name generator and its tests are
    // merely numbered.
    EXPECT_EQ(ContentKindByEnding(GetParam().Name), GetParam().Kind) << GetParam().Name;
}

// Case does not matter and only the last ending counts, so "a.pdf.bak" is unknown. A dot in a
// directory name is no ending, yet a name that is nothing but an ending, ".png", has one.
INSTANTIATE_TEST_SUITE_P(Names, ContentKindByEndingTest,
    testing::Values(TEndingCase { "a.eps", TContentKind::PostScript },
        TEndingCase { "B.PS", TContentKind::PostScript },
        TEndingCase { "foto.JPG", TContentKind::Jpeg },
        TEndingCase { "f.jpeg", TContentKind::Jpeg }, TEndingCase { "z.png", TContentKind::Png },
        TEndingCase { "scan.TIFF", TContentKind::Tiff },
        TEndingCase { "plan.pdf", TContentKind::Pdf }, TEndingCase { "k.svgz", TContentKind::Svg },
        TEndingCase { "liesmich", TContentKind::Unknown },
        TEndingCase { "a.pdf.bak", TContentKind::Unknown },
        TEndingCase { "ordner.png/datei", TContentKind::Unknown },
        TEndingCase { ".png", TContentKind::Png }));

} // namespace
