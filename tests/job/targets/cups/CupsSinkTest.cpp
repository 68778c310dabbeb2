#include "job/targets/cups/CupsSink.h"

#include "job/targets/TargetFailure.h"
#include "job/targets/cups/PrintQueues.h"
#include "lib/Errors.h"

#include "PrivateCupsd.h"
#include "SilentScheduler.h"
#include "testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

using testing::AllOf;
using testing::Gt;
using testing::HasSubstr;
using testing::Property;
using testing::SizeIs;
using testing::StartsWith;
using testutil::TPrivateCupsd;
using testutil::TTempDir;
using namespace std::chrono_literals;

// A PostScript document of Size bytes with every byte value in its comments.
std::string Document(std::size_t Size)
{
    std::string text = "%!PS-Adobe\r\n";
    for (unsigned i = 0; text.size() < Size; ++i) {
        text += "% ";
        text.push_back(static_cast<char>(i % 256));
        text += "\r\n";
    }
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
    testutil::WriteFileBytes(dir.File("range"), "xx" + document);
    const int fd = ::open(dir.File("range").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    for (const bool duplex : { false, true }) {
        auto sink = OpenCupsSink(Target("zweite", duplex));
        EXPECT_EQ(sink->Name(), "zweite");
        // Small writes, a range from a file, and one write larger than the sink's buffer.
        for (std::size_t i = 0; i < 1000; ++i)
            sink->Write(document.data() + i, 1);
        sink->CopyRange(fd, 2 + 1000, 100 * 1024, dir.File("range"));
        sink->Write(document.data() + 1000 + 100 * 1024, document.size() - 1000 - 100 * 1024);
        sink->Finish();
    }
    ::close(fd);
    ASSERT_TRUE(Cupsd->WaitForJobs(before + 2)) << Cupsd->Log();
    const std::vector<int> jobs = Cupsd->Jobs();
    const testing::Matcher<const std::string&> twoSided = HasSubstr("sides=two-sided-long-edge");
    for (std::size_t i = 0; i < 2; ++i) {
        const int job = jobs[before + i];
        EXPECT_TRUE(Cupsd->JobData(job) == document) << "job " << job << " differs";
        EXPECT_EQ(Cupsd->JobTitle(job), "Mosaikor: /home/anna/EPS (alt)");
        EXPECT_THAT(Cupsd->JobOptions(job),
            i == 1 ? twoSided : testing::Matcher<const std::string&>(testing::Not(twoSided)));
    }
}

TEST_F(CupsSinkTest, TheDefaultDestinationGetsAJobWithoutAName)
{
    const std::size_t before = Cupsd->Jobs().size();
    auto sink = OpenCupsSink(Target(""));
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
    for (const TCase& c :
        { TCase { "gibtsnicht", "Die Warteschlange „gibtsnicht“ gibt es nicht: " },
            TCase { "gesperrt", "Der Druckdienst nimmt den Auftrag nicht an: " } }) {
        SCOPED_TRACE(c.Queue);
        // The scheduler's own words follow.
        EXPECT_THROW_THAT(OpenCupsSink(Target(c.Queue)), EFOpenError,
            Property(
                &EFOpenError::Detail, AllOf(StartsWith(c.Reason), SizeIs(Gt(c.Reason.size())))));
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
    // Nor does the aborted one come late.
    EXPECT_FALSE(testutil::WaitUntil([&]() { return Cupsd->Jobs().size() > before + 1; }, 300ms));
    ASSERT_EQ(Cupsd->Jobs().size(), before + 1);
    EXPECT_EQ(Cupsd->JobData(Cupsd->Jobs().back()), document.substr(0, 100));
}

TEST_F(CupsSinkTest, ASchedulerThatTakesNoDataHoldsTheJobOnlyUntilTheCancel)
{
    std::atomic<int> asked = 0;
    std::atomic<bool> cancel = false;
    TCupsTarget target = Target("zweite");
    target.CancelRequested = [&asked, &cancel]() {
        ++asked;
        return cancel.load();
    };
    auto sink = OpenCupsSink(target);
    Cupsd->Pause(true);
    asked = 0;
    // The user cancels once the job is held: the sink's wait for the scheduler has asked.
    std::thread canceller([&asked, &cancel]() {
        testutil::WaitUntil([&asked]() { return asked > 0; }, 10s);
        cancel = true;
    });
    const std::string block = Document(1024 * 1024);
    const auto writeAll = [&]() {
        for (int i = 0; i < 64; ++i)
            sink->Write(block.data(), block.size());
    };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(writeAll(), EJobCancelled);
    const auto waited = std::chrono::steady_clock::now() - start;
    canceller.join();
    Cupsd->Pause(false);
    EXPECT_LT(waited, std::chrono::seconds(5));
    sink->Abort();
}

TEST_F(CupsSinkTest, TheQueuesAreListedWithTheDefaultMarked)
{
    std::vector<TPrintQueue> queues;
    std::string error;
    ASSERT_TRUE(ListPrintQueues(queues, error)) << error;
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
    EXPECT_THROW_THAT(OpenCupsSink(Target("roh")), EFOpenError,
        Property("Detail", &EFOpenError::Detail,
            StartsWith("Der Druckdienst (CUPS) antwortet nicht: ")));
    std::vector<TPrintQueue> queues;
    std::string error;
    EXPECT_FALSE(ListPrintQueues(queues, error));
    EXPECT_THAT(error, StartsWith("Der Druckdienst (CUPS) antwortet nicht: "));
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
    writing.TimeoutMs = 1000;
    auto sink = OpenCupsSink(writing);
    cupsd.Pause(true);
    const std::string block = Document(1024 * 1024);
    const auto writeAll = [&]() {
        for (int i = 0; i < 256; ++i)
            sink->Write(block.data(), block.size());
        sink->Finish();
    };
    EXPECT_THROW_THAT(
        writeAll(), ETargetFailure, Property("Detail", &ETargetFailure::Detail, notAnswering));
    sink.reset();

    for (const std::string queue : { "roh", "", "gibtsnicht" }) {
        SCOPED_TRACE("„" + queue + "“");
        TCupsTarget target = Target(queue);
        target.TimeoutMs = 1000;
        EXPECT_THROW_THAT(OpenCupsSink(target), EFOpenError,
            Property("Detail", &EFOpenError::Detail, notAnswering));
    }
    std::vector<TPrintQueue> queues;
    std::string error;
    EXPECT_FALSE(ListPrintQueues(queues, error, 1000));
    EXPECT_EQ(error, notAnswering);

    // Going on again, it answers as before; on a busy machine it may take longer than the short
    // bound to catch up with what came while it stood, so the usual bound holds here.
    cupsd.Pause(false);
    EXPECT_TRUE(ListPrintQueues(queues, error, SchedulerTimeoutMs)) << error;
    EXPECT_EQ(queues.size(), 3u);
}

// The window asks for the queues beside its own work and gives the question up when the user
// closes the dialog: the listing stops waiting then, with no reason of its own to report, and
// not only when the scheduler's bound has passed.
TEST(CupsSchedulerTest, AListingGivenUpStopsWaitingWithoutAReason)
{
    testutil::TSilentScheduler scheduler;
    ASSERT_TRUE(scheduler.Listening());
    std::atomic<int> asked = 0;
    std::vector<TPrintQueue> queues { { "alt", "", false } };
    std::string error = "alt";
    EXPECT_FALSE(ListPrintQueues(queues, error, SchedulerTimeoutMs, [&asked] {
        // Given up once it has waited a little, so that the wait for the answer is what stops.
        return ++asked > 3;
    }));
    EXPECT_GT(asked.load(), 3);
    EXPECT_TRUE(queues.empty());
    EXPECT_EQ(error, "");
}

} // namespace
