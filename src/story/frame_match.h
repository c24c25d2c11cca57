// Finding "the same line" in another build of an edited script. A save (or a running game)
// holds a frame id; ids follow the order frames are made in, so after an edit the id may name
// another line. What a frame shows (its kind, speaker and words, or its options and conditions)
// and where it stands (its section, the frames before and after it) tell the line a writer
// means. The save checker and the live reload of a local story folder both go by this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "story/frame_former_service.h"
#include "story/story_enums.h"

namespace lumen {

class TokenizationService;

/// What one frame shows and where it stands, copied out of the graph (the next build replaces it).
struct FrameFacts {
    int32_t id = -1;
    /// 1-based source line; 0 when unknown.
    int line = 0;
    /// Kind, speaker and text (or the options, or the conditions).
    std::string content;
    /// For people: "speaker: text", "options a / b", "condition x>1".
    std::string shown;
    std::string speaker;
    FrameType type = FrameType::NON_CONTSRUCTED;
    std::string section;
    /// Contents of the frame that follows and of the first frame that leads here.
    std::string next, previous;
};

/// Where the frames of a build stand in their script.
struct ScriptPlaces {
    /// 1-based source line of the frame of that id (0 when unknown).
    std::function<int(int32_t)> lineOfFrame;
    /// The section a source line belongs to ("" before the first head).
    std::function<std::string(int)> sectionOfLine;
};

/// The facts of every frame of `frames`, in list order.
std::vector<FrameFacts> CollectFrameFacts(const FrameList& frames, const ScriptPlaces& places);
/// The same with the places `tokenizer` recorded while it read the script that `frames` were
/// built from (the frame former's token of each frame must still be that build's).
std::vector<FrameFacts> CollectFrameFacts(const FrameList& frames, const TokenizationService& tokenizer);

class FrameMatcher {
public:
    /// The frames of the new build.
    explicit FrameMatcher(std::vector<FrameFacts> frames);

    const std::vector<FrameFacts>& frames() const { return frames_; }

    /// The game's resume rule: the frame of that id, else the nearest id (the earlier on a
    /// tie), none when there are no frames.
    const FrameFacts* Resume(int32_t id) const;

    struct Found {
        /// Where the game resumes by id alone.
        const FrameFacts* resume = nullptr;
        /// The line meant when it is still there (possibly with its words edited in place),
        /// else the frame the id rule gives.
        const FrameFacts* frame = nullptr;
        /// Whether `frame` is the same line as the old one.
        bool sameLine = false;
        /// Whether resuming by id would land elsewhere than on the same line.
        bool Moved() const { return frame != resume || !sameLine; }
    };
    /// The frame of this build that shows what `old` showed in the old one.
    Found Locate(const FrameFacts& old) const;

private:
    std::vector<FrameFacts> frames_;
    std::vector<size_t> byId_;
    std::unordered_map<std::string, std::vector<size_t>> byContent_, bySection_;
};

}  // namespace lumen
