/*
 * Runs OpenCupsSink and ListPrintQueues against a private cupsd and compares what the scheduler
 * received with what was written. Document supplies the bytes and Target the settings; a job then
 * goes through open, Write or CopyRange, and Finish or Abort. Fixture tests take the job count
 * first and address their own jobs relative to it, waiting with WaitForJobs before they read data
 * back. The CupsSchedulerTest cases start their own scheduler, because they stop it or let it
 * hang.
 */
#include "job/targets/CupsSink.h"

#include "job/targets/PrintQueues.h"
#include "job/targets/TargetFailure.h"
#include "lib/Errors.h"

#include "PrivateCupsd.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testutil::TPrivateCupsd;
using testutil::TTempDir;

// A PostScript document of Size bytes with every byte value in its comments.
std::string Document(std::size_t Size)
{
    std::string text = "%!PS-Adobe\r\n";
    // Each round adds 5 bytes after the 12-byte header, so the value 255 is reached only from 1290
    // bytes on; shorter documents hold just the first values.
    for (unsigned i = 0; text.size() < Size; ++i) {
        text += "% ";
        text.push_back(static_cast<char>(i % 256));
        text += "\r\n";
    }
    // The last round may overshoot: for 5000 bytes the loop ends at 5002, and the cut makes the
    // size exact.
    text.resize(Size);
    return text;
}

TCupsTarget Target(const std::string& Queue, bool Duplex = false)
{
    return { Queue, CupsJobName("/home/anna/EPS (alt)"), Duplex, {} };
}

using CupsSinkTest = testutil::TPrivateCupsdTest;

