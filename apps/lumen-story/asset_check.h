// lumen-story assets: every file an episode would ask the asset server for, checked against a
// content folder laid out as the server serves it.
#pragma once

#include <string>
#include <vector>

#include "platform/json_record.h"

namespace lumen {

struct AssetFinding {
    std::string file;  // the script, heroes.json or the content file the finding is about
    int line = 0;      // 0: no line
    bool error = true;
    std::string text;
};

struct AssetCheckOptions {
    std::vector<std::string> scripts;
    std::string content;  // a story folder, or a content root holding release/<root>/<story>/
    std::string heroes;   // default: heroes.json of the story folder
    std::string story;    // the story folder's name under a content root, when not clear
    /// Only files the scripts need that are missing (check --content): no decoding, no unused files.
    bool missingOnly = false;
};

struct AssetCheckResult {
    bool usable = true;  // false: bad input (exit 2)
    std::string problem;
    std::string storyFolder;
    std::vector<AssetFinding> findings;
    size_t requests = 0;
    size_t filesChecked = 0;
};

AssetCheckResult CheckAssets(const AssetCheckOptions& options);

/// Speakers of the script that heroes.json does not know (by name or alias), by line; "..." and
/// an empty speaker are the narrator. `heroesJson` is the file's text.
std::vector<AssetFinding> FindUnknownSpeakers(const std::string& script, const std::string& heroesJson);

}  // namespace lumen
