// Cutting JPEG frames out of an MJPEG stream.
#include <gtest/gtest.h>

#include "content/mjpeg_holder.h"
#include "platform/codec/jpeg_codec.h"
#include "test_support.h"

namespace lumen {
namespace {

// A small grey JPEG; different shades give frames that can be told apart.
std::vector<uint8_t> Jpeg(uint8_t shade) {
    auto bytes = JpegCodec::Encode(test::SolidPicture(8, 8, shade, shade, shade), 90);
    EXPECT_TRUE(bytes);
    return *bytes;
}

std::vector<std::vector<uint8_t>> Cut(std::vector<uint8_t> stream) {
    MJPEGHolder holder(std::make_shared<const std::vector<uint8_t>>(std::move(stream)));
    std::vector<std::vector<uint8_t>> frames;
    // Copies the frames while the holder, a local, still exists, so the result does not depend on
    // it.
    for (auto frame : holder.Frames()) frames.emplace_back(frame.begin(), frame.end());
    return frames;
}

TEST(MJPEGHolder, YieldsEachFrameAndSkipsBytesBetweenThem) {
    auto a = Jpeg(10), b = Jpeg(120), c = Jpeg(240);
    // The last junk byte is 0xFF and the frame begins with 0xFF 0xD8, so the scan must not take
    // the first 0xFF and then miss the real start.
    std::vector<uint8_t> stream = {'j', 'u', 'n', 'k', 0xFF};
    stream.insert(stream.end(), a.begin(), a.end());
    // Holds 0xFF and 0xD9, but never next to each other, so this is no end marker.
    stream.insert(stream.end(), {0x00, 0xFF, 0x00, 0xD9});
    stream.insert(stream.end(), b.begin(), b.end());
    stream.insert(stream.end(), c.begin(), c.end());
    auto frames = Cut(stream);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0], a);
    EXPECT_EQ(frames[1], b);
    EXPECT_EQ(frames[2], c);
    auto decoded = JpegCodec::Decode(frames[1]);
    ASSERT_TRUE(decoded);
    EXPECT_NEAR(decoded->pixels[0], 120, 3);
}

TEST(MJPEGHolder, TrailingFrameWithoutEndMarkerIsNotAFrame) {
    auto a = Jpeg(50);
    std::vector<uint8_t> stream = a;
    // Dropping the last two bytes removes the end marker 0xFF 0xD9, leaving one whole frame.
    stream.insert(stream.end(), a.begin(), a.end() - 2);
    EXPECT_EQ(Cut(stream).size(), 1u);
    EXPECT_TRUE(Cut({}).empty());
    EXPECT_TRUE(Cut({0xFF}).empty());
    EXPECT_TRUE(Cut({0xFF, 0xD8, 0xFF}).empty());
}

TEST(MJPEGHolder, FrameIsCutAtTheFirstEndMarker) {
    // Start, two bytes, an early end marker, more bytes, the real end; then a second frame.
    std::vector<uint8_t> stream = {0xFF, 0xD8, 1, 2, 0xFF, 0xD9, 3, 4, 0xFF, 0xD9, 0xFF, 0xD8, 5, 0xFF, 0xD9};
    auto frames = Cut(stream);
    // After the early end, 3, 4 and the second end marker lie outside a frame and are skipped
    // until the next start.
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], (std::vector<uint8_t>{0xFF, 0xD8, 1, 2, 0xFF, 0xD9}));
    EXPECT_EQ(frames[1], (std::vector<uint8_t>{0xFF, 0xD8, 5, 0xFF, 0xD9}));
    // The end marker may follow the start marker at once.
    EXPECT_EQ(Cut({0xFF, 0xD8, 0xFF, 0xD9}).size(), 1u);
}

}  // namespace
}  // namespace lumen
