#pragma once

// What the preview tests share: a known sheet of the sample files, real pages of it rendered
// by Ghostscript, and where the document puts its cells on a page picture.

#include "job/settings/JobSettings.h"

#include "testutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace previewtest {

// The sample files of the repository: six pictures.
inline std::string SampleFolder() { return MOSAIKOR_SOURCE_DIR "/samples"; }

// The samples in Columns columns, to the file PrintFile in Folder (which the preview must
// never write). Two columns give cells of 9.5 cm, four a page: two pages for six files.
inline JobSettings SampleSheet(int Columns, const std::string& Folder)
{
    JobSettings s;
    s.Directory = SampleFolder();
    s.Files = "*.eps";
    s.Printer = 0;
    s.PrintFile = Folder + "/bogen.ps";
    s.Layout = 1;
    s.LayoutCount = Columns;
    return s;
}

// Lets events run until Condition holds or TimeoutMs pass; returns whether it holds.
inline bool WaitFor(const std::function<bool()>& Condition, int TimeoutMs = 60000)
{
    return QTest::qWaitFor(Condition, TimeoutMs);
}

// Renders the document that mosaikor-cli writes for Arguments into Folder as BaseName-1.png,
// BaseName-2.png, ... (png16m at Resolution dpi); returns the page files.
inline QStringList RenderSheetPages(const std::vector<std::string>& Arguments,
    const QString& Folder, const QString& BaseName, int Resolution)
{
    testutil::TTempDir work;
    const std::string document = work.File("bogen.ps");
    std::vector<std::string> cli = { "-q", "--output", document };
    cli.insert(cli.end(), Arguments.begin(), Arguments.end());
    const testutil::TProcessResult written = testutil::RunProcess(MOSAIKOR_CLI, cli);
    EXPECT_EQ(written.ExitCode, 0) << written.Err;
    const testutil::TProcessResult rendered = testutil::RunProcess("gs",
        { "-dSAFER", "-dBATCH", "-dNOPAUSE", "-q", "-sDEVICE=png16m",
            "-r" + std::to_string(Resolution),
            "-sOutputFile=" + (Folder + "/" + BaseName).toStdString() + "-%d.png", document });
    EXPECT_EQ(rendered.ExitCode, 0) << rendered.Out << rendered.Err;
    QStringList pages;
    for (int n = 1; QFile::exists(QStringLiteral("%1/%2-%3.png").arg(Folder, BaseName).arg(n)); ++n)
        pages << QStringLiteral("%1/%2-%3.png").arg(Folder, BaseName).arg(n);
    return pages;
}

// A cell of the page in cm from its lower-left corner.
struct TCell
{
    double X = 0.0;
    double Y = 0.0;
    double Side = 0.0;
};

// The cells of a page of the default paper, margins and distance in Columns columns, in the
// order the job fills them, in the coordinates of the page as oriented.
inline std::vector<TCell> ColumnCells(int Columns, bool Landscape = false)
{
    const double w = Landscape ? 29.6 : 21.0;
    const double h = Landscape ? 21.0 : 29.6;
    const double c = (w - 0.5 - 0.5 - (Columns - 1) * 1.0) / Columns;
    std::vector<TCell> cells;
    for (double y = h - 0.5 - c; y >= 0.5 - 0.1; y -= c + 1.0) {
        for (double x = 0.5; x + c <= w - 0.5 + 1e-9; x += c + 1.0)
            cells.push_back({ x, y, c });
    }
    return cells;
}

// The pixels of Page, rendered at Resolution dpi, that are not near white inside Cell (shrunk
// by a tenth of its side on each edge, so that a neighbour's caption or a rounding does not
// count). Page coordinates start at the lower-left corner of the picture.
inline int InkInCell(const QImage& Page, int Resolution, const TCell& Cell)
{
    const double pxPerCm = Resolution / 2.54;
    const double inset = Cell.Side * 0.1;
    const int left = static_cast<int>((Cell.X + inset) * pxPerCm);
    const int right = static_cast<int>((Cell.X + Cell.Side - inset) * pxPerCm);
    const int top = Page.height() - static_cast<int>((Cell.Y + Cell.Side - inset) * pxPerCm);
    const int bottom = Page.height() - static_cast<int>((Cell.Y + inset) * pxPerCm);
    int ink = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, Page.height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, Page.width()); ++x) {
            if (qGray(Page.pixel(x, y)) < 200)
                ++ink;
        }
    }
    return ink;
}

} // namespace previewtest
