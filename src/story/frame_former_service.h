// Turns the token list into the frame graph of one episode and cleans it up in passes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "story/story_frame.h"
#include "story/token_entry.h"

namespace lumen {

using FrameList = std::vector<std::shared_ptr<StoryFrame>>;

class FrameFormerService {
public:
    static FrameFormerService* singleton;

    // Construction state: static so that frames link themselves while being created.
    static FrameList frames;
    static int32_t frameCount;
    static std::shared_ptr<StoryFrame> constructionFrame;
    static std::shared_ptr<StoryFrame> choiceSectionFrame;
    static FrameList choiceFrames;
    static FrameList branchingFrames;

    /// The same list as `frames` once ConstructFrames has run.
    FrameList* frameList = nullptr;

    FrameFormerService();
    ~FrameFormerService();
    FrameFormerService(const FrameFormerService&) = delete;
    FrameFormerService& operator=(const FrameFormerService&) = delete;

    /// Fresh construction state: an empty list holding one new frame of id 0.
    static void CleanAllData();

    /// Reads the token list of TokenizationService::singleton.
    void ConstructFrames();
    void ConstructFrames(const std::vector<tokenEntry>& tokens);
    void ConnectExitSections();
    void PruneUnusedFrames();
    void ConnectNCForward();
    void ConnectNCExitSections();
    void ConnectTextToChoiceOrBranch();
    void NotifyMacroses();
    void ValidateViewModels();
    /// Every pass after ConstructFrames, in the order episode loading runs them.
    void RunPasses();

    /// The frame of that id, or the first frame of the list when there is none.
    static std::shared_ptr<StoryFrame> GetFrame(int32_t id);
    /// The frame of that id, or nullptr.
    static std::shared_ptr<StoryFrame> FindFrame(int32_t id);
    /// Every exit, option exit and negative branch exit equal to oldID becomes newID.
    void NotifyIdSwitch(int32_t oldID, int32_t newID);

    /// Creates a frame with the side effects of construction: next id, appended to the list,
    /// successor of the construction frame, then the construction frame itself.
    static std::shared_ptr<StoryFrame> CreateFrame();

    /// Re-reads the id index after `frames` was changed from outside the passes.
    static void RebuildIndex();

    /// For tools: the token index each frame was created for, by frame id (-1 for the first
    /// frame); and the token index being turned into frames (-1 outside ConstructFrames).
    static std::vector<int> frameTokens;
    static int CurrentTokenIndex();
    /// The token index frame `id` was made for, or -1.
    static int TokenOfFrame(int32_t id);
};

}  // namespace lumen
