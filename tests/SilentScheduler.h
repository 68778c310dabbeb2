#pragma once

// A print scheduler that takes every connection and never answers, as a hung or stopped one
// does: a listening unix socket in a temporary folder that nobody accepts from, with
// CUPS_SERVER pointing at it while the object lives.

#include "testutil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace testutil {

class TSilentScheduler
{
public:
    TSilentScheduler()
    {
        const std::string path = FDir.File("cups.sock");
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), sizeof(address.sun_path)) << path;
        path.copy(address.sun_path, sizeof(address.sun_path) - 1);
        FSocket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        FListening = FSocket >= 0
            && ::bind(FSocket, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
            && ::listen(FSocket, 64) == 0;
        EXPECT_TRUE(FListening) << path;
        const char* old = std::getenv("CUPS_SERVER");
        FHadServer = old != nullptr;
        FOldServer = old ? old : "";
        ::setenv("CUPS_SERVER", path.c_str(), 1);
    }

    ~TSilentScheduler()
    {
        if (FHadServer)
            ::setenv("CUPS_SERVER", FOldServer.c_str(), 1);
        else
            ::unsetenv("CUPS_SERVER");
        if (FSocket >= 0)
            ::close(FSocket);
    }

    TSilentScheduler(const TSilentScheduler&) = delete;
    TSilentScheduler& operator=(const TSilentScheduler&) = delete;

    bool Listening() const { return FListening; }

private:
    TTempDir FDir;
    int FSocket = -1;
    bool FListening = false;
    bool FHadServer = false;
    std::string FOldServer;
};

} // namespace testutil
