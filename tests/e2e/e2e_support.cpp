#include "e2e_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/codec/png_codec.h"

namespace lumen::testing {
namespace {

namespace fs = std::filesystem;

std::optional<Image> LoadPng(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    auto image = PngCodec::Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!image) return std::nullopt;
    return std::move(*image);
}

// Each 2 x 2 block averaged: what is compared is the picture, not single pixels of text edges.
Image Halve(const Image& image) {
    Image half;
    half.width = image.width / 2;
    half.height = image.height / 2;
    half.pixels.resize(size_t(half.width) * size_t(half.height) * 4);
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        sum += image.pixels[(size_t(2 * y + dy) * size_t(image.width) + size_t(2 * x + dx)) * 4 +
                                            size_t(c)];
                    }
                }
                half.pixels[(size_t(y) * size_t(half.width) + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return half;
}

/// Mean absolute difference per channel over red, green and blue; infinite for other sizes.
double MeanDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return INFINITY;
    double sum = 0.0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) sum += std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
    }
    return sum / double(a.pixels.size() / 4 * 3);
}

}  // namespace

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

void ExpectLikeReferences(const fs::path& shots, const std::vector<std::string>& names, int width, int height) {
    const bool update = std::getenv("LUMEN_E2E_UPDATE") != nullptr;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::optional<Image> shot = LoadPng(shots / (name + ".png"));
        ASSERT_TRUE(shot) << "no screenshot " << name;
        ASSERT_EQ(shot->width, width);
        ASSERT_EQ(shot->height, height);
        const Image half = Halve(*shot);
        const fs::path reference = fs::path(LUMEN_TEST_DATA_DIR) / ("reference-" + name + ".png");
        if (update) {
            auto bytes = PngCodec::Encode(half);
            ASSERT_TRUE(bytes);
            std::ofstream(reference, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
            continue;
        }
        std::optional<Image> expected = LoadPng(reference);
        ASSERT_TRUE(expected) << "no reference " << reference;
        const double difference = MeanDifference(half, *expected);
        ::testing::Test::RecordProperty("difference-" + name, std::to_string(difference));
        std::printf("e2e: %s differs from its reference by %.3f per channel\n", name.c_str(), difference);
        if (difference >= kMaxMeanDifference) {
            // The temporary folder goes with the test: the picture is kept beside it.
            const fs::path kept = fs::current_path() / ("e2e-" + name + ".png");
            std::error_code ec;
            fs::copy_file(shots / (name + ".png"), kept, fs::copy_options::overwrite_existing, ec);
            ADD_FAILURE() << "mean difference " << difference << " from " << reference << "; the screenshot is "
                          << kept;
        }
    }
}

}  // namespace lumen::testing
