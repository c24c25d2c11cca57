// PNG and JPEG decoding into RGBA, with pictures written by the codecs' own encoders.
#include <gtest/gtest.h>

#include <png.h>

#include "platform/codec/image_decoder.h"
#include "platform/codec/jpeg_codec.h"
#include "platform/codec/png_codec.h"
#include "test_support.h"

namespace lumen {
namespace {

// Computes the CRC-32 that PNG puts after each chunk, bit by bit without a table: the register
// starts as all ones and is inverted at the end.
uint32_t Crc32(const uint8_t* data, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is mixed in only for a set bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

TEST(PngCodec, RoundTripKeepsEveryPixelAndAlpha) {
    Image picture = test::MakePicture(5, 3);
    auto png = PngCodec::Encode(picture);
    ASSERT_TRUE(png) << png.error();
    // Decoding through ImageDecoder instead of PngCodec makes the test cover the choice of the
    // format from the bytes as well.
    auto decoded = ImageDecoder::Decode(*png);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 5);
    EXPECT_EQ(decoded->height, 3);
    EXPECT_EQ(decoded->pixels, picture.pixels);
}

TEST(PngCodec, GreyPictureComesOutAsOpaqueRgba) {
    // A one-channel PNG written with libpng directly.
    const uint8_t grey[4] = {0, 85, 170, 255};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 2;
    png.height = 2;
    png.format = PNG_FORMAT_GRAY;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size needed; the second call writes into a
    // buffer of that size.
    ASSERT_TRUE(png_image_write_to_memory(&png, nullptr, &size, 0, grey, 0, nullptr));
    std::vector<uint8_t> bytes(size);
    ASSERT_TRUE(png_image_write_to_memory(&png, bytes.data(), &size, 0, grey, 0, nullptr));
    // The second call set size to the bytes it really wrote, so anything beyond them is cut off.
    bytes.resize(size);

    auto decoded = PngCodec::Decode(bytes);
    ASSERT_TRUE(decoded) << decoded.error();
    ASSERT_EQ(decoded->pixels.size(), 16u);
    for (int i = 0; i < 4; ++i) {
        // Sample i must fill bytes i*4 to i*4+2: for i = 1 the grey 85 is expected at 4, 5 and 6,
        // and the opaque alpha at 7.
        EXPECT_EQ(decoded->pixels[i * 4 + 0], grey[i]);
        EXPECT_EQ(decoded->pixels[i * 4 + 1], grey[i]);
        EXPECT_EQ(decoded->pixels[i * 4 + 2], grey[i]);
        EXPECT_EQ(decoded->pixels[i * 4 + 3], 255);
    }
}

TEST(PngCodec, RefusesHugeDimensionsWithoutAllocating) {
    auto png = PngCodec::Encode(test::MakePicture(1, 1));
    ASSERT_TRUE(png);
    std::vector<uint8_t> bytes = *png;
    // IHDR data starts at byte 16 (8 signature + 4 length + 4 type); its CRC follows 13 bytes.
    auto put32 = [&](size_t at, uint32_t v) {
        // PNG numbers are big-endian: 100000 is 0x000186A0 and is stored as 00 01 86 A0.
        bytes[at] = uint8_t(v >> 24);
        bytes[at + 1] = uint8_t(v >> 16);
        bytes[at + 2] = uint8_t(v >> 8);
        bytes[at + 3] = uint8_t(v);
    };
    put32(16, 100000);
    put32(20, 100000);
    // The CRC covers the chunk type and data but not the length, hence 4 + 13 = 17 bytes from byte
    // 12. Without a matching CRC the picture could be refused for its checksum and the size would
    // never be put to the test.
    put32(29, Crc32(bytes.data() + 12, 17));
    auto decoded = PngCodec::Decode(bytes);
    ASSERT_FALSE(decoded);
    EXPECT_NE(decoded.error().find("png:"), std::string::npos);
}

TEST(PngCodec, ChunkClaimingMoreBytesThanTheFileHasIsRefused) {
    // Found by fuzzing: libpng allocated the claimed length (gigabytes) before failing.
    auto png = PngCodec::Encode(test::MakePicture(2, 2));
    ASSERT_TRUE(png);
    std::vector<uint8_t> bytes(png->begin(), png->end() - 12);  // without IEND
    // The first four bytes are a big-endian length of about 3.2 billion, while only four bytes of
    // data and the 12 of IEND follow the type.
    const uint8_t bogus[] = {0xC0, 0xDD, 0xBA, 0xA4, 't', 'E', 'X', 't', 'a', 'b', 'c', 'd'};
    bytes.insert(bytes.end(), std::begin(bogus), std::end(bogus));
    bytes.insert(bytes.end(), png->end() - 12, png->end());
    auto decoded = PngCodec::Decode(bytes);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error(), "png: a chunk runs past the end of the data");
}

TEST(JpegCodec, DecodesItsOwnEncodingCloseToTheColours) {
    auto jpeg = JpegCodec::Encode(test::SolidPicture(32, 16, 200, 40, 90), 95);
    ASSERT_TRUE(jpeg) << jpeg.error();
    EXPECT_TRUE(JpegCodec::LooksLikeJpeg(*jpeg));
    auto decoded = ImageDecoder::Decode(*jpeg);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->width, 32);
    EXPECT_EQ(decoded->height, 16);
    for (size_t i = 0; i < decoded->pixels.size(); i += 4) {
        // JPEG is lossy, so colours may be off by up to 4; it stores no alpha, so that must be
        // exactly 255.
        ASSERT_NEAR(decoded->pixels[i], 200, 4);
        ASSERT_NEAR(decoded->pixels[i + 1], 40, 4);
        ASSERT_NEAR(decoded->pixels[i + 2], 90, 4);
        ASSERT_EQ(decoded->pixels[i + 3], 255);
    }
}

TEST(ImageDecoder, RejectsWhatIsNotAWholePicture) {
    auto png = PngCodec::Encode(test::MakePicture(4, 4));
    auto jpeg = JpegCodec::Encode(test::MakePicture(16, 16));
    ASSERT_TRUE(png && jpeg);
    // Nothing at all, text without a picture signature, a PNG cut inside its IHDR chunk (which
    // ends at byte 33) and a JPEG cut after 12 bytes. Only the text has its message checked below.
    const std::vector<uint8_t> cases[] = {
        {},
        {'h', 'e', 'l', 'l', 'o', '!'},
        std::vector<uint8_t>(png->begin(), png->begin() + 30),
        std::vector<uint8_t>(jpeg->begin(), jpeg->begin() + 12),
    };
    for (const auto& bytes : cases) {
        EXPECT_FALSE(ImageDecoder::Decode(bytes)) << bytes.size() << " bytes";
    }
    EXPECT_EQ(ImageDecoder::Decode(cases[1]).error(), "unknown picture format");
}

}  // namespace
}  // namespace lumen
