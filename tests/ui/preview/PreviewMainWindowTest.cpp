// The preview as the main window opens it: its button, "Drucken" from the preview against
// "Drucken" in the window, F5 after a change in the window, its place in the settings file.
#include "PreviewSheet.h"
#include "widgets/WidgetTestHelper.h"

#include "ui/main/MosaikorMain.h"
#include "ui/main/ProgramForms.h"
#include "ui/preview/PreviewForm.h"
#include "ui/preview/PreviewPages.h"

#include "testutil.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using previewtest::ColumnCells;
using previewtest::InkInCell;
using previewtest::WaitFor;

class PreviewMainWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_GHOSTSCRIPT();
        ASSERT_TRUE(FConfig.isValid());
        FOldConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
        const QDir samples(QString::fromStdString(previewtest::SampleFolder()));
        for (const QString& name : samples.entryList({ QStringLiteral("*.eps") }, QDir::Files))
            ASSERT_TRUE(QFile::copy(samples.filePath(name), FEps.filePath(name)));
        CreateProgramForms();
    }

    void TearDown() override
    {
        Form.reset();
        DestroyProgramForms();
        qputenv("XDG_CONFIG_HOME", FOldConfigHome);
    }

    QString IniPath() const
    {
        return FConfig.path() + QLatin1Char('/') + QCoreApplication::applicationName()
            + QStringLiteral(".ini");
    }
    QString Output() const { return FEps.filePath(QStringLiteral("bogen.ps")); }

    // The window as the program makes it, with the samples in two columns to the file
    // bogen.ps beside them.
    THauptForm* Start()
    {
        Form = std::make_unique<THauptForm>(testutil::BuiltTools());
        Form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->VerzEdit->setEditText(FEps.path() + QLatin1Char('/'));
        Form->FileEdit->setEditText(QStringLiteral("*.eps"));
        Form->ThumbsEdit->setValue(2);
        Form->LayoutCB->setCurrentIndex(1);
        Form->PrinterRGClick(2);
        Form->PrtFileEdit->setText(QStringLiteral("bogen.ps"));
        return Form.get();
    }

    // Clicks the preview button and waits for every page.
    TPreviewForm* OpenPreview()
    {
        QTest::mouseClick(Form->VorschauBtn, Qt::LeftButton);
        TPreviewForm* preview = Form->Preview();
        EXPECT_NE(preview, nullptr);
        if (preview) {
            EXPECT_TRUE(WaitFor([preview] { return !preview->IsRendering(); }));
        }
        return preview;
    }

    bool WaitForJob()
    {
        return WaitFor([this] { return !Form->JobRunning(); }, 30000);
    }

    std::unique_ptr<THauptForm> Form;
    QTemporaryDir FEps;

private:
    QTemporaryDir FConfig;
    QByteArray FOldConfigHome;
};

TEST_F(PreviewMainWindowTest, DruckenInThePreviewWritesWhatDruckenInTheWindowWrites)
{
    THauptForm* f = Start();
    f->KopEdit->setValue(2);
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitForJob());
    const std::string window = testutil::ReadFileBytes(Output().toStdString());
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(QFile::remove(Output()));

    TPreviewForm* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // Two copies of two pages.
    EXPECT_EQ(preview->PageCount(), 4);
    EXPECT_EQ(preview->SeiteLabel->text(), QStringLiteral("Seite 1 von 4"));
    EXPECT_FALSE(QFile::exists(Output())) << "the preview wrote to the target";

    // The window's settings change; "Drucken" in the preview prints what it shows.
    f->ThumbsEdit->setValue(4);
    QTest::mouseClick(preview->DruckBtn, Qt::LeftButton);
    // The preview says that it prints, and then how it went.
    EXPECT_EQ(preview->StatusLabel->text(), QStringLiteral("Der Kontaktbogen wird gedruckt …"));
    ASSERT_TRUE(WaitForJob());
    const std::string fromPreview = testutil::ReadFileBytes(Output().toStdString());
    EXPECT_TRUE(fromPreview == window) << "the preview's print differs from the window's";
    EXPECT_EQ(f->StatusText(1), QStringLiteral("12 Dateien verarbeitet"));
    EXPECT_EQ(preview->StatusLabel->text(), QStringLiteral("Gedruckt: 12 Dateien verarbeitet"));

    // A job of the window's own "Drucken" leaves the preview's line alone.
    preview->StatusLabel->clear();
    QTest::mouseClick(f->DruckBtn, Qt::LeftButton);
    ASSERT_TRUE(WaitForJob());
    EXPECT_TRUE(preview->StatusLabel->text().isEmpty());
}

TEST_F(PreviewMainWindowTest, F5ShowsTheLayoutTheWindowHasNow)
{
    THauptForm* f = Start();
    TPreviewForm* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->PageCount(), 2);

    f->ThumbsEdit->setValue(3);
    QTest::keyClick(preview->PageView->viewport(), Qt::Key_F5);
    ASSERT_TRUE(WaitFor([preview] { return !preview->IsRendering(); }));
    ASSERT_EQ(preview->PageCount(), 1);
    const QImage page = preview->PageView->Page();
    const std::vector<previewtest::TCell> cells = ColumnCells(3);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i < 6)
            EXPECT_GT(InkInCell(page, preview->Resolution(), cells[i]), 50) << "cell " << i;
        else
            EXPECT_EQ(InkInCell(page, preview->Resolution(), cells[i]), 0) << "cell " << i;
    }

    // The button again while it is open: the same window, rendered anew.
    f->ThumbsEdit->setValue(2);
    QTest::mouseClick(f->VorschauBtn, Qt::LeftButton);
    EXPECT_EQ(f->Preview(), preview);
    ASSERT_TRUE(WaitFor([preview] { return !preview->IsRendering(); }));
    EXPECT_EQ(preview->PageCount(), 2);
}

TEST_F(PreviewMainWindowTest, ThePreviewsPlaceComesBackAfterARestart)
{
    Start();
    TPreviewForm* preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    preview->setGeometry(70, 60, 610, 720);
    preview->close();
    Form->close(); // writes the settings file
    Form.reset();
    const std::string ini = testutil::ReadFileBytes(IniPath().toStdString());
    EXPECT_NE(ini.find("[Preview]\nLeft=70\nTop=60\nWidth=610\nHeight=720\n"), std::string::npos)
        << ini;

    Start();
    preview = OpenPreview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->geometry(), QRect(70, 60, 610, 720));
    const QString folder = preview->FolderPath();
    EXPECT_TRUE(QFileInfo(folder).isDir());

    // Closing the main window closes the preview, and its pages go.
    Form->close();
    EXPECT_FALSE(preview->isVisible());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
