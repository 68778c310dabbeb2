/*
 * Checks the steps of starting a child process one at a time: the search along PATH, the
 * environment, the start itself and whether the starting thread still lives. A path from
 * FindProgram goes into StartChild, which fills a TStartedChild whose pid and output the test then
 * waits on and reads directly. PATH, the other variables and the working directory belong to the
 * whole process, so these tests cannot share it on parallel threads. A child has to be reaped in
 * its own test, as another one expects the process to have none.
 */
#include "platform/ChildStart.h"

#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets PATH for one test and puts the old one back.
class TSearchPath
{
public:
    explicit TSearchPath(const std::string& Path)
    {
        if (const char* old = std::getenv("PATH"))
            FOld = old;
        ::setenv("PATH", Path.c_str(), 1);
    }
    ~TSearchPath() { ::setenv("PATH", FOld.c_str(), 1); }

private:
    std::string FOld;
};

// chmod sets the mode after creation, so the umask cannot change it. A failed ASSERT leaves only
// this function; the calling test goes on, marked as failed.
void WriteProgram(const std::string& Path, const std::string& Text, mode_t Mode)
{
    testutil::WriteFileBytes(Path, Text);
    ASSERT_EQ(::chmod(Path.c_str(), Mode), 0);
}

TEST(ChildStartTest, AProgramIsFoundAsAShellFindsIt)
{
    testutil::TTempDir dir;
    ASSERT_EQ(::mkdir(dir.File("a").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("b").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.File("b/ordner").c_str(), 0755), 0);
    WriteProgram(dir.File("a/nur-lesbar"), "#!/bin/sh\n", 0644);
    WriteProgram(dir.File("b/nur-lesbar"), "#!/bin/sh\n", 0755);
    WriteProgram(dir.File("b/werkzeug"), "#!/bin/sh\n", 0755);
    WriteProgram(dir.File("a/gesperrt"), "#!/bin/sh\n", 0644);
    // Folder a comes first, so for nur-lesbar the search meets the 0644 file before the 0755 one
    // in b.
    const TSearchPath path(dir.File("a") + ":" + dir.File("b"));
    const struct
    {
        std::string Program;
        std::string Found;
        int Error;
    } cases[] = {
        { "werkzeug", dir.File("b/werkzeug"), 0 },
        // One that may not be run is passed over for the next folder's.
        { "nur-lesbar", dir.File("b/nur-lesbar"), 0 },
        // A folder is no program.
        { "ordner", "", ENOENT },
        { "fehlt", "", ENOENT },
        // A name with a slash is taken as it stands, and tells a file that cannot be run from
        // one that is not there.
        { dir.File("b/werkzeug"), dir.File("b/werkzeug"), 0 },
        { dir.File("a/gesperrt"), "", EACCES },
        { dir.File("a/fehlt"), "", ENOENT },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Program);
        int error = 0;
        EXPECT_EQ(FindProgram(c.Program, error), c.Found);
        EXPECT_EQ(error, c.Error);
    }
}

