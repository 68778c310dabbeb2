#include "platform/PathProbe.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testutil::TTempDir;

// The answers a probe gave, with a wait for them.
struct TAnswers
{
    std::mutex Lock;
    std::condition_variable Came;
    std::vector<std::pair<std::string, bool>> Got;

    void Add(const std::string& Path, bool IsDirectory)
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Got.emplace_back(Path, IsDirectory);
        Came.notify_all();
    }
    std::vector<std::pair<std::string, bool>> WaitFor(std::size_t Count)
    {
        std::unique_lock<std::mutex> guard(Lock);
        Came.wait(guard, [&] { return Got.size() >= Count; });
        return Got;
    }
};

// A file system that answers only when the test lets it.
struct TGate
{
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false;
    std::vector<std::string> Asked;

    bool Ask(const std::string& Path)
    {
        std::unique_lock<std::mutex> guard(Lock);
        Asked.push_back(Path);
        Changed.notify_all();
        Changed.wait(guard, [&] { return Open; });
        return true;
    }
    void WaitAsked(std::size_t Count)
    {
        std::unique_lock<std::mutex> guard(Lock);
        Changed.wait(guard, [&] { return Asked.size() >= Count; });
    }
    void Release()
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Open = true;
        Changed.notify_all();
    }
};

TEST(PathProbeTest, AnswersOnItsOwnThread)
{
    TTempDir dir;
    testutil::WriteFileBytes(dir.File("datei"), "x");
    TAnswers answers;
    const std::thread::id asker = std::this_thread::get_id();
    std::thread::id answerer = asker;
    TPathProbe probe([&](const std::string& Path, bool IsDirectory) {
        answerer = std::this_thread::get_id();
        answers.Add(Path, IsDirectory);
    });
    probe.Ask(dir.Path());
    EXPECT_EQ(answers.WaitFor(1).back(), std::make_pair(dir.Path(), true));
    probe.Ask(dir.File("datei"));
    EXPECT_EQ(answers.WaitFor(2).back(), std::make_pair(dir.File("datei"), false));
    probe.Ask(dir.File("fehlt"));
    EXPECT_EQ(answers.WaitFor(3).back(), std::make_pair(dir.File("fehlt"), false));
    EXPECT_NE(answerer, asker);
}

// While one question hangs, newer ones replace each other: the one asked next is the latest.
TEST(PathProbeTest, ANewerQuestionReplacesOneNotYetTakenUp)
{
    const auto gate = std::make_shared<TGate>();
    TAnswers answers;
    TPathProbe probe(
        [&](const std::string& Path, bool IsDirectory) { answers.Add(Path, IsDirectory); },
        [gate](const std::string& Path) { return gate->Ask(Path); });
    probe.Ask("/a");
    gate->WaitAsked(1);
    probe.Ask("/b");
    probe.Ask("/c");
    gate->Release();
    const auto got = answers.WaitFor(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, "/a");
    EXPECT_EQ(got[1].first, "/c");
    EXPECT_EQ(gate->Asked, (std::vector<std::string> { "/a", "/c" }));
}

// A question that never answers holds up neither Ask nor the end of the probe, and its late
// answer reaches nobody.
TEST(PathProbeTest, AHangingQuestionHoldsNothingUp)
{
    const auto gate = std::make_shared<TGate>();
    auto answers = std::make_shared<TAnswers>();
    {
        TPathProbe probe([answers](const std::string& Path,
                             bool IsDirectory) { answers->Add(Path, IsDirectory); },
            [gate](const std::string& Path) { return gate->Ask(Path); });
        probe.Ask("/haengt");
        gate->WaitAsked(1);
        probe.Ask("/weiter");
    }
    gate->Release();
    // The probe was gone before the system answered: that answer goes nowhere.
    const std::lock_guard<std::mutex> guard(answers->Lock);
    EXPECT_TRUE(answers->Got.empty());
}

} // namespace
