#pragma once

// A print scheduler of the test's own: cupsd with its configuration, spool, cache, logs and
// socket in a temporary folder, listening on that socket only, and CUPS_SERVER pointing there
// while it runs. Its queues are raw queues whose backend writes each job into a folder:
//   "roh"      the default destination
//   "zweite"   a second queue
//   "gesperrt" a queue that does not accept jobs
// Each job N leaves job-N.data (the bytes as they arrived), job-N.title and job-N.options.

#include "testutil.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace testutil {

class TPrivateCupsd
{
public:
    // Starts the scheduler; Skipped() names what is missing when it cannot run here at all.
    TPrivateCupsd()
    {
        const QString cupsd = QStandardPaths::findExecutable("cupsd", { "/usr/sbin", "/sbin" });
        if (cupsd.isEmpty()) {
            FSkipReason = "cupsd fehlt (Paket cups-daemon)";
            return;
        }
        WriteConfiguration();
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.start(cupsd,
            { "-f", "-c", QString::fromStdString(FDir.File("cupsd.conf")), "-s",
                QString::fromStdString(FDir.File("cups-files.conf")) });
        if (!FProcess.waitForStarted(10000)) {
            FSkipReason = "cupsd startet nicht (Paket cups-daemon)";
            return;
        }
        bool answers = false;
        WaitUntil(
            [this, &answers]() {
                answers = Answers();
                return answers || FProcess.state() != QProcess::Running;
            },
            std::chrono::seconds(20));
        if (!answers) {
            FSkipReason = "cupsd startet nicht (Paket cups-daemon): " + Log();
            FProcess.kill();
            FProcess.waitForFinished(5000);
            return;
        }
        const char* old = std::getenv("CUPS_SERVER");
        FHadServer = old != nullptr;
        FOldServer = old ? old : "";
        ::setenv("CUPS_SERVER", Socket().c_str(), 1);
        FRunning = true;
    }

    ~TPrivateCupsd()
    {
        Stop();
        if (FSkipReason.empty())
            RestoreServer();
    }

    bool Running() const { return FRunning; }
    const std::string& SkipReason() const { return FSkipReason; }
    std::string Socket() const { return FDir.File("cups.sock"); }
    std::string JobFolder() const { return FDir.File("jobs"); }

    // Ends the scheduler; CUPS_SERVER keeps pointing at its socket, where nobody answers now.
    void Stop()
    {
        if (FProcess.state() != QProcess::NotRunning) {
            FProcess.terminate();
            if (!FProcess.waitForFinished(10000)) {
                FProcess.kill();
                FProcess.waitForFinished(5000);
            }
        }
        FRunning = false;
    }

    // Stops or lets go on the scheduler's work (a scheduler that takes no data).
    void Pause(bool Paused)
    {
        ::kill(static_cast<pid_t>(FProcess.processId()), Paused ? SIGSTOP : SIGCONT);
    }

    // Gives CUPS_SERVER back what it was before the scheduler started.
    void RestoreServer()
    {
        if (FHadServer)
            ::setenv("CUPS_SERVER", FOldServer.c_str(), 1);
        else
            ::unsetenv("CUPS_SERVER");
    }

    // The numbers of the jobs that have arrived complete, in order.
    std::vector<int> Jobs() const
    {
        std::vector<int> jobs;
        for (const auto& entry : std::filesystem::directory_iterator(JobFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("job-") && name.ends_with(".data"))
                jobs.push_back(std::atoi(name.c_str() + 4));
        }
        std::sort(jobs.begin(), jobs.end());
        return jobs;
    }

    // Waits until Count jobs have arrived (at most 30 s); false if they did not.
    bool WaitForJobs(std::size_t Count) const
    {
        return WaitUntil(
            [this, Count]() { return Jobs().size() >= Count; }, std::chrono::seconds(30));
    }

    std::string JobData(int Job) const { return Part(Job, "data"); }
    std::string JobTitle(int Job) const { return Trimmed(Part(Job, "title")); }
    std::string JobOptions(int Job) const { return Trimmed(Part(Job, "options")); }

    std::string Log() const { return ReadFileBytes(FDir.File("log/error_log")); }

private:
    std::string Part(int Job, const std::string& Kind) const
    {
        return ReadFileBytes(JobFolder() + "/job-" + std::to_string(Job) + "." + Kind);
    }

    static std::string Trimmed(std::string Text)
    {
        while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r'))
            Text.pop_back();
        return Text;
    }

    bool Answers() const
    {
        const std::string path = Socket();
        if (!std::filesystem::exists(path))
            return false;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return ok;
    }

