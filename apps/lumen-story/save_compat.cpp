/*
 * Turns both script versions into frame facts, builds a matcher over the new version's facts and
 * looks up each old frame in it. Only frames whose resume point moved enter the report.
 */
#include "save_compat.h"

#include "built_episode.h"
#include "story/frame_match.h"

namespace lumen {
namespace {

std::vector<FrameFacts> Facts(const std::string& script) {
    BuiltEpisode episode = BuildEpisodeWithLines(SplitScriptLines(script));
    ScriptPlaces places;
    // Both lambdas hold a reference to the local episode, so places must not outlive this call.
    places.lineOfFrame = [&episode](int32_t id) { return episode.LineOfFrame(id); };
    places.sectionOfLine = [&episode](int line) {
        const SectionHead* head = episode.SectionOfLine(line);
        return head ? head->name : std::string();
    };
    return CollectFrameFacts(episode.frames, places);
}

}  // namespace

SaveCompatReport CompareSaves(const std::string& oldScript, const std::string& newScript) {
    const std::vector<FrameFacts> before = Facts(oldScript);
    const FrameMatcher after(Facts(newScript));
    SaveCompatReport report;
    for (const FrameFacts& old : before) {
        // Counted before the skip below, so the total includes frames that have no move to report.
        ++report.framesCompared;
        const FrameMatcher::Found found = after.Locate(old);
        if (!found.resume || !found.Moved()) continue;
        SaveMove move;
        move.frame = old.id;
        move.oldLine = old.line;
        move.oldText = old.shown;
        move.resumeLine = found.resume->line;
        move.resumeText = found.resume->shown;
        // found.frame is read only when sameLine is set.
        move.meantLine = found.sameLine ? found.frame->line : 0;
        report.moves.push_back(std::move(move));
    }
    return report;
}

}  // namespace lumen
