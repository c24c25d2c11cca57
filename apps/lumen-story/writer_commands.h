// The writers' commands that look beyond one script: assets, routes and saves. Each prints
// FILE:LINE: error|warning: TEXT lines and a summary, or JSON with --json; exit codes 0 clean,
// 1 findings, 2 unusable input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace lumen {

class WriterCommands {
public:
    /// Adds "assets", "routes" and "saves" to the tool.
    explicit WriterCommands(CLI::App& app);

    /// The exit code of the command chosen, or -1 when none of these was chosen.
    int Run();

private:
    int RunAssets();
    int RunRoutes();
    int RunSaves();

    CLI::App* assets_ = nullptr;
    CLI::App* routes_ = nullptr;
    CLI::App* saves_ = nullptr;
    std::vector<std::string> files_;
    std::string content_;
    std::string heroes_;
    std::string story_;
    std::vector<std::string> set_;
    std::string save_;
    std::string prices_;
    size_t maxStates_ = 1000000;
    bool json_ = false;
    bool dot_ = false;
    std::string oldFile_;
    std::string newFile_;
};

/// "N errors, M warnings" with the right plurals.
std::string CountText(size_t errors, size_t warnings);

}  // namespace lumen
