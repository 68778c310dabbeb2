// The limits of a child that reads outside input, seen from inside the child.
#include "platform/ChildLimits.h"
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string RunShell(const TChildLimits& Limits, const std::string& Script)
{
    TChildProcess child;
    child.SetLimits(Limits);
    std::string output;
    EXPECT_TRUE(child.Start("sh", { "-c", Script },
        [&output](const char* Data, std::size_t Size) {
            output.append(Data, Size);
            return true;
        },
        {}));
    EXPECT_EQ(child.Finish(), TChildProcess::TWaitResult::Done);
    return output;
}

TEST(ChildLimitsTest, MemoryAndFileSizeAreLimitedInTheChild)
{
    TChildLimits limits;
    limits.AddressSpace = std::uint64_t { 512 } << 20;
    limits.FileSize = std::uint64_t { 1 } << 20;
    // ulimit counts in KiB (address space) and in blocks of 512 bytes (file size).
    EXPECT_EQ(RunShell(limits, "ulimit -v; ulimit -f; ulimit -c"), "524288\n2048\n0\n");
    // Our own process keeps its limits.
    EXPECT_EQ(RunShell({}, "ulimit -f"), "unlimited\n");
}

TEST(ChildLimitsTest, AFileBeyondTheLimitFailsInsteadOfEndingTheChild)
{
    TChildLimits limits;
    limits.FileSize = 4096;
    char folder[] = "/tmp/mosaikor-limits-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/gross";
    const std::string said = RunShell(limits,
        "head -c 10000 /dev/zero > " + file + " 2>/dev/null; echo $?; wc -c < " + file + "; rm -rf "
            + folder);
    EXPECT_EQ(said.substr(0, 2), "1\n") << said;
    EXPECT_NE(said.find("4096"), std::string::npos) << said;
}

TEST(ChildLimitsTest, NoNetworkLeavesOnlyALoopback)
{
    TChildLimits limits;
    limits.NoNetwork = true;
    // The interfaces of the process's own network namespace (sysfs would show the mounter's).
    const std::string list = "tail -n +3 /proc/self/net/dev | cut -d: -f1 | tr -d ' '";
    const std::string interfaces = RunShell(limits, list);
    const std::string ours = RunShell({}, list);
    if (interfaces == ours && ours != "lo\n")
        GTEST_SKIP() << "the kernel gives no network namespace here";
    EXPECT_EQ(interfaces, "lo\n");
    // Nothing but that loopback, and it is down: no route leads anywhere.
    EXPECT_EQ(RunShell(limits, "tail -n +2 /proc/self/net/route | wc -l"), "0\n");
}

} // namespace
