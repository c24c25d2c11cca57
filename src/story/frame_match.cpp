/*
 * Copies comparable facts out of a frame graph and uses them to find an old frame again in a new
 * build. CollectFrameFacts fills what a frame shows and where it stands, then links neighbours by
 * their content. FrameMatcher indexes those facts by content, by content with section, and by id.
 * Locate starts from the id rule in Resume and departs from it when the content is found
 * elsewhere.
 */
#include "story/frame_match.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "story/tokenization_service.h"

namespace lumen {
namespace {

// Builds the comparison key. Options and conditions join it only when speaker and line are both
// empty, so a spoken frame is compared by kind, speaker and words alone. The separator keeps
// neighbouring fields from running together, and a null entry still adds one, which holds its
// place.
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

}  // namespace

std::vector<FrameFacts> CollectFrameFacts(const FrameList& frames, const ScriptPlaces& places) {
    // Maps an id to its list position; if an id occurs twice, the later frame wins. The list must
    // hold no null frames, as they are dereferenced unchecked.
    std::unordered_map<int32_t, size_t> position;
    for (size_t i = 0; i < frames.size(); ++i) position[frames[i]->id] = i;
    std::vector<FrameFacts> out(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const StoryFrame& f = *frames[i];
        out[i].id = f.id;
        out[i].line = places.lineOfFrame ? places.lineOfFrame(f.id) : 0;
        out[i].content = Content(f);
        out[i].shown = Shown(f);
        out[i].speaker = f.actor;
        out[i].type = f.type;
        out[i].section = places.sectionOfLine ? places.sectionOfLine(out[i].line) : std::string();
    }
    // A second loop is needed because a frame may lead to one further down the list, whose content
    // must already be filled in. A choice is followed through its first option. Content is never
    // empty, as it starts with the kind, so an empty previous means that no earlier frame in the
    // list has claimed it.
    for (size_t i = 0; i < frames.size(); ++i) {
        const StoryFrame& f = *frames[i];
        auto next = position.find(f.type == FrameType::CHOICE && !f.choices.empty() && f.choices.front()
                                      ? f.choices.front()->exitFrame
                                      : f.exitFrame);
        if (next == position.end()) continue;
        out[i].next = out[next->second].content;
        if (out[next->second].previous.empty()) out[next->second].previous = out[i].content;
    }
    return out;
}

std::vector<FrameFacts> CollectFrameFacts(const FrameList& frames, const TokenizationService& tokenizer) {
    // Goes from token index to processed line to source line, and adds 1 to the stored zero-based
    // line: a stored 9 becomes 10. An index out of range at either step gives 0, the mark for
    // unknown.
    auto tokenLine = [&tokenizer](int k) {
        if (k < 0 || size_t(k) >= tokenizer.tokenStringIndex.size()) return 0;
        const int processed = tokenizer.tokenStringIndex[size_t(k)];
        return processed >= 0 && size_t(processed) < tokenizer.stringSourceLines.size()
                   ? tokenizer.stringSourceLines[size_t(processed)] + 1
                   : 0;
    };
    std::vector<std::pair<int, std::string>> heads;
    for (size_t k = 0; k < tokenizer.tokenList.size(); ++k) {
        const tokenEntry& t = tokenizer.tokenList[k];
        if (t.token == Tokens::SECTION && !t.parameters.empty()) heads.emplace_back(tokenLine(int(k)), t.parameters[0]);
    }
    ScriptPlaces places;
    places.lineOfFrame = [tokenLine](int32_t id) { return tokenLine(FrameFormerService::TokenOfFrame(id)); };
    places.sectionOfLine = [&heads](int line) {
        auto it = std::upper_bound(heads.begin(), heads.end(), line,
                                   [](int l, const std::pair<int, std::string>& h) { return l < h.first; });
        return it == heads.begin() ? std::string() : std::prev(it)->second;
    };
    return CollectFrameFacts(frames, places);
}

FrameMatcher::FrameMatcher(std::vector<FrameFacts> frames) : frames_(std::move(frames)) {
    // Lines of the same words are looked for in the same section first: a line said in many
    // places is then compared with few.
    for (size_t i = 0; i < frames_.size(); ++i) {
        byContent_[frames_[i].content].push_back(i);
        bySection_[frames_[i].content + '\x1e' + frames_[i].section].push_back(i);
    }
    // Sorts positions instead of the facts, so frames_ keeps its list order and the positions
    // stored in the two maps stay right.
    byId_.resize(frames_.size());
    for (size_t i = 0; i < frames_.size(); ++i) byId_[i] = i;
    std::stable_sort(byId_.begin(), byId_.end(), [&](size_t a, size_t b) { return frames_[a].id < frames_[b].id; });
}

const FrameFacts* FrameMatcher::Resume(int32_t id) const {
    if (byId_.empty()) return nullptr;
    // The nearest id is either the first one not below the wanted id or the one just before it, so
    // two candidates are enough. With ids 10 and 14 and a wanted 12, both are 2 away and the frame
    // earlier in the list wins. Distances are taken in 64 bits because the difference of two
    // 32-bit ids can overflow.
    auto it = std::lower_bound(byId_.begin(), byId_.end(), id, [&](size_t p, int32_t v) { return frames_[p].id < v; });
    const FrameFacts* best = nullptr;
    int64_t bestDistance = INT64_MAX;
    size_t bestPosition = SIZE_MAX;
    for (auto c : {it, it == byId_.begin() ? byId_.end() : std::prev(it)}) {
        if (c == byId_.end()) continue;
        const FrameFacts& f = frames_[*c];
        const int64_t d = std::llabs(int64_t(f.id) - int64_t(id));
        if (d < bestDistance || (d == bestDistance && *c < bestPosition)) {
            best = &f;
            bestDistance = d;
            bestPosition = *c;
        }
    }
    return best;
}

// The pointers in the result point into frames_, so they must not outlive the matcher.
FrameMatcher::Found FrameMatcher::Locate(const FrameFacts& old) const {
    Found found;
    found.resume = Resume(old.id);
    found.frame = found.resume;
    if (!found.resume) return found;
    const FrameFacts& resume = *found.resume;
    // Resuming on the same words, in the same place: nothing moved.
    if (resume.content == old.content && resume.section == old.section && resume.next == old.next &&
        resume.previous == old.previous) {
        found.sameLine = true;
        return found;
    }
    // The same line in the new version: same content, then the most alike surroundings.
    const FrameFacts* meant = nullptr;
    const std::vector<size_t>* candidates = nullptr;
    if (auto here = bySection_.find(old.content + '\x1e' + old.section); here != bySection_.end())
        candidates = &here->second;
    else if (auto anywhere = byContent_.find(old.content); anywhere != byContent_.end())
        candidates = &anywhere->second;
    if (candidates) {
        // Starting at -1 lets a candidate that scores 0 be taken, so a non-empty list always
        // yields a line. One matching neighbour (2) outweighs a matching id (1), and on equal
        // scores the earlier candidate stays.
        int bestScore = -1;
        for (size_t i : *candidates) {
            const FrameFacts& c = frames_[i];
            const int score = (c.section == old.section ? 4 : 0) + (c.next == old.next ? 2 : 0) +
                              (c.previous == old.previous ? 2 : 0) + (c.id == old.id ? 1 : 0);
            if (score > bestScore) {
                bestScore = score;
                meant = &c;
            }
        }
    }
    if (meant) {
        found.frame = meant;
        found.sameLine = true;
        return found;
    }
    // A line whose words were edited: it is the same line if it stands where it stood. Landing
    // on the line that came after (or before) the old one means the old one was taken out.
    found.sameLine = resume.type == old.type && resume.speaker == old.speaker &&
                     (resume.next == old.next || resume.previous == old.previous) && resume.content != old.next &&
                     resume.content != old.previous;
    // Here frame still equals resume, so Moved() depends on sameLine alone.
    return found;
}

}  // namespace lumen
