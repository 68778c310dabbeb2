// The type names of the chooser's file list, from the name alone.
#include "ui/chooser/ShellIconProvider.h"

#include <QFileInfo>
#include <QString>

#include <gtest/gtest.h>

namespace {

struct TTypeCase
{
    const char* Name;
    const char* Type;
};

class ShellIconProviderTypeTest : public testing::TestWithParam<TTypeCase>
{
};

// The file list names the pictures and drawings the sheet takes by their kinds, in either case of
// their endings, and every other file by its ending.
TEST_P(ShellIconProviderTypeTest, NamesTheTypeByTheEnding)
{
    const QFileInfo info(QStringLiteral("/nirgends/") + QString::fromUtf8(GetParam().Name));
    EXPECT_EQ(ShellIcons()->type(info), QString::fromUtf8(GetParam().Type));
}

INSTANTIATE_TEST_SUITE_P(Endings, ShellIconProviderTypeTest,
    testing::Values(TTypeCase { "foto.jpg", "JPEG-Bild" }, TTypeCase { "FOTO.JPEG", "JPEG-Bild" },
        TTypeCase { "a.jpe", "JPEG-Bild" }, TTypeCase { "bild.PNG", "PNG-Bild" },
        TTypeCase { "scan.tif", "TIFF-Bild" }, TTypeCase { "scan.TIFF", "TIFF-Bild" },
        TTypeCase { "a.eps", "EPS-Datei" }, TTypeCase { "seite.ps", "PS-Datei" },
        TTypeCase { "plan.pdf", "PDF-Dokument" }, TTypeCase { "PLAN.PDF", "PDF-Dokument" },
        TTypeCase { "logo.svg", "SVG-Zeichnung" }, TTypeCase { "Logo.Svg", "SVG-Zeichnung" },
        TTypeCase { "logo.svgz", "SVG-Zeichnung (gepackt)" },
        TTypeCase { "notiz.txt", "TXT-Datei" }, TTypeCase { "liesmich", "Datei" }));

} // namespace
