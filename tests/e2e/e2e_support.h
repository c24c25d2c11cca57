// What the end-to-end plays share: files, programs on PATH, and the comparison of screenshots
// with the stored references.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/json_record.h"

namespace lumen::testing {

std::string ReadFile(const std::filesystem::path& path);
bool OnPath(const std::string& program);

/// The largest mean absolute difference per channel (0..255) between a screenshot and its
/// reference, both halved. The software renderer draws the same frame alike every time, and the
/// shots wait for calm moments, so runs of one build differ by less than 0.1 (a notice still
/// sliding behind the end panel's dim). A missing option slot, dialogue box or picture layer
/// moves the mean by 5 or more. Changes of the look (fonts, the demo's pictures) move it too:
/// then store new references with LUMEN_E2E_UPDATE=1 and look at them.
constexpr double kMaxMeanDifference = 3.0;

/// Each shot {shots}/{name}.png, of width x height pixels, halved and compared with the stored
/// reference data/reference-{name}.png (test failures say by how much and keep the shot beside
/// the test). With LUMEN_E2E_UPDATE=1 the halved shots are stored as the new references.
void ExpectLikeReferences(const std::filesystem::path& shots, const std::vector<std::string>& names, int width,
                          int height);

}  // namespace lumen::testing
