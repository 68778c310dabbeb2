// The preview window with a real Ghostscript: the pages of a known sheet where the document
// puts its cells, navigation, zoom, printing and rendering again, failures, and its folder.
#include "PreviewSheet.h"
#include "widgets/WidgetTestHelper.h"

#include "ui/preview/PreviewForm.h"
#include "ui/preview/PreviewPages.h"
#include "ui/preview/PreviewRenderer.h"

#include "testutil.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using previewtest::ColumnCells;
using previewtest::InkInCell;
using previewtest::SampleSheet;
using previewtest::WaitFor;

class PreviewFormTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GHOSTSCRIPT();
        Current = SampleSheet(2, Work.Path());
        Form = std::make_unique<TPreviewForm>(
            nullptr, testutil::BuiltTools(), [this] { return Current; },
            [this](const JobSettings& Settings) {
                Printed.push_back(Settings);
                return true;
            });
        Form->SetPlacement({ 50, 40, 640, 760 });
    }

    // Opens the preview for Settings and waits until every page is there.
    void ShowAndWait(const JobSettings& Settings)
    {
        Form->ShowPreview(Settings);
        ASSERT_TRUE(WaitFor([this] { return !Form->IsRendering(); })) << "no end of rendering";
        ASSERT_TRUE(Form->Pages() && Form->Pages()->IsComplete());
    }

    void Key(Qt::Key Key) { QTest::keyClick(Form->PageView->viewport(), Key); }

    testutil::TTempDir Work;
    JobSettings Current;
    std::vector<JobSettings> Printed;
    std::unique_ptr<TPreviewForm> Form;
};

TEST_F(PreviewFormTest, ShowsThePagesOfTheSheetWithTheirCellsWhereTheDocumentPutsThem)
{
    QSignalSpy pages(Form.get(), &TPreviewForm::PagesChanged);
    ShowAndWait(Current);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Vorschau – Mosaikor"));
    EXPECT_EQ(Form->PageCount(), 2);
    EXPECT_EQ(Form->SeiteLabel->text(), QStringLiteral("Seite 1 von 2"));
    EXPECT_FALSE(pages.isEmpty());
    EXPECT_TRUE(Form->StatusLabel->text().contains(QStringLiteral("6 Dateien verarbeitet")))
        << Form->StatusLabel->text().toStdString();

    // The pages are rendered at the screen's resolution, on the paper of the sheet.
    const int dpi = Form->Resolution();
    const QImage first = Form->PageView->Page();
    ASSERT_FALSE(first.isNull());
    EXPECT_NEAR(first.width(), 21.0 / 2.54 * dpi, 2);
    EXPECT_NEAR(first.height(), 29.6 / 2.54 * dpi, 2);

    // Two columns of 9.5 cm: four cells a page; six files fill the first page and half the
    // second.
    const std::vector<previewtest::TCell> cells = ColumnCells(2);
    ASSERT_EQ(cells.size(), 4u);
    for (std::size_t i = 0; i < cells.size(); ++i)
        EXPECT_GT(InkInCell(first, dpi, cells[i]), 200) << "cell " << i << " of page 1";
    Form->GoToPage(1);
    const QImage second = Form->PageView->Page();
    EXPECT_GT(InkInCell(second, dpi, cells[0]), 200);
    EXPECT_GT(InkInCell(second, dpi, cells[1]), 200);
    EXPECT_EQ(InkInCell(second, dpi, cells[2]), 0);
    EXPECT_EQ(InkInCell(second, dpi, cells[3]), 0);

    // Nothing went to the sheet's own target.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Current.PrintFile)));
    Form->GoToPage(0);
    widgettest::ProcessEventsFor(50);
    widgettest::SaveDialogPicture(Form.get(), QStringLiteral("Vorschau"));
}

