// The page store of the preview over a folder into which real pages arrive one by one, and the
// private folder the pages live in.
#include "PreviewSheet.h"
#include "widgets/WidgetTestHelper.h"

#include "job/sheet/RunJob.h"
#include "ui/preview/PreviewFolder.h"
#include "ui/preview/PreviewPages.h"

#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <thread>

namespace {

using previewtest::WaitFor;

// Real pages: the samples in rows of one cell, one a page.
class PreviewPagesTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Source = new QTemporaryDir;
        Pages = new QStringList(previewtest::RenderSheetPages(
            { "--directory", previewtest::SampleFolder(), "--rows", "1", "*.eps" }, Source->path(),
            QStringLiteral("quelle"), 40));
    }
    static void TearDownTestSuite()
    {
        delete Pages;
        delete Source;
    }

    // Copies source page N (from 1) into the watched folder as page N, all at once.
    void Arrive(int N) { ASSERT_TRUE(QFile::copy(Pages->at(N - 1), PageFile(N))); }
    QString PageFile(int N) const
    {
        return TPreviewPages::PageFileName(Folder.path(), QStringLiteral("seite"), N);
    }

    static inline QTemporaryDir* Source = nullptr;
    static inline QStringList* Pages = nullptr;
    QTemporaryDir Folder;
};

TEST_F(PreviewPagesTest, CountsEachPageOnceItsFileIsWhole)
{
    // The sixth file fills the last cell of its page, so a seventh, empty page follows.
    ASSERT_EQ(Pages->size(), 7);
    TPreviewPages pages(Folder.path(), QStringLiteral("seite"));
    QSignalSpy added(&pages, &TPreviewPages::PagesAdded);
    QSignalSpy completed(&pages, &TPreviewPages::Completed);
    pages.Watch(5);
    EXPECT_EQ(pages.Count(), 0);

    Arrive(1);
    ASSERT_TRUE(WaitFor([&] { return pages.Count() == 1; }, 5000));
    EXPECT_FALSE(pages.Page(0).isNull());

    // Page 2 is being written: its first half is there, the rest comes later.
    QFile source(Pages->at(1));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    QFile half(PageFile(2));
    ASSERT_TRUE(half.open(QIODevice::WriteOnly));
    half.write(bytes.left(bytes.size() / 2));
    half.flush();
    widgettest::ProcessEventsFor(100);
    EXPECT_EQ(pages.Count(), 1);
    EXPECT_FALSE(TPreviewPages::IsCompletePng(PageFile(2)));
    half.write(bytes.mid(bytes.size() / 2));
    half.close();
    EXPECT_TRUE(TPreviewPages::IsCompletePng(PageFile(2)));
    Arrive(3);
    ASSERT_TRUE(WaitFor([&] { return pages.Count() == 3; }, 5000));
    EXPECT_FALSE(pages.IsComplete());
    EXPECT_TRUE(completed.isEmpty());

    // The rendering ends with one more page.
    Arrive(4);
    pages.RenderingEnded();
    EXPECT_EQ(pages.Count(), 4);
    EXPECT_TRUE(pages.IsComplete());
    ASSERT_EQ(completed.size(), 1);
    EXPECT_EQ(completed.first().first().toInt(), 4);
    ASSERT_FALSE(added.isEmpty());
    EXPECT_EQ(added.last().first().toInt(), 4);
    // Counts only ever grew.
    for (int i = 1; i < added.size(); ++i)
        EXPECT_GT(added.at(i).first().toInt(), added.at(i - 1).first().toInt());
}

