// lumen-story play: plays an episode with the real story scene on the headless engine and
// prints one JSON line per frame shown, then the save file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace lumen {

class PlayCommand {
public:
    /// Adds the "play" sub-command and its options to the tool.
    explicit PlayCommand(CLI::App& app);

    bool Chosen() const;
    /// Exit code: 0 played to its end panel, 1 stopped before it (the story ran out of frames, a
    /// limit was reached, loading failed), 2 missing file or bad arguments.
    int Run();

private:
    CLI::App* command_ = nullptr;
    std::string file_;
    std::string heroes_;
    std::string content_;
    std::string choose_;
    std::string story_ = "story";
    std::string episode_ = "S1E1";
    int32_t maxFrames_ = 2000;
    double maxSeconds_ = 7200.0;
};

}  // namespace lumen
