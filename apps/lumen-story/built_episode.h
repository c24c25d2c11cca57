// An episode built the way episode loading builds it, with the source line of every frame, tag
// and option, so that the tools can point writers at lines instead of frame numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "story/frame_former_service.h"

namespace lumen {

class Macros;
class GameVariable;
class BranchConditions;
struct StoryFrameChoice;

struct SectionHead {
    int line = 0;
    std::string name;
};

struct BuiltEpisode {
    /// The frames after every pass (FrameFormerService::frames at the end of the build).
    FrameList frames;
    /// 1-based source line of the token each frame id was made for; 0 where there is none.
    std::vector<int> frameLines;
    std::unordered_map<const Macros*, int> macroLines;
    std::unordered_map<const StoryFrameChoice*, int> optionLines;
    std::unordered_map<const GameVariable*, int> changeLines;
    std::unordered_map<const BranchConditions*, int> conditionLines;
    /// Every dialogue line of the script as written (the passes drop lines nothing leads to).
    struct TextLine {
        int line = 0;
        std::string actor, text;
    };
    std::vector<TextLine> textLines;
    /// The section heads ("=== name ===") in script order.
    std::vector<SectionHead> sections;

    int LineOfFrame(int32_t id) const { return id >= 0 && size_t(id) < frameLines.size() ? frameLines[size_t(id)] : 0; }
    int LineOfMacro(const Macros* m) const { return LineIn(macroLines, m); }
    int LineOfOption(const StoryFrameChoice* c) const { return LineIn(optionLines, c); }
    template <class K>
    static int LineIn(const std::unordered_map<const K*, int>& lines, const K* key) {
        auto it = lines.find(key);
        return it == lines.end() ? 0 : it->second;
    }
    /// The section a source line belongs to ("" before the first head).
    const SectionHead* SectionOfLine(int line) const;
    const StoryFrame* Find(int32_t id) const;
};

/// Tokenizes the lines and runs ConstructFrames and every pass; the graph stays in
/// FrameFormerService (the game state and the request builder read it there).
BuiltEpisode BuildEpisodeWithLines(std::vector<std::string> lines);

/// The whole text of a file, without a byte order mark; none when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);
/// The text split at every line feed.
std::vector<std::string> SplitScriptLines(std::string_view text);

}  // namespace lumen
