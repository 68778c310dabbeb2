// Images that must be held whole to be decoded (an interlaced PNG, any image to be reduced) are
// bounded: a header of a few bytes can ask for gigabytes of samples, and such a file is refused
// before anything is decoded, while the same size streamed row by row is not.
#include "job/pieces/images/PngDecoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using testing::HasSubstr;
using testing::Not;

std::uint32_t Crc32(const std::string& Bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : Bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

std::string BigEndian(std::uint32_t Value)
{
    return { static_cast<char>(Value >> 24), static_cast<char>(Value >> 16),
        static_cast<char>(Value >> 8), static_cast<char>(Value) };
}

std::string Chunk(const std::string& Type, const std::string& Data)
{
    return BigEndian(static_cast<std::uint32_t>(Data.size())) + Type + Data
        + BigEndian(Crc32(Type + Data));
}

// An RGB PNG of Side x Side pixels whose image data is a few bytes that do not decode.
std::string HugePng(std::uint32_t Side, bool Interlaced)
{
    const std::string header = BigEndian(Side) + BigEndian(Side)
        + std::string("\x08\x02\x00\x00", 4) + std::string(1, Interlaced ? '\x01' : '\x00');
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header)
        + Chunk("IDAT", std::string("\x78\x9c\x01\x02\x03", 5)) + Chunk("IEND", "");
}

const char* const TooLarge = "Das Bild ist zu groß, um es ganz im Speicher zu halten.";

TEST(ImageSizeLimitTest, AHugeImageThatMustBeHeldWholeIsRefusedBeforeDecoding)
{
    // 20,000 x 20,000 RGB: 1.2 GB of samples from a file of under 100 bytes.
    std::string failure;
    TImageDescription streamed;
    EXPECT_FALSE(DecodePngDeflated(HugePng(20000, true), streamed, failure));
    EXPECT_THAT(failure, HasSubstr(TooLarge)) << "interlaced: held whole for its passes";

    failure.clear();
    TDecodedImage whole;
    EXPECT_FALSE(DecodePng(HugePng(20000, false), whole, failure));
    EXPECT_THAT(failure, HasSubstr(TooLarge)) << "kept whole for a reduction";
    EXPECT_TRUE(whole.Samples.empty());

    // Streamed row by row, the same size is no problem of memory: it fails only on its data.
    failure.clear();
    EXPECT_FALSE(DecodePngDeflated(HugePng(20000, false), streamed, failure));
    EXPECT_THAT(failure, Not(HasSubstr(TooLarge)));
    EXPECT_THAT(failure, HasSubstr("Die PNG-Daten lassen sich nicht lesen"));

    // Below the bound an interlaced image is decoded as before; here too only its data fails.
    failure.clear();
    EXPECT_FALSE(DecodePngDeflated(HugePng(2000, true), streamed, failure));
    EXPECT_THAT(failure, Not(HasSubstr(TooLarge)));
}

} // namespace
