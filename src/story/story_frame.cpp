/*
 * Merges one frame into another: lists grow at the end, while single values are replaced by those
 * of the added frame.
 */
#include "story/story_frame.h"

namespace lumen {

void StoryFrame::AddFrameData(const StoryFrame& addFrame) {
    // Copies of the added lists first: the added frame may be this frame.
    auto macrosCopy = addFrame.macroses;
    auto changesCopy = addFrame.variableChanges;
    // The order of the entries is kept: two macros here and one added give three, with the added
    // one last.
    macroses.insert(macroses.end(), macrosCopy.begin(), macrosCopy.end());
    variableChanges.insert(variableChanges.end(), changesCopy.begin(), changesCopy.end());
}

void StoryFrame::AddFrame(const StoryFrame& addFrame) {
    AddFrameData(addFrame);
    type = addFrame.type;
    actor = addFrame.actor;
    line = addFrame.line;
    // Copied for the same reason as in AddFrameData: a vector's own range must not be inserted
    // into itself.
    auto choicesCopy = addFrame.choices;
    auto conditionsCopy = addFrame.branchConditions;
    choices.insert(choices.end(), choicesCopy.begin(), choicesCopy.end());
    branchConditions.insert(branchConditions.end(), conditionsCopy.begin(), conditionsCopy.end());
    exitSection = addFrame.exitSection;
    negativeBranchFrame = addFrame.negativeBranchFrame;
    needsPositiveConnect = addFrame.needsPositiveConnect;
    exitFrame = addFrame.exitFrame;
}

}  // namespace lumen
