// What every end-to-end play shares: lumen-backend on loopback with the demo content, lumen
// under Xvfb (x11 video, silent audio) run with an input script, the game server's view of an
// account, and screenshots compared with their stored references.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backend_process.h"
#include "json_fields.h"
#include "platform/image.h"
#include "platform/json_record.h"

namespace lumen::e2e {

namespace fs = std::filesystem;

using testing::Element;
using testing::Field;
using testing::Last;
using testing::ReadFile;
bool OnPath(const std::string& program);
std::optional<Image> LoadPng(const fs::path& path);
/// Each 2 x 2 block averaged: what is compared is the picture, not single pixels of text edges.
Image Halve(const Image& image);
/// Mean absolute difference per channel over red, green and blue; infinite for other sizes.
double MeanDifference(const Image& a, const Image& b);
/// Each screenshot {shots}/{name}.png, of width x height pixels, halved, against
/// tests/e2e/data/reference-{name}.png; LUMEN_E2E_UPDATE=1 stores the new ones instead.
void CompareShotsWithReferences(const fs::path& shots, const std::vector<std::string>& names, int width, int height);
/// The value of a variable in a save file's JSON (the last entry of that name), -1 when none.
int32_t VariableValue(const Json& save, const std::string& name);
/// The coins the demo's profile catalogue gives for an achievement (0 when it has none).
int AchievementReward(int32_t id);

class ProgramRunTest : public ::testing::Test {
protected:
    /// Skips where xvfb-run is missing; starts the game server on a fresh database.
    void SetUp() override;

    /// lumen under Xvfb with the script, bounded in time; its output kept for the report. In
    /// sanitizer builds the leak check is off for the program: the window system's libraries
    /// (D-Bus, modules loaded and unloaded at run time) keep allocations to the end.
    testing::CommandResult Play(const fs::path& script);
    /// The account's server data as the game server keeps it.
    Json ServerData(int32_t uid);
    /// The account number the program registered (its settings store).
    int32_t Uid() const;
    /// The program's user data file.
    Json ClientData() const;
    /// Each named screenshot, halved, against tests/e2e/data/reference-{name}.png.
    /// LUMEN_E2E_UPDATE=1 stores the new ones instead (look at them before committing).
    void CompareWithReferences(const std::vector<std::string>& names);

    testing::TempFolder backendDir;
    testing::TempFolder data;
    std::unique_ptr<testing::BackendProcess> backend;
    fs::path config;
    fs::path player = data.path() / "player";
    fs::path shots = data.path() / "shots";
};

}  // namespace lumen::e2e
