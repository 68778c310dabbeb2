#include "job/pieces/WorkAhead.h"
#include "job/pieces/PieceSource.h"

#include "job/sheet/RunJob.h"
#include "testutil.h"

#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using testutil::TTempDir;

namespace {

// A picture of Width by Height pixels; PNGs with alpha must be decoded, the JPEGs and opaque
// PNGs go in as they are.
void Picture(const std::string& Path, int Width, int Height, const char* Format, bool Alpha)
{
    QImage image(Width, Height, Alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(qRgba(Width % 256, 40, Height % 256, Alpha ? 128 : 255));
    QImageWriter writer(QString::fromStdString(Path), Format);
    ASSERT_TRUE(writer.write(image)) << Path;
}

bool KeepWaiting() { return true; }

TEST(WorkAheadTest, OnlyTheImagesThatMustBeDecodedComeAheadInTheirOrder)
{
    TTempDir dir;
    Picture(dir.File("a.png"), 31, 17, "PNG", true);
    Picture(dir.File("b.jpg"), 20, 10, "JPG", false);
    testutil::WriteFileBytes(dir.File("c.eps"), "%!PS-Adobe-3.0 EPSF-3.0\n");
    Picture(dir.File("d.png"), 13, 29, "PNG", true);
    Picture(dir.File("e.png"), 7, 5, "PNG", false);
    Picture(dir.File("f.png"), 11, 3, "PNG", true);
    const std::vector<std::string> names { "a.png", "b.jpg", "c.eps", "fehlt.png", "d.png", "e.png",
        "f.png" };
    std::vector<TWorkAhead::TPlanned> planned;
    for (const std::string& name : names)
        planned.push_back({ dir.File(name), TAheadLane::Image });

    // Two workers for seven paths; the fourth from the end is never asked for.
    TWorkAhead ahead(
        {}, [](TAheadTask& Task) { WorkOnPieceAhead(Task, 0); }, 2);
    ahead.Plan(planned);
    const std::vector<int> widths { 31, 0, 0, 0, 13, 0, 11 };
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i == 5)
            continue;
        const std::optional<TWorkedAhead> worked =
            ahead.Take(dir.File(names[i]), TAheadLane::Image, TContentKind::Unknown, KeepWaiting);
        ASSERT_TRUE(worked) << names[i];
        EXPECT_FALSE(worked->Cancelled);
        if (widths[i] == 0) {
            EXPECT_FALSE(worked->Image) << names[i];
            continue;
        }
        ASSERT_TRUE(worked->Image) << names[i];
        const TPreparedImage& prepared = *worked->Image;
        EXPECT_EQ(prepared.Image.Width, widths[i]) << names[i];
        ASSERT_EQ(prepared.Image.Streams.size(), 1u);
        EXPECT_TRUE(prepared.Image.Streams[0].Segments[0].IsText());
        EXPECT_TRUE(prepared.Status.SameFile(*FileStatus(dir.File(names[i]))));
    }
    // An image never planned is the writer's to read: nothing waits for it.
    EXPECT_FALSE(
        ahead.Take(dir.File("g.png"), TAheadLane::Image, TContentKind::Unknown, KeepWaiting));
}

// How far the workers go before the writer takes anything: decoded images one per worker,
// everything else (images that go in as they are, pieces) four paths per worker.
TEST(WorkAheadTest, WhatWaitsAheadIsBounded)
{
    struct TCase
    {
        const char* Name;
        const char* Ending;
        TAheadLane Lane;
        bool Alpha; // a PNG with alpha must be decoded
        std::size_t Worked;
    };
    const TCase cases[] = {
        { "decoded images", ".png", TAheadLane::Image, true, 2 },
        { "images as they are", ".png", TAheadLane::Image, false, 8 },
        // EPS files by the name of drawings: looked at, nothing to render.
        { "drawings", ".pdf", TAheadLane::Drawing, false, 8 },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        std::vector<TWorkAhead::TPlanned> planned;
        for (int i = 0; i < 20; ++i) {
            const std::string path = dir.File("p" + std::to_string(10 + i) + c.Ending);
            if (c.Lane == TAheadLane::Image)
                Picture(path, 9 + i, 7, "PNG", c.Alpha);
            else
                testutil::WriteFileBytes(path, "%!PS-Adobe-3.0 EPSF-3.0\n");
            planned.push_back({ path, c.Lane });
        }
        std::atomic<std::size_t> worked { 0 };
        TWorkAhead ahead(
            {},
            [&](TAheadTask& Task) {
                WorkOnPieceAhead(Task, 0);
                ++worked;
            },
            2);
        ahead.Plan(planned);
        ASSERT_TRUE(
            testutil::WaitUntil([&]() { return worked >= c.Worked; }, std::chrono::seconds(20)));
        // Time for a worker that would go too far to do so.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(worked, c.Worked);
        // Each result taken lets the workers go one path further.
        ASSERT_TRUE(ahead.Take(planned[0].Path, c.Lane, TContentKind::Unknown, KeepWaiting));
        ASSERT_TRUE(testutil::WaitUntil(
            [&]() { return worked >= c.Worked + 1; }, std::chrono::seconds(20)));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(worked, c.Worked + 1);
        // Every path still comes, in the order of the plan.
        for (std::size_t i = 1; i < planned.size(); ++i) {
            const std::optional<TWorkedAhead> result =
                ahead.Take(planned[i].Path, c.Lane, TContentKind::Unknown, KeepWaiting);
            ASSERT_TRUE(result) << i;
            EXPECT_EQ(result->Image.has_value(), c.Alpha) << i;
        }
        EXPECT_EQ(worked, planned.size());
    }
}