TEST_F(PreviewFormTest, KeysAndButtonsTurnThePages)
{
    // One column: one file a page, and the empty page after the last full one.
    ShowAndWait(SampleSheet(1, Work.Path()));
    ASSERT_EQ(Form->PageCount(), 7);
    const auto expectPage = [this](int Index, const char* How) {
        EXPECT_EQ(Form->PageIndex(), Index) << How;
        EXPECT_EQ(Form->SeiteLabel->text(), QStringLiteral("Seite %1 von 7").arg(Index + 1)) << How;
    };
    expectPage(0, "at the start");
    EXPECT_FALSE(Form->ErsteBtn->isEnabled());
    EXPECT_FALSE(Form->ZurueckBtn->isEnabled());
    EXPECT_TRUE(Form->WeiterBtn->isEnabled());

    const struct
    {
        Qt::Key Key;
        int Page;
        const char* How;
    } keys[] = {
        { Qt::Key_PageDown, 1, "Bild ab" },
        { Qt::Key_PageDown, 2, "Bild ab again" },
        { Qt::Key_PageUp, 1, "Bild auf" },
        { Qt::Key_End, 6, "Ende" },
        { Qt::Key_PageDown, 6, "Bild ab on the last page" },
        { Qt::Key_Home, 0, "Pos1" },
        { Qt::Key_PageUp, 0, "Bild auf on the first page" },
    };
    for (const auto& k : keys) {
        Key(k.Key);
        expectPage(k.Page, k.How);
        EXPECT_EQ(Form->WeiterBtn->isEnabled(), k.Page < 6) << k.How;
        EXPECT_EQ(Form->LetzteBtn->isEnabled(), k.Page < 6) << k.How;
        EXPECT_EQ(Form->ZurueckBtn->isEnabled(), k.Page > 0) << k.How;
    }

    QTest::mouseClick(Form->WeiterBtn, Qt::LeftButton);
    expectPage(1, "the next-page button");
    QTest::mouseClick(Form->LetzteBtn, Qt::LeftButton);
    expectPage(6, "the last-page button");
    QTest::mouseClick(Form->ZurueckBtn, Qt::LeftButton);
    expectPage(5, "the previous-page button");
    QTest::mouseClick(Form->ErsteBtn, Qt::LeftButton);
    expectPage(0, "the first-page button");

    // Each page shows its own picture, and only those near it are held.
    const QImage first = Form->PageView->Page();
    Key(Qt::Key_PageDown);
    EXPECT_NE(Form->PageView->Page(), first);
    EXPECT_TRUE(WaitFor([this] { return Form->Pages()->HeldPages() <= 3; }, 5000))
        << Form->Pages()->HeldPages();
}

// Several Ghostscript processes make the pages at once: a late page that is ready can be shown
// while an early one is still being made, which shows once it is there.
TEST_F(PreviewFormTest, ALaterPageShowsWhileAnEarlierOneIsStillMade)
{
    testutil::TTempDir files;
    const auto eps = [](const std::string& Body) {
        return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n" + Body
            + " 0 0 50 50 rectfill\n";
    };
    // Some seconds of work on the first page.
    testutil::WriteFileBytes(files.File("a.eps"), eps("0 1 120000000 { pop } for"));
    for (const char* name : { "b.eps", "c.eps", "d.eps", "e.eps" })
        testutil::WriteFileBytes(files.File(name), eps(""));
    JobSettings settings = SampleSheet(1, Work.Path());
    settings.Directory = files.Path();
    settings.Jobs = 4; // page 1 and page 5 on one process, the empty page 6 on another
    Form->ShowPreview(settings);
    ASSERT_TRUE(WaitFor([this] { return Form->Pages() && Form->Pages()->IsReady(5); }, 20000));
    ASSERT_TRUE(Form->IsRendering());
    ASSERT_FALSE(Form->Pages()->IsReady(0)) << "the first page came too soon for this test";
    EXPECT_EQ(Form->PageCount(), 6);
    EXPECT_EQ(Form->PageView->Text(), QStringLiteral("Die Seite 1 wird erzeugt …"));

    Key(Qt::Key_End);
    EXPECT_EQ(Form->PageIndex(), 5);
    EXPECT_TRUE(Form->PageView->HasPage());
    EXPECT_EQ(Form->SeiteLabel->text(), QStringLiteral("Seite 6 von 6"));
    Key(Qt::Key_PageUp);
    EXPECT_EQ(Form->PageIndex(), 4);
    Key(Qt::Key_Home);
    EXPECT_EQ(Form->PageIndex(), 0);
    EXPECT_FALSE(Form->PageView->HasPage());
    EXPECT_EQ(Form->PageView->Text(), QStringLiteral("Die Seite 1 wird erzeugt …"));

    // The first page shows by itself once it is there.
    ASSERT_TRUE(WaitFor([this] { return Form->PageView->HasPage(); }, 30000));
    EXPECT_EQ(Form->PageIndex(), 0);
    ASSERT_TRUE(WaitFor([this] { return !Form->IsRendering(); }));
    for (int page = 0; page < 6; ++page)
        EXPECT_TRUE(Form->Pages()->IsReady(page)) << page;
}