TEST_F(PreviewPagesTest, HoldsOnlyThePagesNearTheOneShown)
{
    for (int n = 1; n <= 6; ++n)
        Arrive(n);
    TPreviewPages pages(Folder.path(), QStringLiteral("seite"));
    pages.SetDevicePixelRatio(2.0);
    pages.RenderingEnded();
    ASSERT_EQ(pages.Count(), 6);

    const QImage first = pages.Page(0);
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.devicePixelRatio(), 2.0);
    // 40 dpi: an A4 page of 21.0 x 29.6 cm.
    EXPECT_NEAR(first.width(), 21.0 / 2.54 * 40, 2);
    EXPECT_NEAR(first.height(), 29.6 / 2.54 * 40, 2);
    EXPECT_EQ(pages.HeldPages(), 1);
    pages.PreloadNeighbours();
    EXPECT_EQ(pages.HeldPages(), 2); // the first page and the second

    pages.Page(3);
    EXPECT_EQ(pages.HeldPages(), 1);
    pages.PreloadNeighbours();
    EXPECT_EQ(pages.HeldPages(), 3); // pages 3, 4 and 5
    pages.Page(5);
    pages.PreloadNeighbours();
    EXPECT_EQ(pages.HeldPages(), 2);

    EXPECT_TRUE(pages.Page(6).isNull());
    EXPECT_TRUE(pages.Page(-1).isNull());
    // Different pages hold different pictures.
    EXPECT_NE(pages.Page(0), pages.Page(1));
}

TEST_F(PreviewPagesTest, APageThatCannotBeReadIsCountedAndGivesNoPicture)
{
    Arrive(1);
    QFile broken(PageFile(2));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("\x89PNG\r\n\x1a\n not a whole picture");
    broken.close();
    Arrive(3);
    TPreviewPages pages(Folder.path(), QStringLiteral("seite"));
    pages.Watch(5);
    // Page 3 is ready though page 2 is not: the processes make their pages at once.
    EXPECT_EQ(pages.Count(), 3);
    EXPECT_TRUE(pages.IsReady(0));
    EXPECT_FALSE(pages.IsReady(1));
    EXPECT_TRUE(pages.IsReady(2));
    EXPECT_TRUE(pages.Page(1).isNull());
    pages.RenderingEnded();
    EXPECT_EQ(pages.Count(), 3);
    EXPECT_FALSE(pages.Page(0).isNull());
    EXPECT_TRUE(pages.Page(1).isNull());
    EXPECT_FALSE(pages.Page(2).isNull());
}

// The job's PNG pages smooth the edges of lines unless told not to, as the preview does for
// speed; either way the page shows the same line.
TEST(PngPagesTest, LinesAreSmoothedUnlessTheJobSaysOtherwise)
{
    SKIP_WITHOUT_GHOSTSCRIPT();
    testutil::TTempDir dir;
    testutil::WriteFileBytes(dir.File("linie.eps"),
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
        "4 setlinewidth 10 10 moveto 90 60 lineto stroke\n");
    const auto greysInCell = [&](bool Smooth) {
        JobSettings s;
        s.Directory = dir.Path();
        s.Files = "linie.eps";
        s.Layout = 1;
        s.LayoutCount = 1;
        s.PrintFile = dir.File("seite.png");
        s.Resolution = 40;
        s.PngSmoothGraphics = Smooth;
        testutil::TRecordingFeedback feedback;
        EXPECT_FALSE(RunJob(s, feedback, testutil::BuiltTools()).Failed);
        const QImage page(QString::fromStdString(dir.File("seite-1.png")));
        EXPECT_FALSE(page.isNull());
        // The upper half of the page holds the line and no caption.
        int greys = 0;
        int black = 0;
        for (int y = 0; y < page.height() / 2; ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const int grey = qGray(page.pixel(x, y));
                greys += grey > 10 && grey < 245;
                black += grey <= 10;
            }
        }
        EXPECT_GT(black, 100) << "the line is drawn";
        return greys;
    };
    EXPECT_GT(greysInCell(true), 20);
    EXPECT_EQ(greysInCell(false), 0);
}

// Set in a child run of this program: what the child does before it ends.
constexpr const char* ChildVariable = "MOSAIKOR_PREVIEW_FOLDER_CHILD";