    void WriteConfiguration()
    {
        const std::string root = FDir.Path();
        for (const char* sub : { "bin", "bin/backend", "bin/filter", "bin/daemon", "bin/notifier",
                 "spool", "spool/tmp", "cache", "state", "log", "jobs" })
            std::filesystem::create_directories(root + "/" + sub);
        // cupsd runs its helpers and backends from ServerBin: the system's own, and ours.
        for (const char* sub : { "backend", "filter", "daemon", "notifier" }) {
            const std::filesystem::path system = std::string("/usr/lib/cups/") + sub;
            std::error_code ignored;
            if (!std::filesystem::is_directory(system, ignored))
                continue;
            for (const auto& entry : std::filesystem::directory_iterator(system, ignored))
                std::filesystem::create_symlink(entry.path(),
                    root + "/bin/" + sub + "/" + entry.path().filename().string(), ignored);
        }
        // Mode 0700: a root cupsd runs such a backend as root, so it may write into our
        // folder; the data comes on standard input, or as a file when cupsd gives one.
        const std::string backend = root + "/bin/backend/mosaikortest";
        WriteFileBytes(backend,
            "#!/bin/sh\n"
            "if [ $# -eq 0 ]; then echo 'direct mosaikortest \"Unknown\" \"Mosaikor test\"'; "
            "exit 0; fi\n"
            "dir=${DEVICE_URI#mosaikortest:}\n"
            "cat ${6:--} > \"$dir/job-$1.tmp\" || exit 1\n"
            "printf '%s\\n' \"$3\" > \"$dir/job-$1.title\"\n"
            "printf '%s\\n' \"$5\" > \"$dir/job-$1.options\"\n"
            "mv \"$dir/job-$1.tmp\" \"$dir/job-$1.data\"\n");
        ::chmod(backend.c_str(), 0700);

        WriteFileBytes(FDir.File("cupsd.conf"),
            "Listen " + Socket()
                + "\n"
                  "LogLevel warn\n"
                  "Browsing Off\n"
                  "WebInterface No\n"
                  "DefaultAuthType None\n"
                  "<Policy default>\n"
                  "  <Limit All>\n"
                  "    Order deny,allow\n"
                  "  </Limit>\n"
                  "</Policy>\n");
        std::string files = "ServerRoot " + root + "\nServerBin " + root
            + "/bin\nDataDir /usr/share/cups\nRequestRoot " + root + "/spool\nTempDir " + root
            + "/spool/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nAccessLog "
            + root + "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root
            + "/log/page_log\nSandboxing Relaxed\n";
        if (::geteuid() != 0) {
            // Not root: cupsd and everything it runs stay the user who runs the test.
            const passwd* user = ::getpwuid(::geteuid());
            const group* userGroup = ::getgrgid(::getegid());
            if (user && userGroup)
                files += "User " + std::string(user->pw_name) + "\nGroup "
                    + std::string(userGroup->gr_name) + "\n";
        }
        WriteFileBytes(FDir.File("cups-files.conf"), files);

        const std::string device = "DeviceURI mosaikortest:" + JobFolder() + "\n";
        WriteFileBytes(FDir.File("printers.conf"),
            "<DefaultPrinter roh>\nInfo Mosaikor-Testwarteschlange\nState Idle\nAccepting Yes\n"
            "Shared No\n"
                + device
                + "</DefaultPrinter>\n"
                  "<Printer zweite>\nInfo Zweite Warteschlange\nState Idle\nAccepting Yes\n"
                  "Shared No\n"
                + device
                + "</Printer>\n"
                  "<Printer gesperrt>\nInfo Nimmt nichts an\nState Idle\nAccepting No\n"
                  "Shared No\n"
                + device + "</Printer>\n");
        ::chmod(FDir.File("printers.conf").c_str(), 0600);
    }

    TTempDir FDir;
    QProcess FProcess;
    std::string FSkipReason;
    bool FRunning = false;
    bool FHadServer = false;
    std::string FOldServer;
};

// A test suite that shares one private scheduler among its tests; a test skips, naming the
// package, where the scheduler cannot run at all.
class TPrivateCupsdTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { Cupsd = new TPrivateCupsd(); }
    static void TearDownTestSuite()
    {
        delete Cupsd;
        Cupsd = nullptr;
    }
    void SetUp() override
    {
        if (!Cupsd->Running())
            GTEST_SKIP() << Cupsd->SkipReason();
    }

    static inline TPrivateCupsd* Cupsd = nullptr;
};

} // namespace testutil
