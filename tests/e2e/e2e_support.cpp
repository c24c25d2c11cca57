/*
 * Runs one play of the real program and turns the traces it leaves into values a test can check.
 * SetUp starts a backend on its own database and writes the config that names its address; Play
 * then runs lumen against it to the end, leaving screenshots, settings and user data in a
 * temporary folder. Uid, ClientData and ServerData read those traces, so they are useful only
 * after Play has returned. JSON that does not parse becomes an empty value, which shows up later
 * as a default. The picture functions decode a shot, halve it and measure it against a reference
 * stored already halved.
 */
#include "e2e_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <sstream>

#include <unistd.h>

#include "platform/codec/png_codec.h"

namespace lumen::e2e {
namespace {

using testing::BackendOptions;
using testing::BackendProcess;
using testing::CommandResult;
using testing::RunCommand;

// The largest mean absolute difference per channel (0..255) between a screenshot and its
// reference, both halved. The software renderer draws the same frame alike every time, and the
// shots wait for calm moments, so runs of one build differ by less than 0.1 (a notice still
// sliding behind the end panel's dim). A missing option slot, dialogue box or picture layer
// moves the mean by 5 or more. Changes of the look (fonts, the demo's pictures) move it too:
// then store new references with LUMEN_E2E_UPDATE=1 and look at them.
constexpr double kMaxMeanDifference = 3.0;

}  // namespace

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    // getenv gives null when PATH is unset, and a string must not be built from null; the empty
    // string yields no directories, so the answer is false.
    std::stringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && ::access((fs::path(dir) / program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::optional<Image> LoadPng(const fs::path& path) {
    const std::string bytes = ReadFile(path);
    // The span only borrows the bytes, so the string must outlive the decoding.
    auto image = PngCodec::Decode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    if (!image) return std::nullopt;
    return std::move(*image);
}

Image Halve(const Image& image) {
    Image half;
    // Integer division drops an odd last column or row: a width of 541 gives 270, and the loops
    // below then read no further than column 539.
    half.width = image.width / 2;
    half.height = image.height / 2;
    half.pixels.resize(size_t(half.width) * size_t(half.height) * 4);
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        // For x = 3, y = 1 and c = 0 in a 540 wide image this reads columns 6 and
                        // 7 of rows 2 and 3, starting at byte (2 * 540 + 6) * 4 = 4344.
                        sum += image.pixels[(size_t(2 * y + dy) * size_t(image.width) + size_t(2 * x + dx)) * 4 +
                                            size_t(c)];
                    }
                }
                // Adding 2 rounds to the nearest value: a sum of 7 gives 2, a sum of 5 gives 1.
                // The largest sum, 1020, gives 255 and still fits the byte.
                half.pixels[(size_t(y) * size_t(half.width) + size_t(x)) * 4 + size_t(c)] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return half;
}

double MeanDifference(const Image& a, const Image& b) {
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return INFINITY;
    double sum = 0.0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) sum += std::abs(int(a.pixels[i + c]) - int(b.pixels[i + c]));
    }
    // Alpha is left out of the divisor as well as the sum: one pixel of 10, 20, 30 against 13, 20,
    // 24 gives 9 / 3 = 3.0.
    return sum / double(a.pixels.size() / 4 * 3);
}

void ProgramRunTest::SetUp() {
    if (!OnPath("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed (scripts/bootstrap.sh installs it)";
    BackendOptions options;
    options.ownArguments = false;
    options.defaultContent = false;
    backend = std::make_unique<BackendProcess>(
        std::vector<std::string>{"--port", "0", "--db", (backendDir.path() / "backend.db").string(), "--content",
                                 LUMEN_DEMO_CONTENT_DIR, "--client-word", BackendProcess::kClientWord},
        options);
    // A fatal failure here keeps the test body from running. The port was passed as 0, so the
    // address is taken from BaseUrl afterwards instead of being built here.
    ASSERT_TRUE(backend->Running()) << backend->ErrorOutput();
    const std::string link = backend->BaseUrl();
    config = data.path() / "config.json";
    // The unnamed stream closes at the end of this statement, so the file is complete before Play
    // starts the program. Link and word go in unescaped and must hold no quotes or backslashes.
    std::ofstream(config) << R"({"possibleServerLinks": [")" << link << R"(", ")" << link << R"("], "syncMess": ")"
                          << BackendProcess::kClientWord << R"("})";
}