// A writer that stops waiting gets a cancelled result at once.
TEST(WorkAheadTest, AWriterThatStopsWaitingIsToldSo)
{
    TTempDir dir;
    const std::string path = dir.File("a.png");
    Picture(path, 5, 5, "PNG", true);
    std::atomic<bool> release { false };
    TWorkAhead ahead(
        {},
        [&](TAheadTask& Task) {
            while (!release && !Task.Stop())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            WorkOnPieceAhead(Task, 0);
        },
        1);
    ahead.Plan({ { path, TAheadLane::Image } });
    int slices = 0;
    const std::optional<TWorkedAhead> result =
        ahead.Take(path, TAheadLane::Image, TContentKind::Unknown, [&]() { return ++slices < 3; });
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->Cancelled);
    EXPECT_EQ(slices, 3);
    release = true;
}

// The sheet places decoded and verbatim images in the order of the file box.
TEST(WorkAheadTest, SheetKeepsTheOrderOfTheNames)
{
    TTempDir dir;
    JobSettings settings;
    settings.Directory = dir.Path();
    settings.PrintFile = "sheet.ps";
    std::vector<int> widths;
    for (int i = 0; i < 12; ++i) {
        const int width = 40 + i;
        widths.push_back(width);
        const std::string name = "p" + std::to_string(10 + i) + (i % 3 == 1 ? ".jpg" : ".png");
        Picture(dir.File(name), width, 30, i % 3 == 1 ? "JPG" : "PNG", i % 3 != 1);
    }
    settings.Files = "p*";
    testutil::TRecordingFeedback feedback;
    const TJobResult result = RunJob(settings, feedback, testutil::BuiltTools());
    EXPECT_EQ(result.Placed, 12u);
    const std::string document = testutil::ReadFileBytes(dir.File("sheet.ps"));
    std::size_t at = 0;
    for (const int width : widths) {
        at = document.find("/Width " + std::to_string(width) + " ", at);
        EXPECT_NE(at, std::string::npos) << width;
    }
    EXPECT_TRUE(testutil::CheckWithGhostscript(dir.File("sheet.ps")).Ok);
}

// The threads of this process, as the kernel counts them.
std::size_t ThreadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
        std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A feedback that notes the most threads the process had while the job placed its files.
class TThreadCountingFeedback : public testutil::TRecordingFeedback
{
public:
    std::size_t Most = 0;
    void ShowProgress(const std::string& FullPath) override
    {
        Most = std::max(Most, ThreadCount());
        TRecordingFeedback::ShowProgress(FullPath);
    }
};

// The pool starts with the first image or drawing: a sheet of EPS files alone runs on the
// job's own thread, one of images on workers beside it.
TEST(WorkAheadTest, OnlyImagesAndDrawingsStartWorkers)
{
    struct TCase
    {
        const char* Name;
        bool Images;
    };
    for (const TCase c : { TCase { "EPS files", false }, TCase { "images", true } }) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        for (int i = 0; i < 6; ++i) {
            const std::string name = "p" + std::to_string(i);
            if (c.Images)
                Picture(dir.File(name + ".png"), 20 + i, 9, "PNG", true);
            else
                testutil::WriteFileBytes(dir.File(name + ".eps"),
                    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n0 0 10 10 rectfill\n");
        }
        JobSettings settings;
        settings.Directory = dir.Path();
        settings.PrintFile = "sheet.ps";
        settings.Files = "p*";
        TThreadCountingFeedback feedback;
        const std::size_t before = ThreadCount();
        const TJobResult result = RunJob(settings, feedback, testutil::BuiltTools());
        EXPECT_EQ(result.Placed, 6u);
        if (c.Images)
            EXPECT_GT(feedback.Most, before);
        else
            EXPECT_EQ(feedback.Most, before);
    }
}

} // namespace
