// The one buffering of the sinks: which blocks a target gets for a run of writes, and that a
// failed send gives up what it held instead of sending it twice.
#include "job/targets/SinkBuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What the target got: one text a send.
struct TTarget
{
    std::vector<std::string> Sends;
    // The callable keeps a pointer to this target, so the target must outlive the buffer that
    // sends to it. Each send is copied into a string of its own, which keeps the block boundaries
    // visible.
    TSinkBuffer::TSend Send()
    {
        return [this](const char* Data, std::size_t Size) { Sends.emplace_back(Data, Size); };
    }
};

TEST(SinkBufferTest, SendsBlocksAsTheWritesComeAndWhatIsLeftOnFlush)
{
    struct TCase
    {
        const char* What;
        std::size_t Capacity;
        std::vector<std::string> Writes;
        std::vector<std::string> Sends; // Flush included
    };
    // With capacity 4, "abc" then "de" makes 5 bytes, so "abc" goes out alone instead of being
    // topped up to "abcd". For "a", "bcdef", "g" the held "a" goes first to keep the order, the 5
    // bytes follow as one send, and "g" waits for Flush.
    const TCase cases[] = {
        { "short writes are gathered", 8, { "ab", "cd", "e" }, { "abcde" } },
        { "a buffer filled exactly waits for the next byte", 4, { "ab", "cd" }, { "abcd" } },
        { "the next byte sends the full buffer", 4, { "abcd", "e" }, { "abcd", "e" } },
        { "a write that does not fit sends what is held first", 4, { "abc", "de" },
            { "abc", "de" } },
        { "a write of a whole buffer goes on as it stands", 4, { "a", "bcdef", "g" },
            { "a", "bcdef", "g" } },
        { "a large first write is not split", 4, { "abcdefghij" }, { "abcdefghij" } },
        { "empty writes send nothing", 4, { "", "ab", "" }, { "ab" } },
        { "nothing written, nothing sent", 4, {}, {} },
        { "a capacity of 0 holds one byte", 0, { "a", "b" }, { "a", "b" } },
    };
    for (const TCase& test : cases) {
        TTarget target;
        TSinkBuffer buffer(test.Capacity, target.Send());
        for (const std::string& write : test.Writes)
            buffer.Write(write.data(), write.size());
        buffer.Flush();
        EXPECT_EQ(target.Sends, test.Sends) << test.What;
    }
}

TEST(SinkBufferTest, AFailedSendGivesUpWhatWasHeld)
{
    bool fail = true;
    std::vector<std::string> sends;
    // The flag is captured by reference, so the same buffer can meet a refusing target first and a
    // working one later.
    TSinkBuffer buffer(4, [&](const char* Data, std::size_t Size) {
        if (fail)
            throw std::runtime_error("refused");
        sends.emplace_back(Data, Size);
    });
    // Three bytes fit into four, so nothing is sent yet and the refusal surfaces in Flush.
    buffer.Write("abc", 3);
    EXPECT_THROW(buffer.Flush(), std::runtime_error);
    fail = false;
    buffer.Write("de", 2);
    buffer.Flush();
    // Had "abc" survived the failure, it would arrive here ahead of "de".
    EXPECT_EQ(sends, (std::vector<std::string> { "de" }));

    buffer.Write("xy", 2);
    // Discard drops "xy" without a send, so the Flush after it adds nothing to the one earlier
    // entry.
    buffer.Discard();
    buffer.Flush();
    EXPECT_EQ(sends.size(), 1u);
    EXPECT_EQ(buffer.Capacity(), 4u);
}

} // namespace
