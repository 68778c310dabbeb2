// The descriptor limit as our process has it, lowered and raised again here.
#include "platform/OpenFileLimit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace {

// Sets the soft limit for one test and puts the old one back afterwards.
class TSoftLimit
{
public:
    explicit TSoftLimit(rlim_t Soft)
    {
        FSet = ::getrlimit(RLIMIT_NOFILE, &FOld) == 0;
        rlimit lowered = FOld;
        lowered.rlim_cur = Soft;
        FSet = FSet && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~TSoftLimit()
    {
        if (FSet)
            ::setrlimit(RLIMIT_NOFILE, &FOld);
    }
    bool IsSet() const { return FSet; }

private:
    rlimit FOld {};
    bool FSet = false;
};

TEST(OpenFileLimitTest, TheSoftLimitIsTheOne)
{
    rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur == RLIM_INFINITY)
        EXPECT_FALSE(OpenFileLimit().has_value());
    else
        EXPECT_EQ(OpenFileLimit(), static_cast<long>(limit.rlim_cur));

    const TSoftLimit lowered(300);
    ASSERT_TRUE(lowered.IsSet());
    EXPECT_EQ(OpenFileLimit(), 300L);
}

} // namespace