// Runs this test program's test Name again in a child with ChildVariable=Mode; the child
// prints the path of the folder it made on its first line.
QProcess* StartChild(const char* Name, const char* Mode)
{
    auto* child = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildVariable), QString::fromLatin1(Mode));
    child->setProcessEnvironment(environment);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    child->start(QString::fromStdString(self),
        { QStringLiteral("--gtest_filter=PreviewFolderTest.%1").arg(QString::fromLatin1(Name)) });
    return child;
}

// The folder the child printed (GoogleTest prints its own lines before it).
QString FolderOfChild(QProcess& Child)
{
    for (;;) {
        if (!WaitFor(
                [&] { return Child.canReadLine() || Child.state() == QProcess::NotRunning; }, 20000)
            || !Child.canReadLine())
            return QString();
        const QString line = QString::fromLocal8Bit(Child.readLine()).trimmed();
        if (QFileInfo(line).fileName().startsWith(PreviewFolderPrefix()))
            return line;
    }
}

// What the child does: makes a folder with a page in it, prints its path and ends as Mode says.
bool RunAsChild()
{
    const char* mode = std::getenv(ChildVariable);
    if (mode == nullptr)
        return false;
    auto* folder = new TPreviewFolder; // never freed: the program's end must remove it
    QFile page(folder->Path() + QStringLiteral("/seite-1.png"));
    page.open(QIODevice::WriteOnly);
    page.write("page");
    page.close();
    std::cout << folder->Path().toStdString() << std::endl;
    if (std::string(mode) == "exit")
        std::exit(0);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1)); // until it is killed
}

TEST(PreviewFolderTest, IsPrivateAndGoesWithItsObject)
{
    QString path;
    {
        TPreviewFolder folder;
        ASSERT_TRUE(folder.IsValid()) << folder.ErrorString().toStdString();
        path = folder.Path();
        const QFileInfo info(path);
        EXPECT_TRUE(info.isDir());
        EXPECT_TRUE(info.fileName().startsWith(PreviewFolderPrefix()));
        EXPECT_EQ(info.permissions()
                & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                    | QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
        QFile page(path + QStringLiteral("/seite-1.png"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("x");
        page.close();
        QDir(path).mkdir(QStringLiteral("inner"));
        folder.Remove();
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_TRUE(folder.Path().isEmpty());
    }
    TPreviewFolder other;
    const QString otherPath = other.Path();
    {
        TPreviewFolder third;
        EXPECT_NE(third.Path(), otherPath);
    }
    EXPECT_TRUE(QFileInfo::exists(otherPath));
}

TEST(PreviewFolderTest, GoesWhenTheProgramEnds)
{
    if (RunAsChild())
        return;
    std::unique_ptr<QProcess> child(StartChild("GoesWhenTheProgramEnds", "exit"));
    const QString path = FolderOfChild(*child);
    ASSERT_FALSE(path.isEmpty());
    // The child may have ended already; waitForFinished is false then.
    ASSERT_TRUE(child->state() == QProcess::NotRunning || child->waitForFinished(20000));
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child->exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
}

TEST(PreviewFolderTest, OneLeftByAKilledProgramGoesWithTheNextPreview)
{
    if (RunAsChild())
        return;
    std::unique_ptr<QProcess> child(
        StartChild("OneLeftByAKilledProgramGoesWithTheNextPreview", "kill"));
    const QString path = FolderOfChild(*child);
    ASSERT_FALSE(path.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path));
    // A folder of a program that still runs stays.
    {
        TPreviewFolder next;
        EXPECT_TRUE(QFileInfo::exists(path));
    }
    child->kill();
    ASSERT_TRUE(child->waitForFinished(20000));
    EXPECT_TRUE(QFileInfo::exists(path)); // nobody cleaned up after the killed program
    TPreviewFolder next;
    EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(next.Path()));
}

} // namespace
