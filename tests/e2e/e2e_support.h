// What the end-to-end plays share: lumen-backend on loopback with the demo content, lumen run
// under Xvfb with an input script, the game server's copy of an account, and the screenshots
// compared with stored references.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../backend/backend_process.h"
#include "platform/image.h"
#include "platform/json_record.h"

namespace lumen::e2e {

std::string ReadFile(const std::filesystem::path& path);
bool OnPath(const std::string& program);
std::optional<Image> LoadPng(const std::filesystem::path& path);
/// Each 2 x 2 block averaged: what is compared is the picture, not single pixels of text edges.
Image Halve(const Image& image);
/// Mean absolute difference per channel over red, green and blue; infinite for other sizes.
double MeanDifference(const Image& a, const Image& b);
/// The coins the demo's profile catalogue gives for an achievement (0 when it has none).
int AchievementReward(int32_t id);
/// The value of a variable in a save file's JSON (the last entry of that name), -1 when none.
int32_t VariableValue(const Json& save, const std::string& name);

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override;

    /// lumen under Xvfb with the script, bounded in time; its output kept for the report. In
    /// sanitizer builds the leak check is off for the program: the window system's libraries
    /// (D-Bus, modules loaded and unloaded at run time) keep allocations to the end.
    testing::CommandResult Play(const std::filesystem::path& script);
    /// The account as the game server keeps it.
    Json ServerData(int32_t uid);
    /// The player's data folder (settings.json, game_data/user_data.json).
    std::filesystem::path PlayerDir() const { return data.path() / "player"; }
    /// The account the run signed in with.
    int32_t Uid();
    /// The pictures saved by the script against tests/e2e/data/reference-{name}.png.
    /// LUMEN_E2E_UPDATE=1 stores the new ones instead (look at them before committing).
    void CompareShots(const std::vector<std::string>& names);

    testing::TempDir backendDir;
    testing::TempDir data;
    std::unique_ptr<testing::BackendProcess> backend;
    std::filesystem::path config;
    std::filesystem::path shots = data.path() / "shots";
};

}  // namespace lumen::e2e
