/*
 * Turns a JSON settings file into an AppConfiguration and checks it in two separate passes. Load
 * reads and parses the text, lays the file's keys over the defaults and runs Normalize, which
 * changes the object so that the server list has entries 0 and 1. Problems changes nothing and
 * only returns texts; Load does not call it, so the caller has to ask for it.
 */
#include "platform/app_configuration.h"

#include <filesystem>

#include "platform/debug_log.h"
#include "platform/files.h"

namespace lumen {

Result<AppConfiguration> AppConfiguration::Load(std::string_view path) {
    // A path from the command line is relative to the working folder, not the data folder.
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(std::string(path)), ec);
    // absolute reports failure through ec instead of throwing; the path is then tried as it was
    // typed.
    auto text = Files::ReadText(ec ? std::string(path) : full.string());
    if (!text) return Failure{"config: " + text.error()};
    auto json = ParseJson(*text);
    if (!json || !json->is_object()) return Failure{"config: " + std::string(path) + " is not a JSON object"};
    AppConfiguration config;
    from_json(*json, config);
    for (const std::string& line : config.Normalize()) DebugLog::Warning(line);
    return config;
}

std::vector<std::string> AppConfiguration::Normalize() {
    std::vector<std::string> mended;
    const AppConfiguration defaults;
    for (std::string& link : possibleServerLinks) {
        while (!link.empty() && link.back() == '/') link.pop_back();
    }
    // Missing links are added at the end, so a single given link stays primary: the message counts
    // 2 - 1 = 1 and the loop appends the default at index 1. The message is built first because
    // the loop changes the size it counts.
    if (possibleServerLinks.size() < 2) {
        mended.push_back("config: possibleServerLinks needs a primary and a global server; " +
                         std::to_string(2 - possibleServerLinks.size()) + " taken from the defaults");
        while (possibleServerLinks.size() < 2) {
            possibleServerLinks.push_back(defaults.possibleServerLinks[possibleServerLinks.size()]);
        }
    }
    return mended;
}

std::vector<std::string> AppConfiguration::Problems() const {
    std::vector<std::string> problems;
    if (syncMess.empty()) {
        problems.push_back("config: no shared client word (syncMess) is set; the game server will refuse requests");
    }
    for (size_t i = 0; i < possibleServerLinks.size(); ++i) {
        const std::string& link = possibleServerLinks[i];
        if (!link.starts_with("http://") && !link.starts_with("https://")) {
            problems.push_back("config: possibleServerLinks[" + std::to_string(i) + "] is not a web address: " + link);
        }
    }
    return problems;
}

}  // namespace lumen
