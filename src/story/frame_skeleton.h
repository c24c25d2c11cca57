// The shape of an episode's frame graph (ids, kinds, exits, sections, options) built by the
// frame former's rules and cleaned by the same passes, without the frames' texts, macros and
// view models. The writers' check runs it so that a large script is checked in a blink; it
// writes the same log lines as the tokenizer and the frame former do (the tests hold it to that).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "story/story_enums.h"
#include "story/token_entry.h"

namespace lumen {

class FrameSkeleton {
public:
    enum class Phase {
        Idle,
        Tokenize,
        Construct,
        ConnectExitSections,
        PruneUnusedFrames,
        ConnectNCForward,
        ConnectNCExitSections,
        ConnectTextToChoiceOrBranch,
        ValidateViewModels
    };

    struct Frame {
        int32_t id = 0;
        FrameType type = FrameType::NON_CONTSRUCTED;
        bool hasText = false;  // actor or line not empty
        bool needsPositiveConnect = false;
        bool hasData = false;  // made with a macro or a variable change
        bool alive = true;     // still in the list
        int32_t section = kNoSection;
        int32_t exitSection = kNoExitSection;
        int32_t negativeBranchFrame = -1;
        int32_t exitFrame = -1;
        int32_t token = -1;           // the token the frame was made for
        int32_t firstCondition = -1;  // token of its first branch condition
        int32_t lastTimer = -1;       // index in timers() of the last timer among its macros
        int32_t choiceList = -1;      // index in choiceLists(), -1 for none
    };

    struct Timer {
        int32_t defaultChoice = 0;
        int32_t token = -1;
    };

    /// Name indexes of the two built-in names.
    static constexpr int32_t kNoSection = 0;
    static constexpr int32_t kNoExitSection = 1;

    FrameSkeleton();

    /// Pre-pass, tokenizing and forming, line by line, of the source lines (split at line
    /// feeds; the views must stay valid while the skeleton is used). `onToken` sees every token
    /// with its index before it is formed; dialogue tokens come without their parameters.
    void Form(const std::vector<std::string_view>& lines,
              const std::function<void(const tokenEntry&, int)>& onToken = nullptr);
    /// The same for a whole file, split at every line feed (the text must stay valid).
    void Form(std::string_view text, const std::function<void(const tokenEntry&, int)>& onToken = nullptr);
    void ConnectExitSections();
    void PruneUnusedFrames();
    void ConnectNCForward();
    void ConnectNCExitSections();
    void ConnectTextToChoiceOrBranch();
    void ValidateViewModels();
    /// Every pass in episode-loading order.
    void RunPasses();

    /// Whether the passes write their housekeeping lines ("Pruned frame", the totals) as the
    /// frame former does; a caller that ignores them may turn them off.
    bool logHousekeeping = true;

    /// Threads that scan a large text (0: two when the machine has two cores; 1: none besides
    /// the caller's). The result does not depend on it.
    unsigned scanThreads = 0;
    /// Texts shorter than this are scanned by the caller alone.
    size_t parallelScanBytes = size_t(1) << 20;
    /// Bytes of text per block handed to a scanning thread.
    size_t scanBlockBytes = size_t(64) * 1024;

    /// Where the skeleton is, for a log sink that wants to place the lines it receives.
    Phase phase = Phase::Idle;
    int currentLine = -1;          // pre-processed line being tokenized
    int currentToken = -1;         // token being formed
    std::string_view currentText;  // trimmed text of that line

    const std::vector<Frame>& frames() const { return frames_; }  // by id, removed ones included
    const std::vector<int32_t>& list() const { return list_; }    // ids in list order
    const Frame* Find(int32_t id) const;
    const std::string& Name(int32_t index) const { return names_[size_t(index)]; }
    const std::vector<int32_t>& choiceExits() const { return choiceExits_; }
    /// Per list, indexes in choiceExits(): the options of one frame.
    const std::vector<std::vector<int32_t>>& choiceLists() const { return choiceLists_; }
    size_t ChoiceCount(const Frame& f) const {
        return f.choiceList < 0 ? 0 : choiceLists_[size_t(f.choiceList)].size();
    }
    const std::vector<Timer>& timers() const { return timers_; }
    /// Per pre-processed line, its source line (from 0); per token, its pre-processed line.
    const std::vector<int>& processedSourceLines() const { return processedSource_; }
    const std::vector<int>& tokenLines() const { return tokenLine_; }

private:
    struct Graph;  // what the shared passes need of the skeleton
    friend struct Graph;
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    int32_t Intern(std::string_view name);
    int32_t CreateFrame();
    Frame* Live(int32_t id);
    struct Scanned;
    void FormScanned(Scanned& scanned, size_t chunk, const std::function<void(const tokenEntry&, int)>& onToken,
                     int32_t firstSource = 0);
    void FormToken(const tokenEntry& token, int k);
    void AddChoice(int32_t frame, int32_t exit);
    void MakeMacro(const tokenEntry& token, int32_t frame, int k);
    void MakeOption(const tokenEntry& token, int32_t exit, bool once);
    void AddFrameData(Frame& receiver, const Frame& added);
    void AddFrame(Frame& receiver, const Frame& added);

    std::vector<Frame> frames_;
    std::vector<int32_t> list_;
    std::vector<std::string> names_;
    std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> nameIndex_;
    std::vector<int32_t> choiceExits_;
    std::vector<std::vector<int32_t>> choiceLists_;
    // The same tag line gives the same outcome: what it logged, whether it failed.
    struct Outcome {
        std::vector<std::pair<int, std::string>> logs;  // level, text
        bool failed = false;
        std::string error;
        bool isTimer = false;
        int32_t timerDefault = 0;
    };
    std::unordered_map<std::string, Outcome, NameHash, std::equal_to<>> macroMemo_;
    std::vector<Timer> timers_;
    std::vector<int> processedSource_;
    std::vector<int> tokenLine_;
    int32_t construction_ = -1;
    int32_t choiceSection_ = -1;
    std::vector<int32_t> choiceFrames_;
    std::vector<int32_t> branching_;
    int tokenCount_ = 0;
};

}  // namespace lumen
