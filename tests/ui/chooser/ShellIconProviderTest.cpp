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

class ShellIconProviderTypeTest : public ::testing::TestWithParam<TTypeCase>
{
};

TEST_P(ShellIconProviderTypeTest, TypeNameFromTheSuffix)
{
    const QFileInfo info(QStringLiteral("/gibt/es/nicht/") + QString::fromUtf8(GetParam().Name));
    EXPECT_EQ(ShellIcons()->type(info).toStdString(), GetParam().Type);
}

INSTANTIATE_TEST_SUITE_P(Names, ShellIconProviderTypeTest,
    ::testing::Values(TTypeCase { "bild.eps", "EPS-Datei" }, TTypeCase { "seite.ps", "PS-Datei" },
        TTypeCase { "plan.pdf", "PDF-Dokument" }, TTypeCase { "PLAN.PDF", "PDF-Dokument" },
        TTypeCase { "logo.svg", "SVG-Zeichnung" }, TTypeCase { "Logo.Svg", "SVG-Zeichnung" },
        TTypeCase { "logo.svgz", "SVG-Zeichnung (gepackt)" },
        TTypeCase { "notiz.txt", "TXT-Datei" }, TTypeCase { "README", "Datei" }));

} // namespace
