/*
 * Reads effect descriptions from JSON files into a map keyed by effect name and makes effects from
 * them. LoadFolder fills a library through Add, BuiltIn keeps one shared library for the program,
 * and Create looks a description up with Find and copies it into a new effect.
 */
#include "platform/ui/particle_library.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/debug_log.h"
#include "platform/ui/resource_paths.h"

namespace lumen {

ParticleLibrary ParticleLibrary::LoadFolder(const std::string& folder) {
    ParticleLibrary lib;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        DebugLog::Warning("particles: no folder " + folder);
        return lib;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    // Directory order is unspecified, and Add lets a later description replace an earlier one of
    // the same name. Sorting makes the same file win each time.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        std::ifstream in(file);
        std::stringstream ss;
        ss << in.rdbuf();
        auto desc = RecordFromJsonText<ParticleEffectDescription>(ss.str());
        if (!desc) {
            DebugLog::Warning("particles: not a JSON object: " + file.string());
            continue;
        }
        if (desc->name.empty()) desc->name = file.stem().string();
        lib.Add(std::move(*desc));
    }
    return lib;
}

const ParticleLibrary& ParticleLibrary::BuiltIn() {
    static std::once_flag once;
    static ParticleLibrary lib;
    // Threads arriving during the first load wait for it. A missing folder leaves the library
    // empty for the rest of the run.
    std::call_once(once, [] { lib = LoadFolder(ResourcePaths::Path("Particles")); });
    return lib;
}

void ParticleLibrary::Add(ParticleEffectDescription description) {
    std::string name = description.name;
    effects_[std::move(name)] = std::move(description);
}

// The pointer refers to the entry inside the map, so it must not outlive the library.
const ParticleEffectDescription* ParticleLibrary::Find(const std::string& name) const {
    auto it = effects_.find(name);
    return it == effects_.end() ? nullptr : &it->second;
}

std::vector<std::string> ParticleLibrary::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, d] : effects_) names.push_back(name);
    return names;
}

std::shared_ptr<ParticleEffect> ParticleLibrary::Create(const std::string& name) const {
    const ParticleEffectDescription* d = Find(name);
    return d ? std::make_shared<ParticleEffect>(*d) : nullptr;
}

}  // namespace lumen
