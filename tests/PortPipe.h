#pragma once

// A named pipe that stands in for a printer's device behind a port: made at a path in the
// test's own folder, with its reading end open, so that a job may open it for writing (a pipe
// that nobody reads is refused). What arrived is read once the writer has closed its end; a
// document larger than the pipe holds needs a reader that reads while the job writes.

#include "platform/PlatformFile.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace testutil {

class TPortPipe
{
public:
    explicit TPortPipe(const std::string& Path)
    {
        EXPECT_EQ(::mkfifo(Path.c_str(), 0600), 0) << Path;
        EXPECT_TRUE(FReader.OpenForReading(Path)) << FReader.ErrorString();
    }

    // Everything written, once every writer has closed the pipe.
    std::string Arrived()
    {
        std::string arrived;
        std::string block(1 << 16, '\0');
        while (const std::size_t got = FReader.Read(block.data(), block.size()).value_or(0))
            arrived.append(block, 0, got);
        return arrived;
    }

private:
    TPlatformFile FReader;
};

} // namespace testutil