CommandResult ProgramRunTest::Play(const fs::path& script) {
    // The wrappers nest: env sets the variables, timeout ends the run after 240 seconds and kills
    // it 5 seconds later if needed, and xvfb-run picks a free display. A run that times out
    // returns a nonzero code, so a check for 0 catches it. The seed and renderer are fixed to keep
    // shots comparable between runs.
    CommandResult run = RunCommand({"/usr/bin/env",
                                    "LSAN_OPTIONS=detect_leaks=0",
                                    "SDL_VIDEODRIVER=x11",
                                    "SDL_AUDIODRIVER=dummy",
                                    "LC_ALL=ru_RU.UTF-8",
                                    "timeout",
                                    "-k",
                                    "5",
                                    "240",
                                    "xvfb-run",
                                    "-a",
                                    "-s",
                                    "-screen 0 720x1280x24",
                                    std::string(LUMEN_BIN_DIR) + "/lumen",
                                    "--scene",
                                    "LMH_Start",
                                    "--config",
                                    config.string(),
                                    "--data-dir",
                                    player.string(),
                                    "--size",
                                    "540x960",
                                    "--renderer",
                                    "software",
                                    "--seed",
                                    "7",
                                    "--input-script",
                                    script.string(),
                                    "--screenshot-dir",
                                    shots.string()});
    // The temporary folder goes with the test: what the screen showed when a step failed stays.
    std::error_code ec;
    if (fs::exists(shots / "failure.png", ec)) {
        // The script's name keeps plays apart: s1e4.script leaves e2e-failure-s1e4.png, replacing
        // one from an earlier run.
        fs::copy_file(shots / "failure.png", fs::current_path() / ("e2e-failure-" + script.stem().string() + ".png"),
                      fs::copy_options::overwrite_existing, ec);
    }
    return run;
}

Json ProgramRunTest::ServerData(int32_t uid) {
    CommandResult shown = RunCommand({testing::BackendProgram(), "show", "--db",
                                      (backendDir.path() / "backend.db").string(), "--uid", std::to_string(uid)});
    // ASSERT_EQ cannot be used in a function that returns a value, so the failure is recorded and
    // the caller goes on with whatever parsed.
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    return ParseJson(shown.out).value_or(Json::object());
}

int32_t ProgramRunTest::Uid() const {
    const Json settings = ParseJson(ReadFile(player / "settings.json")).value_or(Json::object());
    // -1 means no account number was found; check for a positive number before passing it to
    // ServerData.
    return settings.value("uid", -1);
}

Json ProgramRunTest::ClientData() const {
    return ParseJson(ReadFile(player / "game_data" / "user_data.json")).value_or(Json::object());
}

void ProgramRunTest::CompareWithReferences(const std::vector<std::string>& names) {
    // The size has to match the --size that Play passes.
    CompareShotsWithReferences(shots, names, 540, 960);
}

// An unreadable or wrongly sized shot ends the whole loop, while a picture that merely differs is
// recorded and the remaining names are still compared.
void CompareShotsWithReferences(const fs::path& shots, const std::vector<std::string>& names, int width, int height) {
    // Only the variable's presence counts, so LUMEN_E2E_UPDATE=0 stores new references too.
    const bool update = std::getenv("LUMEN_E2E_UPDATE") != nullptr;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::optional<Image> shot = LoadPng(shots / (name + ".png"));
        ASSERT_TRUE(shot) << "no screenshot " << name;
        // The size is checked before halving, which would hide an odd extra column: 541 and 540
        // both halve to 270.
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
            // The full-size shot is kept, not the halved one. The error code stops a failed copy
            // from throwing before the difference is reported.
            fs::copy_file(shots / (name + ".png"), kept, fs::copy_options::overwrite_existing, ec);
            ADD_FAILURE() << "mean difference " << difference << " from " << reference << "; the screenshot is "
                          << kept;
        }
    }
}

int32_t VariableValue(const Json& save, const std::string& name) {
    int32_t value = -1;
    // There is no early exit: with trust 1 followed by trust 3 the result is 3.
    for (const Json& v : save.value("gameVariables", Json::array())) {
        if (v.value("name", "") == name) value = v.value("value", -1);  // the last one counts
    }
    return value;
}

int AchievementReward(int32_t id) {
    const Json profile =
        ParseJson(ReadFile(fs::path(LUMEN_DEMO_CONTENT_DIR) / "release/lumenhall/profile/profile.json"))
            .value_or(Json());
    for (const Json& group : profile.value("UserAchievements", Json::array())) {
        for (const Json& a : group.value("Achievements", Json::array())) {
            // The first match decides. An entry without a cost gives 0, the same as an unknown id.
            if (a.value("AchievementId", -1) == id) return a.value("CostOfReward", 0);
        }
    }
    return 0;
}

}  // namespace lumen::e2e
