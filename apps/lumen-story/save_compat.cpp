#include "save_compat.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <unordered_map>

#include "built_episode.h"

namespace lumen {
namespace {

// What a frame shows, with where it stands, copied out of the graph (the next build replaces it).
struct FrameFacts {
    int32_t id = -1;
    int line = 0;
    std::string content;  // kind, speaker and text (or options, or conditions)
    std::string shown;    // for the report
    std::string speaker;
    FrameType type = FrameType::NON_CONTSRUCTED;
    std::string section;
    std::string next, previous;  // contents of the neighbours
};

std::string Content(const StoryFrame& f) {
    std::string out = std::string(1, char('0' + int(f.type))) + '\x1f' + f.actor + '\x1f' + f.line;
    if (f.actor.empty() && f.line.empty()) {
        for (const auto& c : f.choices) out += '\x1f' + (c ? c->choiceText : std::string());
        for (const auto& b : f.branchConditions) out += '\x1f' + (b ? b->rawExpression : std::string());
    }
    return out;
}

std::string Shown(const StoryFrame& f) {
    if (!f.actor.empty() || !f.line.empty()) return f.actor + ": " + f.line;
    if (f.type == FrameType::CHOICE) {
        std::string out = "options";
        for (const auto& c : f.choices) out += std::string(out == "options" ? " " : " / ") + (c ? c->choiceText : "");
        return out;
    }
    if (f.type == FrameType::BRANCH && !f.branchConditions.empty() && f.branchConditions.front())
        return "condition " + f.branchConditions.front()->rawExpression;
    return "(no line)";
}

std::vector<FrameFacts> Facts(const std::string& script) {
    BuiltEpisode episode = BuildEpisodeWithLines(SplitScriptLines(script));
    std::unordered_map<int32_t, size_t> position;
    for (size_t i = 0; i < episode.frames.size(); ++i) position[episode.frames[i]->id] = i;
    std::vector<FrameFacts> out(episode.frames.size());
    for (size_t i = 0; i < episode.frames.size(); ++i) {
        const StoryFrame& f = *episode.frames[i];
        out[i].id = f.id;
        out[i].line = episode.LineOfFrame(f.id);
        out[i].content = Content(f);
        out[i].shown = Shown(f);
        out[i].speaker = f.actor;
        out[i].type = f.type;
        const SectionHead* head = episode.SectionOfLine(out[i].line);
        out[i].section = head ? head->name : std::string();
    }
    for (size_t i = 0; i < episode.frames.size(); ++i) {
        const StoryFrame& f = *episode.frames[i];
        auto next = position.find(f.type == FrameType::CHOICE && !f.choices.empty() && f.choices.front()
                                      ? f.choices.front()->exitFrame
                                      : f.exitFrame);
        if (next == position.end()) continue;
        out[i].next = out[next->second].content;
        if (out[next->second].previous.empty()) out[next->second].previous = out[i].content;
    }
    return out;
}

// The game's resume rule: the frame of the saved id, else the nearest id (the earlier on a tie),
// else the first frame. `byId` holds the positions of `frames` sorted by id.
const FrameFacts* Resume(const std::vector<FrameFacts>& frames, const std::vector<size_t>& byId, int32_t id) {
    if (byId.empty()) return nullptr;
    auto it = std::lower_bound(byId.begin(), byId.end(), id, [&](size_t p, int32_t v) { return frames[p].id < v; });
    const FrameFacts* best = nullptr;
    int64_t bestDistance = INT64_MAX;
    size_t bestPosition = SIZE_MAX;
    for (auto c : {it, it == byId.begin() ? byId.end() : std::prev(it)}) {
        if (c == byId.end()) continue;
        const FrameFacts& f = frames[*c];
        const int64_t d = std::llabs(int64_t(f.id) - int64_t(id));
        if (d < bestDistance || (d == bestDistance && *c < bestPosition)) {
            best = &f;
            bestDistance = d;
            bestPosition = *c;
        }
    }
    return best;
}

}  // namespace

SaveCompatReport CompareSaves(const std::string& oldScript, const std::string& newScript) {
    const std::vector<FrameFacts> before = Facts(oldScript);
    const std::vector<FrameFacts> after = Facts(newScript);
    // Lines of the same words are looked for in the same section first: a line said in many
    // places is then compared with few.
    std::unordered_map<std::string, std::vector<size_t>> byContent, bySection;
    for (size_t i = 0; i < after.size(); ++i) {
        byContent[after[i].content].push_back(i);
        bySection[after[i].content + '\x1e' + after[i].section].push_back(i);
    }
    std::vector<size_t> byId(after.size());
    for (size_t i = 0; i < after.size(); ++i) byId[i] = i;
    std::stable_sort(byId.begin(), byId.end(), [&](size_t a, size_t b) { return after[a].id < after[b].id; });
    SaveCompatReport report;
    for (const FrameFacts& old : before) {
        ++report.framesCompared;
        const FrameFacts* resume = Resume(after, byId, old.id);
        if (!resume) continue;
        // Resuming on the same words, in the same place: nothing moved.
        if (resume->content == old.content && resume->section == old.section && resume->next == old.next &&
            resume->previous == old.previous)
            continue;
        // The same line in the new version: same content, then the most alike surroundings.
        const FrameFacts* meant = nullptr;
        const std::vector<size_t>* candidates = nullptr;
        if (auto here = bySection.find(old.content + '\x1e' + old.section); here != bySection.end())
            candidates = &here->second;
        else if (auto anywhere = byContent.find(old.content); anywhere != byContent.end())
            candidates = &anywhere->second;
        if (candidates) {
            int bestScore = -1;
            for (size_t i : *candidates) {
                const FrameFacts& c = after[i];
                const int score = (c.section == old.section ? 4 : 0) + (c.next == old.next ? 2 : 0) +
                                  (c.previous == old.previous ? 2 : 0) + (c.id == old.id ? 1 : 0);
                if (score > bestScore) {
                    bestScore = score;
                    meant = &c;
                }
            }
        }
        if (meant == resume) continue;
        // A line whose words were edited: the save resumes on it if it stands where it stood.
        if (!meant && resume->type == old.type && resume->speaker == old.speaker &&
            (resume->next == old.next || resume->previous == old.previous))
            continue;
        SaveMove move;
        move.frame = old.id;
        move.oldLine = old.line;
        move.oldText = old.shown;
        move.resumeLine = resume->line;
        move.resumeText = resume->shown;
        move.meantLine = meant ? meant->line : 0;
        report.moves.push_back(std::move(move));
    }
    return report;
}

}  // namespace lumen
