/*
 * Hands a grading profile and its strength to the draw context each time the element is drawn, and
 * reads such profiles from a folder of JSON files. The built-in set is read through the same
 * loader on first use and then kept for the life of the process, so a later change of resource
 * root does not reload it.
 */
#include "platform/ui/post_process_volume.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/debug_log.h"
#include "platform/ui/draw_context.h"
#include "platform/ui/resource_paths.h"

namespace lumen {

PostProcessVolume::PostProcessVolume() : Element("PostProcessVolume") { SetSizeDelta({0, 0}); }

void PostProcessVolume::SetWeight(float weight) { weight_ = std::clamp(weight, 0.0f, 1.0f); }

// A fading group fades the grade with it: weight 0.5 under group alpha 0.5 grades at 0.25.
void PostProcessVolume::Draw(DrawContext& ctx) const { ctx.AddGrade({profile_, weight_ * ctx.GroupAlpha()}); }

std::map<std::string, PostProcessProfile> PostProcessVolume::LoadProfiles(const std::string& folder) {
    std::map<std::string, PostProcessProfile> out;
    namespace fs = std::filesystem;
    std::error_code ec;
    // With the error code overload a missing folder gives an empty map instead of an exception.
    if (!fs::is_directory(folder, ec)) return out;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        std::stringstream ss;
        ss << in.rdbuf();
        auto profile = RecordFromJsonText<PostProcessProfile>(ss.str());
        if (!profile) {
            DebugLog::Warning("post-processing: not a JSON object: " + entry.path().string());
            continue;
        }
        if (profile->name.empty()) profile->name = entry.path().stem().string();
        // The key is copied before the profile is moved from. When two files carry one name, the
        // file visited last wins, and directory order is unspecified.
        std::string name = profile->name;
        out[std::move(name)] = std::move(*profile);
    }
    return out;
}

const std::map<std::string, PostProcessProfile>& PostProcessVolume::BuiltInProfiles() {
    static std::once_flag once;
    static std::map<std::string, PostProcessProfile> profiles;
    std::call_once(once, [] { profiles = LoadProfiles(ResourcePaths::Path("PostProcess")); });
    return profiles;
}

}  // namespace lumen