TEST(ChildStartTest, AnEmptyFolderInThePathIsTheCurrentOne)
{
    const TSearchPath path(":/nowhere");
    int error = 0;
    testutil::TTempDir dir;
    WriteProgram(dir.File("hier"), "#!/bin/sh\n", 0755);
    char* before = ::getcwd(nullptr, 0);
    ASSERT_NE(before, nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    // EXPECT and not ASSERT: a wrong result must not skip the chdir back.
    EXPECT_EQ(FindProgram("hier", error), "./hier");
    ASSERT_EQ(::chdir(before), 0);
    std::free(before);
}

TEST(ChildStartTest, ThePrivateFolderReplacesTheTemporaryFolderVariables)
{
    ::setenv("TMPDIR", "/alt", 1);
    ::setenv("MOSAIKOR_ANDERES", "bleibt", 1);
    // Both lists are taken while the two variables are set; an empty folder leaves TMPDIR as it
    // is.
    const std::vector<std::string> kept = ChildEnvironment("");
    const std::vector<std::string> changed = ChildEnvironment("/privat");
    ::unsetenv("TMPDIR");
    ::unsetenv("MOSAIKOR_ANDERES");
    const auto count = [](const std::vector<std::string>& Entries, const std::string& Entry) {
        return std::count(Entries.begin(), Entries.end(), Entry);
    };
    EXPECT_EQ(count(kept, "TMPDIR=/alt"), 1);
    EXPECT_EQ(count(kept, "MOSAIKOR_ANDERES=bleibt"), 1);
    EXPECT_EQ(count(changed, "TMPDIR=/alt"), 0);
    EXPECT_EQ(count(changed, "MOSAIKOR_ANDERES=bleibt"), 1);
    for (const char* name : { "TMPDIR=/privat", "TEMP=/privat", "TMP=/privat" })
        EXPECT_EQ(count(changed, name), 1) << name;
    // Three entries come in and the one TMPDIR=/alt goes: 20 entries would become 22.
    EXPECT_EQ(changed.size(), kept.size() + 3 - 1);
}

// A file that is runnable but no program: the exec fails in the child, the start says why and
// leaves nothing running (and no child to reap).
TEST(ChildStartTest, AFailedExecIsTheStartsFailure)
{
    testutil::TTempDir dir;
    // These bytes are neither a #! line nor a binary format the kernel knows, so exec refuses them
    // although the mode allows running.
    WriteProgram(dir.File("kein-programm"), std::string(64, '\x01'), 0755);
    TStartedChild child;
    int error = 0;
    EXPECT_FALSE(StartChild(dir.File("kein-programm"), "kein-programm", {}, "", {}, child, error));
    EXPECT_EQ(error, ENOEXEC);
    EXPECT_EQ(child.Pid, -1);
    EXPECT_FALSE(child.Input.IsOpen());
    int status = 0;
    // With WNOHANG, waitpid gives 0 for a child still running and a pid for one that has ended
    // unreaped. Only -1 with ECHILD proves that there is no child at all.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST(ChildStartTest, AStartedChildRunsWithItsArgumentsAndIsOurs)
{
    TStartedChild child;
    int error = 0;
    int found = 0;
    const std::string sh = FindProgram("sh", found);
    ASSERT_FALSE(sh.empty());
    // After the command of -c, sh takes the next arguments as $0 and $1, so the child prints "null
    // eins".
    ASSERT_TRUE(StartChild(
        sh, "sh", { "-c", "echo \"$0 $1\"; exit 4", "null", "eins" }, "", {}, child, error))
        << error;
    EXPECT_GT(child.Pid, 0);
    EXPECT_TRUE(child.PidHandle.IsOpen());
    EXPECT_GT(child.InputCapacity, 0);
    EXPECT_FALSE(child.Starter.Ended());
    std::string output;
    char block[64];
    // read gives 0 once the last write end is closed, here when the child ends. Reading to the end
    // before waitpid keeps a child with much output from blocking on a full pipe while we wait for
    // it.
    for (;;) {
        const ssize_t got = ::read(child.Output.Get(), block, sizeof block);
        if (got <= 0)
            break;
        output.append(block, static_cast<std::size_t>(got));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child.Pid, &status, 0), child.Pid);
    EXPECT_EQ(output, "null eins\n");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 4);
}

TEST(ChildStartTest, TheStartingThreadIsSeenToEnd)
{
    TStartingThread other;
    // Current has to be called on the thread it is to describe. The join makes the assignment
    // visible here and guarantees that the thread has ended before Ended is asked.
    std::thread starter([&other] { other = TStartingThread::Current(); });
    starter.join();
    EXPECT_TRUE(other.Ended());
    EXPECT_FALSE(TStartingThread::Current().Ended());
    EXPECT_TRUE(TStartingThread().Ended()); // no thread at all
}

} // namespace
