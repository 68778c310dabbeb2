#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

TEST(ChildProcessTest, WhatGoesInComesOutAndTheExitStatusIsKept)
{
    std::string output;
    TChildProcess child;
    ASSERT_TRUE(child.Start("sh", { "-c", "cat; echo fertig >&2; exit 7" },
        [&output](const char* Data, std::size_t Size) {
            output.append(Data, Size);
            return true;
        },
        {}))
        << child.ErrorString();
    // More than any pipe holds, so that both sides have to wait for each other.
    std::string input;
    for (int i = 0; input.size() < 3 * 1024 * 1024; ++i)
        input += "Zeile " + std::to_string(i) + "\n";
    ASSERT_EQ(child.Write(input.data(), input.size()), TChildProcess::TWaitResult::Done)
        << child.ErrorString();
    ASSERT_EQ(child.Finish(), TChildProcess::TWaitResult::Done) << child.ErrorString();
    EXPECT_EQ(output, input);
    EXPECT_EQ(child.ExitStatus(), 7);
    EXPECT_EQ(child.ErrorOutput(), "fertig\n");
}

TEST(ChildProcessTest, AChildThatStopsReadingFailsTheWriteWithoutKillingUs)
{
    TChildProcess child;
    ASSERT_TRUE(child.Start("sh", { "-c", "echo kaputt >&2; exit 3" }, {}, {}));
    const std::string block(1024 * 1024, 'x');
    TChildProcess::TWaitResult result = TChildProcess::TWaitResult::Done;
    for (int i = 0; i < 8 && result == TChildProcess::TWaitResult::Done; ++i)
        result = child.Write(block.data(), block.size());
    EXPECT_EQ(result, TChildProcess::TWaitResult::Failed);
    EXPECT_EQ(child.Finish(), TChildProcess::TWaitResult::Done);
    EXPECT_EQ(child.ExitStatus(), 3);
    EXPECT_EQ(child.ErrorOutput(), "kaputt\n");
}

TEST(ChildProcessTest, AWaitForAChildThatTakesNothingEndsSoonAfterTheCancel)
{
    TChildProcess child;
    const auto start = std::chrono::steady_clock::now();
    const auto cancelAt = start + std::chrono::milliseconds(300);
    ASSERT_TRUE(child.Start("sleep", { "30" }, {},
        [cancelAt]() { return std::chrono::steady_clock::now() >= cancelAt; }));
    const std::string block(8 * 1024 * 1024, 'x');
    EXPECT_EQ(child.Write(block.data(), block.size()), TChildProcess::TWaitResult::Cancelled);
    child.Kill();
    EXPECT_FALSE(child.Running());
    // Far below the child's own 30 s: the wait did not outlast the cancel by much.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(ChildProcessTest, AProgramThatIsNotInstalledIsToldApart)
{
    TChildProcess child;
    EXPECT_FALSE(child.Start("mosaikor-no-such-program", {}, {}, {}));
    EXPECT_TRUE(child.ProgramMissing());
    EXPECT_FALSE(child.ErrorString().empty());
}

TEST(ChildProcessTest, AFailingOutputHandlerEndsTheWait)
{
    TChildProcess child;
    ASSERT_TRUE(child.Start("sh", { "-c", "echo a; cat >/dev/null" },
        [](const char*, std::size_t) { return false; }, {}));
    EXPECT_EQ(child.Finish(), TChildProcess::TWaitResult::Failed);
    child.Kill();
}

} // namespace
