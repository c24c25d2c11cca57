// The two file stores under fuzzing: the input is the file ("settings.json" or
// "credentials.json"), optionally followed by "\n---\n" and its last good copy, both written
// byte for byte into a fresh data folder.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/files.h"

namespace lumen::fuzz {

struct StoreFiles {
    std::string main;
    std::optional<std::string> lastGood;
};

inline StoreFiles WriteStoreFiles(std::string_view input, const std::string& name) {
    const std::filesystem::path folder = ScratchFolder() / "data";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    Files::SetDataFolder(folder);
    StoreFiles files;
    const size_t cut = input.find("\n---\n");
    files.main = std::string(input.substr(0, cut));
    if (cut != std::string_view::npos) files.lastGood = std::string(input.substr(cut + 5));
    std::ofstream(folder / name, std::ios::binary) << files.main;
    if (files.lastGood) std::ofstream(folder / (name + ".last-good"), std::ios::binary) << *files.lastGood;
    return files;
}

/// The object the store must hold: the file's, else its copy's, else none.
inline Json ExpectedObject(const StoreFiles& files) {
    if (auto main = ParseJson(files.main); main && main->is_object()) return *main;
    if (files.lastGood) {
        if (auto copy = ParseJson(*files.lastGood); copy && copy->is_object()) return *copy;
    }
    return Json::object();
}

/// A damaged file is kept byte for byte beside the store.
inline void ExpectSetAside(const StoreFiles& files, const std::string& name) {
    if (auto main = ParseJson(files.main); main && main->is_object()) return;
    const std::filesystem::path folder = ScratchFolder() / "data";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(name + ".damaged-", 0) != 0) continue;
        auto kept = Files::ReadText(entry.path().string());
        Expect(kept && *kept == files.main, "the damaged " + name + " was not kept as it was");
        return;
    }
    Fail("the damaged " + name + " was not set aside");
}

}  // namespace lumen::fuzz