TEST_F(PreviewFormTest, FitsThePageIntoTheWindowOrShowsItAtItsOwnSize)
{
    ShowAndWait(Current);
    TPreviewPageView* view = Form->PageView;
    const int margin = TPreviewPageView::PageMargin;
    const QSizeF natural = view->Page().deviceIndependentSize();

    // "Ganze Seite": all of the page inside the area, touching it on one side.
    EXPECT_TRUE(Form->GanzeSeiteBtn->isChecked());
    const QSize area = view->maximumViewportSize();
    QSize shown = view->PageDisplaySize();
    EXPECT_LE(shown.width(), area.width() - 2 * margin);
    EXPECT_LE(shown.height(), area.height() - 2 * margin);
    EXPECT_TRUE(std::abs(shown.width() - (area.width() - 2 * margin)) <= 1
        || std::abs(shown.height() - (area.height() - 2 * margin)) <= 1);
    EXPECT_NEAR(double(shown.width()) / shown.height(), natural.width() / natural.height(), 0.01);
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());

    // A larger window gives a larger page.
    Form->resize(Form->width() + 100, Form->height() + 200);
    EXPECT_TRUE(WaitFor([&] { return view->PageDisplaySize().height() > shown.height(); }, 5000));

    // "Seitenbreite": as wide as the area beside the vertical scroll bar.
    Form->resize(640, 600);
    QTest::mouseClick(Form->SeitenbreiteBtn, Qt::LeftButton);
    EXPECT_EQ(view->Zoom(), TPreviewZoom::PageWidth);
    EXPECT_TRUE(WaitFor([&] { return view->verticalScrollBar()->isVisible(); }, 5000));
    shown = view->PageDisplaySize();
    EXPECT_NEAR(shown.width(), view->viewport()->width() - 2 * margin, 1);
    EXPECT_TRUE(view->verticalScrollBar()->isVisible());
    EXPECT_FALSE(view->horizontalScrollBar()->isVisible());

    // "100 %": one picture pixel on one screen pixel.
    QTest::mouseClick(Form->OriginalBtn, Qt::LeftButton);
    EXPECT_EQ(view->Zoom(), TPreviewZoom::Actual);
    EXPECT_TRUE(WaitFor([&] { return view->PageDisplaySize() == natural.toSize(); }, 5000));
    EXPECT_EQ(view->PageDisplaySize(), natural.toSize());

    // Turning the page keeps the zoom.
    Key(Qt::Key_PageDown);
    EXPECT_EQ(view->Zoom(), TPreviewZoom::Actual);
    EXPECT_EQ(view->PageDisplaySize(), natural.toSize());
    EXPECT_TRUE(Form->OriginalBtn->isChecked());
}

TEST_F(PreviewFormTest, DruckenHandsOnExactlyTheSettingsShown)
{
    ShowAndWait(Current);
    // The window's settings change after the preview was made: "Drucken" prints what is shown.
    Current.LayoutCount = 3;
    QTest::mouseClick(Form->DruckBtn, Qt::LeftButton);
    ASSERT_EQ(Printed.size(), 1u);
    EXPECT_EQ(Printed[0].LayoutCount, 2);
    EXPECT_EQ(Printed[0].PrintFile, SampleSheet(2, Work.Path()).PrintFile);
    EXPECT_EQ(Printed[0].Printer, 0);
    EXPECT_EQ(Printed[0].Directory, Current.Directory);
    EXPECT_TRUE(Form->isVisible());
}

