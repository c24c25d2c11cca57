// What the end-to-end plays share: lumen-backend on loopback with the demo content, a run of
// lumen under Xvfb driven by an input script, the game server's record of the account, the
// files the player's run left, and the comparison of screenshots with stored references.
#pragma once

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

/// The largest mean absolute difference per channel (0..255) between a screenshot and its
/// reference, both halved. The software renderer draws the same frame alike every time, and the
/// shots wait for calm moments, so runs of one build differ by less than 0.1 (a notice still
/// sliding behind the end panel's dim). A missing option slot, dialogue box or picture layer
/// moves the mean by 5 or more. Changes of the look (fonts, the demo's pictures) move it too:
/// then store new references with LUMEN_E2E_UPDATE=1 and look at them.
inline constexpr double kMaxMeanDifference = 3.0;

std::string ReadFile(const std::filesystem::path& path);
bool OnPath(const std::string& program);
std::optional<Image> LoadPng(const std::filesystem::path& path);
/// Each 2 x 2 block averaged: what is compared is the picture, not single pixels of text edges.
Image Halve(const Image& image);
/// Mean absolute difference per channel over red, green and blue; infinite for other sizes.
double MeanDifference(const Image& a, const Image& b);
/// The value of the last story variable of that name in a save file's JSON; -1 when none.
int32_t VariableValue(const Json& save, const std::string& name);

class EndToEndFixture : public ::testing::Test {
protected:
    void SetUp() override;

    /// lumen under Xvfb with the script, bounded in time; its output kept for the report. In
    /// sanitizer builds the leak check is off for the program: the window system's libraries
    /// (D-Bus, modules loaded and unloaded at run time) keep allocations to the end.
    lumen::testing::CommandResult Play(const std::filesystem::path& script);
    /// The account's record on the game server.
    Json ServerData(int32_t uid);
    /// The account number the player's settings hold; -1 before registration.
    int32_t Uid();
    /// The player's local user data file.
    Json ClientData();
    /// The shots against the stored references tests/e2e/data/reference-{name}.png;
    /// LUMEN_E2E_UPDATE=1 stores the new ones instead (look at them before committing).
    void CompareShots(const std::vector<std::string>& names);

    std::filesystem::path BackendDb() const { return backendDir.path() / "backend.db"; }

    lumen::testing::TempDir backendDir;
    lumen::testing::TempDir data;
    std::unique_ptr<lumen::testing::BackendProcess> backend;
    std::filesystem::path config;
    std::filesystem::path shots = data.path() / "shots";
};

}  // namespace lumen::e2e