TEST_F(CupsSinkTest, AJobArrivesByteForByteWithItsNameAndTheDuplexWish)
{
    const std::size_t before = Cupsd->Jobs().size();
    const std::string document = Document(300 * 1024);
    TTempDir dir;
    // The two bytes in front shift the document within the file, so a CopyRange that ignored its
    // offset would deliver different data.
    testutil::WriteFileBytes(dir.File("range"), "xx" + document);
    const int fd = ::open(dir.File("range").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (const bool duplex : { false, true }) {
        auto sink = OpenCupsSink(Target("zweite", duplex));
        EXPECT_EQ(sink->Name(), "zweite");
        // Small writes, a range from a file, and one write larger than the sink's buffer.
        for (std::size_t i = 0; i < 1000; ++i)
            sink->Write(document.data() + i, 1);
        // File offset 1002 is document offset 1000, where the single-byte writes ended; 102400
        // bytes follow from here, and the last write brings the remaining 203800 of 307200.
        sink->CopyRange(fd, 2 + 1000, 100 * 1024, dir.File("range"));
        sink->Write(document.data() + 1000 + 100 * 1024, document.size() - 1000 - 100 * 1024);
        sink->Finish();
    }
    ::close(fd);
    ASSERT_TRUE(Cupsd->WaitForJobs(before + 2)) << Cupsd->Log();
    const std::vector<int> jobs = Cupsd->Jobs();
    for (std::size_t i = 0; i < 2; ++i) {
        // The simplex pass ran first, so index before is the job without duplex and before + 1 the
        // one with it.
        const int job = jobs[before + i];
        // Compared inside EXPECT_TRUE, which keeps 300 KiB of binary out of a failure message.
        EXPECT_TRUE(Cupsd->JobData(job) == document) << "job " << job << " differs";
        EXPECT_EQ(Cupsd->JobTitle(job), "Mosaikor: /home/anna/EPS (alt)");
        const bool twoSided =
            Cupsd->JobOptions(job).find("sides=two-sided-long-edge") != std::string::npos;
        EXPECT_EQ(twoSided, i == 1) << Cupsd->JobOptions(job);
    }
}

TEST_F(CupsSinkTest, TheDefaultDestinationGetsAJobWithoutAName)
{
    const std::size_t before = Cupsd->Jobs().size();
    auto sink = OpenCupsSink(Target(""));
    // An empty queue name is resolved when the sink opens, and Name reports the queue found, the
    // same one the listing test expects to be marked as default.
    EXPECT_EQ(sink->Name(), "roh");
    const std::string document = Document(5000);
    sink->Write(document.data(), document.size());
    sink->Finish();
    ASSERT_TRUE(Cupsd->WaitForJobs(before + 1)) << Cupsd->Log();
    EXPECT_EQ(Cupsd->JobData(Cupsd->Jobs().back()), document);
}

TEST_F(CupsSinkTest, QueuesThatCannotTakeTheJobFailTheOpenWithTheSchedulersReason)
{
    struct TCase
    {
        std::string Queue;
        std::string Reason;
    };
    // One queue is unknown; the other exists, as the listing test shows, but refuses jobs. The two
    // must give different reasons.
    for (const TCase& c :
        { TCase { "gibtsnicht", "Die Warteschlange „gibtsnicht“ gibt es nicht: " },
            TCase { "gesperrt", "Der Druckdienst nimmt den Auftrag nicht an: " } }) {
        try {
            OpenCupsSink(Target(c.Queue));
            ADD_FAILURE() << c.Queue << " opened";
        } catch (const EFOpenError& failure) {
            const std::string text = failure.Detail();
            EXPECT_TRUE(text.starts_with(c.Reason)) << text;
            // The scheduler's own words follow.
            EXPECT_GT(text.size(), c.Reason.size()) << text;
        }
    }
}

TEST_F(CupsSinkTest, AbortCancelsTheJobAndNothingIsPrinted)
{
    const std::size_t before = Cupsd->Jobs().size();
    auto sink = OpenCupsSink(Target("zweite"));
    const std::string document = Document(200 * 1024);
    sink->Write(document.data(), document.size());
    sink->Abort();
    sink.reset();
    // A job that followed it arrives, and it alone.
    auto next = OpenCupsSink(Target("zweite"));
    next->Write(document.data(), 100);
    next->Finish();
    ASSERT_TRUE(Cupsd->WaitForJobs(before + 1)) << Cupsd->Log();
    // Gives an aborted job that was printed after all time to turn up before the jobs are counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(Cupsd->Jobs().size(), before + 1);
    EXPECT_EQ(Cupsd->JobData(Cupsd->Jobs().back()), document.substr(0, 100));
}

TEST_F(CupsSinkTest, ASchedulerThatTakesNoDataHoldsTheJobOnlyUntilTheCancel)
{
    // Atomic because the canceller thread sets it while the sink's callback may be reading it.
    std::atomic<bool> cancel = false;
    TCupsTarget target = Target("zweite");
    target.CancelRequested = [&cancel]() { return cancel.load(); };
    auto sink = OpenCupsSink(target);
    // Paused only after the open, which itself needs the scheduler's answer.
    Cupsd->Pause(true);
    std::thread canceller([&cancel]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cancel = true;
    });
    const std::string block = Document(1024 * 1024);
    const auto start = std::chrono::steady_clock::now();
    bool cancelled = false;
    try {
        // Up to 64 MiB, so that the buffers on the way fill and a write has to wait; the limit
        // also ends the loop if nothing ever blocks.
        for (int i = 0; i < 64; ++i)
            sink->Write(block.data(), block.size());
    } catch (const EJobCancelled&) {
        cancelled = true;
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    canceller.join();
    // Resumed before Abort, so that the cancelled job is given up with a scheduler that answers
    // again.
    Cupsd->Pause(false);
    EXPECT_TRUE(cancelled);
    EXPECT_LT(waited, std::chrono::seconds(5));
    sink->Abort();
}

TEST_F(CupsSinkTest, TheQueuesAreListedWithTheDefaultMarked)
{
    std::vector<TPrintQueue> queues;
    std::string error;
    ASSERT_TRUE(ListPrintQueues(queues, error)) << error;
    // Fatal on a mismatch, since the lines below index the list.
    ASSERT_EQ(queues.size(), 3u);
    EXPECT_EQ(queues[0].Name, "gesperrt");
    EXPECT_EQ(queues[1].Name, "roh");
    EXPECT_EQ(queues[1].Description, "Mosaikor-Testwarteschlange");
    EXPECT_TRUE(queues[1].IsDefault);
    EXPECT_FALSE(queues[0].IsDefault);
    EXPECT_FALSE(queues[2].IsDefault);
}

TEST(CupsSchedulerTest, ASchedulerThatIsNotRunningFailsTheOpenAndTheList)
{
    TPrivateCupsd cupsd;
    if (!cupsd.Running())
        GTEST_SKIP() << cupsd.SkipReason();
    cupsd.Stop();
    try {
        OpenCupsSink(Target("roh"));
        ADD_FAILURE() << "opened without a scheduler";
    } catch (const EFOpenError& failure) {
        EXPECT_TRUE(
            std::string(failure.Detail()).starts_with("Der Druckdienst (CUPS) antwortet nicht: "))
            << failure.Detail();
    }
    std::vector<TPrintQueue> queues;
    std::string error;
    EXPECT_FALSE(ListPrintQueues(queues, error));
    EXPECT_TRUE(error.starts_with("Der Druckdienst (CUPS) antwortet nicht: ")) << error;
}

// A scheduler that has stopped (SIGSTOP) still takes connections but answers nothing: every
// wait for it ends at the bound, and the reason says that it does not answer, not that the
// queue is missing or that all went well.
TEST(CupsSchedulerTest, AStoppedSchedulerFailsTheOpenTheListAndTheWritesAtTheBound)
{
    TPrivateCupsd cupsd;
    if (!cupsd.Running())
        GTEST_SKIP() << cupsd.SkipReason();
    const std::string notAnswering =
        "Der Druckdienst (CUPS) antwortet nicht: keine Antwort nach 1 s";

    TCupsTarget writing = Target("zweite");
    // This bound of 1000 ms is what the expected text shows as "1 s".
    writing.TimeoutMs = 1000;
    auto sink = OpenCupsSink(writing);
    cupsd.Pause(true);
    try {
        const std::string block = Document(1024 * 1024);
        for (int i = 0; i < 256; ++i)
            sink->Write(block.data(), block.size());
        // Inside the try as well: a sink that had only buffered the data must still fail here.
        sink->Finish();
        ADD_FAILURE() << "a stopped scheduler took the whole document";
    } catch (const ETargetFailure& failure) {
        // The open succeeded, so the failure comes as ETargetFailure, while the opens below report
        // the same text as EFOpenError.
        EXPECT_EQ(failure.Detail(), notAnswering);
    }
    // Destroyed while the scheduler still hangs, so the destructor too must return without its
    // answer.
    sink.reset();

    // An existing queue, the default and a missing one must all give the same text, since without
    // an answer nothing is known about any of them.
    for (const std::string queue : { "roh", "", "gibtsnicht" }) {
        TCupsTarget target = Target(queue);
        target.TimeoutMs = 1000;
        try {
            OpenCupsSink(target);
            ADD_FAILURE() << "„" << queue << "“ opened";
        } catch (const EFOpenError& failure) {
            EXPECT_EQ(failure.Detail(), notAnswering) << "„" << queue << "“";
        }
    }
    std::vector<TPrintQueue> queues;
    std::string error;
    EXPECT_FALSE(ListPrintQueues(queues, error, 1000));
    EXPECT_EQ(error, notAnswering);

    // Going on again, it answers as before.
    cupsd.Pause(false);
    EXPECT_TRUE(ListPrintQueues(queues, error, 1000)) << error;
    // The vector was already passed to the failed call; exactly three entries show that nothing
    // was left over or added twice.
    EXPECT_EQ(queues.size(), 3u);
}

} // namespace