TEST_F(PreviewFormTest, F5RendersAgainWithTheWindowsCurrentSettings)
{
    ShowAndWait(SampleSheet(1, Work.Path()));
    ASSERT_EQ(Form->PageCount(), 7);
    Key(Qt::Key_PageDown);
    ASSERT_EQ(Form->PageIndex(), 1);
    const QString firstFolder = Form->FolderPath();

    // Three columns: six files on one page.
    Current = SampleSheet(3, Work.Path());
    Key(Qt::Key_F5);
    EXPECT_FALSE(QFileInfo::exists(firstFolder)) << "the old pages are removed";
    ASSERT_TRUE(WaitFor([this] { return !Form->IsRendering(); }));
    EXPECT_EQ(Form->PageCount(), 1);
    EXPECT_EQ(Form->PageIndex(), 0); // page 2 is no longer there
    EXPECT_EQ(Form->SeiteLabel->text(), QStringLiteral("Seite 1 von 1"));
    EXPECT_EQ(Form->ShownSettings().LayoutCount, 3);
    const QImage page = Form->PageView->Page();
    const std::vector<previewtest::TCell> cells = ColumnCells(3);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_GT(InkInCell(page, Form->Resolution(), cells[i]), 50) << "cell " << i;
    for (std::size_t i = 6; i < cells.size(); ++i)
        EXPECT_EQ(InkInCell(page, Form->Resolution(), cells[i]), 0) << "cell " << i;

    // Landscape: the page is shown the way it reads, its cells along the long side.
    Current.Landscape = true;
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitFor([this] { return !Form->IsRendering(); }));
    ASSERT_EQ(Form->PageCount(), 2); // six cells fill the page, an empty one follows
    const QImage turned = Form->PageView->Page();
    EXPECT_NEAR(turned.width(), 29.6 / 2.54 * Form->Resolution(), 2);
    EXPECT_NEAR(turned.height(), 21.0 / 2.54 * Form->Resolution(), 2);
    const std::vector<previewtest::TCell> wide = ColumnCells(3, true);
    ASSERT_EQ(wide.size(), 6u); // cells of 8.87 cm: two lines
    for (const previewtest::TCell& cell : wide)
        EXPECT_GT(InkInCell(turned, Form->Resolution(), cell), 50);
    widgettest::SaveDialogPicture(Form.get(), QStringLiteral("Vorschau-Querformat"));

    // Printing now prints the new layout.
    QTest::mouseClick(Form->DruckBtn, Qt::LeftButton);
    ASSERT_EQ(Printed.size(), 1u);
    EXPECT_EQ(Printed[0].LayoutCount, 3);
    EXPECT_TRUE(Printed[0].Landscape);
}

TEST_F(PreviewFormTest, EscapeClosesAndTheFolderGoesWithTheWindow)
{
    ShowAndWait(Current);
    const QString folder = Form->FolderPath();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(
        TPreviewPages::PageFileName(folder, TPreviewRenderer::PageBaseName(), 1)));

    Form->move(120, 90);
    Form->resize(600, 650);
    widgettest::ProcessEventsFor(20);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(Form->FolderPath().isEmpty());
    const TPreviewPlacement placement = Form->Placement();
    EXPECT_EQ(placement.Width, 600);
    EXPECT_EQ(placement.Height, 650);
    EXPECT_EQ(placement.Left, Form->geometry().x());
    EXPECT_EQ(placement.Top, Form->geometry().y());

    // Opened again, it comes back where it was.
    Form->ShowPreview(Current);
    EXPECT_EQ(Form->size(), QSize(600, 650));
    // Closed while it renders: the rendering stops and the folder goes.
    const QString second = Form->FolderPath();
    Form->close();
    EXPECT_FALSE(Form->IsRendering());
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST_F(PreviewFormTest, ARememberedPlaceIsUsedAndOneOffTheScreensIsMovedOntoIt)
{
    Form->SetPlacement({ 50, 40, 640, 700 });
    ShowAndWait(Current);
    EXPECT_EQ(Form->geometry(), QRect(50, 40, 640, 700));
    Form->close();

    TPreviewForm lost(nullptr, testutil::BuiltTools(), {}, {});
    lost.SetPlacement({ -5000, 9000, 500, 600 });
    lost.ShowPreview(JobSettings {});
    const QRect area = Form->screen()->availableGeometry();
    EXPECT_TRUE(area.intersects(lost.frameGeometry())) << "the window is on a screen";
    EXPECT_EQ(lost.size(), QSize(500, 600));
    lost.close();

    TPreviewForm fresh(nullptr, testutil::BuiltTools(), {}, {});
    fresh.ShowPreview(JobSettings {});
    EXPECT_TRUE(area.contains(fresh.geometry()));
    EXPECT_GT(fresh.height(), area.height() / 2);
    fresh.close();
}

