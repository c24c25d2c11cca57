/*
 * Translates script words and ids of camera moves and loads their settings from a folder of JSON
 * files into a map keyed by move id. Loading lists the files, sorts them, then parses each; a bad
 * file is logged and skipped, and an unreadable folder gives an empty map.
 */
#include "gameplay/views/cutscene_config.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/debug_log.h"
#include "platform/ui/resource_paths.h"

namespace lumen {

const char* CutsceneTypeName(CutsceneTypeId id) {
    switch (id) {
        case CutsceneTypeId::Unknown: return "Unknown";
        case CutsceneTypeId::ZoomIn: return "ZoomIn";
        case CutsceneTypeId::ZoomOut: return "ZoomOut";
        case CutsceneTypeId::FromLeft: return "FromLeft";
        case CutsceneTypeId::FromRight: return "FromRight";
        case CutsceneTypeId::Animation: return "Animation";
    }
    // Reached by a value outside the enumerators, such as a number cast to the type.
    return "Unknown";
}

CutsceneTypeId CutsceneTypeOf(const std::string& action) {
    if (action == CutsceneActionNames::ZoomIn) return CutsceneTypeId::ZoomIn;
    if (action == CutsceneActionNames::ZoomOut) return CutsceneTypeId::ZoomOut;
    if (action == CutsceneActionNames::FromLeft) return CutsceneTypeId::FromLeft;
    if (action == CutsceneActionNames::FromRight) return CutsceneTypeId::FromRight;
    // The Animation word has no branch above, so it gives Unknown too; MakeCutsceneMove returns
    // null for both ids.
    return CutsceneTypeId::Unknown;
}

CutsceneConfigs LoadCutsceneConfigs(const std::string& folderIn) {
    namespace fs = std::filesystem;
    const fs::path folder = folderIn.empty() ? fs::path(ResourcePaths::Path("Configs/Cutscenes")) : fs::path(folderIn);
    CutsceneConfigs configs;
    std::error_code ec;
    std::vector<fs::path> files;
    // With an error code, opening a missing folder does not throw: the loop runs zero times and ec
    // is checked after it.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    if (ec) {
        DebugLog::Warning("cutscenes: cannot read " + folder.string() + ": " + ec.message());
        return configs;
    }
    // The same configs whatever order the file system lists them in.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        std::optional<CutsceneConfig> config = RecordFromJsonText<CutsceneConfig>(text.str());
        if (!config || config->CutsceneTypeId == CutsceneTypeId::Unknown) {
            DebugLog::Warning("cutscenes: " + file.string() + " is not a cut-scene config");
            continue;
        }
        // The last file in sorted order wins when two hold the same id: with ZoomIn in both a.json
        // and b.json, b.json is kept.
        configs[config->CutsceneTypeId] = *config;
    }
    return configs;
}

}  // namespace lumen