TEST_F(PreviewFormTest, AFileWithAnErrorOfItsOwnShowsItsMarkedCell)
{
    // The broken file next to a good one: the good one is drawn, the broken one's cell framed
    // and marked.
    testutil::TTempDir eps;
    for (const char* name : { "good.eps", "error.eps" })
        ASSERT_TRUE(QFile::copy(QStringLiteral(MOSAIKOR_SOURCE_DIR "/tests/job/sheet/data/%1")
                                    .arg(QString::fromLatin1(name)),
            QString::fromStdString(eps.File(name))));
    JobSettings s = SampleSheet(2, Work.Path());
    s.Directory = eps.Path();
    s.Files = "error.eps;good.eps";
    ShowAndWait(s);
    ASSERT_EQ(Form->PageCount(), 1);
    const QImage page = Form->PageView->Page();
    const std::vector<previewtest::TCell> cells = ColumnCells(2);
    // The mark is a frame round the cell and a text in its middle.
    EXPECT_GT(InkInCell(page, Form->Resolution(), cells[0]), 20) << "the mark of error.eps";
    EXPECT_GT(InkInCell(page, Form->Resolution(), cells[1]), 20) << "good.eps";
    EXPECT_EQ(InkInCell(page, Form->Resolution(), cells[2]), 0);
    widgettest::SaveDialogPicture(Form.get(), QStringLiteral("Vorschau-Fehler"));
}

TEST_F(PreviewFormTest, FailuresAreShownAsTheJobShowsThem)
{
    widgettest::TModalCollector messages;
    // A file that cannot be read is passed over with the job's own message.
    testutil::TTempDir eps;
    ASSERT_TRUE(QFile::copy(QStringLiteral(MOSAIKOR_SOURCE_DIR "/samples/haus.eps"),
        QString::fromStdString(eps.File("haus.eps"))));
    testutil::WriteFileBytes(eps.File("kaputt.eps"), "kein PostScript\n");
    JobSettings s = SampleSheet(2, Work.Path());
    s.Directory = eps.Path();
    s.Files = "haus.eps;kaputt.eps";
    ShowAndWait(s);
    EXPECT_EQ(Form->PageCount(), 1);
    ASSERT_TRUE(WaitFor([&] { return !messages.Shown().empty(); }, 5000));
    EXPECT_EQ(messages.Texts().first(),
        QString::fromStdString("Fehler beim Lesen von " + eps.File("kaputt.eps")));

    // No room for a cell: the job refuses, and there is no page.
    s.Rand.Left = 30.0;
    ShowAndWait(s);
    EXPECT_EQ(Form->PageCount(), 0);
    EXPECT_EQ(Form->SeiteLabel->text(), QStringLiteral("Seite 0 von 0"));
    ASSERT_TRUE(WaitFor([&] { return messages.Shown().size() >= 2; }, 5000));
    EXPECT_TRUE(Form->StatusLabel->text().contains(QStringLiteral("unvollständig")));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(s.PrintFile)));
}

TEST_F(PreviewFormTest, GhostscriptMissingOrFailingIsShownInGerman)
{
    widgettest::TModalCollector messages;
    testutil::TTempDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(empty.Path()));
    Form->ShowPreview(Current);
    const bool ended = WaitFor([this] { return !Form->IsRendering(); });
    qputenv("PATH", path);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(WaitFor([&] { return !messages.Shown().empty(); }, 5000));
    EXPECT_TRUE(messages.Texts().first().contains(QStringLiteral("Paket „ghostscript“")))
        << messages.Texts().first().toStdString();
    EXPECT_TRUE(Form->StatusLabel->text().contains(QStringLiteral("unvollständig")));
    EXPECT_EQ(Form->PageCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Current.PrintFile)));

    // A Ghostscript that fails: its first error line is the message's reason.
    testutil::TTempDir fake;
    testutil::WriteFileBytes(fake.File("gs"),
        "#!/bin/sh\ncat >/dev/null\necho 'Error: /VMerror in --showpage--' >&2\nexit 1\n");
    QFile::setPermissions(QString::fromStdString(fake.File("gs")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QByteArray::fromStdString(fake.Path()) + ":" + path);
    Form->ShowPreview(Current);
    const bool failed = WaitFor([this] { return !Form->IsRendering(); });
    qputenv("PATH", path);
    ASSERT_TRUE(failed);
    ASSERT_TRUE(WaitFor([&] { return messages.Shown().size() >= 2; }, 5000));
    EXPECT_TRUE(messages.Texts().at(1).contains(QStringLiteral("Error: /VMerror in --showpage--")))
        << messages.Texts().at(1).toStdString();
    EXPECT_EQ(Form->PageCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Current.PrintFile)));
}

} // namespace
