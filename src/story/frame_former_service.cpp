#include "story/frame_former_service.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "platform/debug_log.h"
#include "story/frame_forming.h"
#include "story/macros.h"
#include "story/story_runtime.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

// [SECTION] State and look-ups  [SECTION] Building frames  [SECTION] Passes

namespace lumen {

// [SECTION] State and look-ups

FrameFormerService* FrameFormerService::singleton = nullptr;
FrameList FrameFormerService::frames;
int32_t FrameFormerService::frameCount = 0;
std::shared_ptr<StoryFrame> FrameFormerService::constructionFrame;
std::shared_ptr<StoryFrame> FrameFormerService::choiceSectionFrame;
FrameList FrameFormerService::choiceFrames;
FrameList FrameFormerService::branchingFrames;
std::vector<int> FrameFormerService::frameTokens;

namespace {

constexpr const char* kNoExitSection = "NoExitSection";
constexpr int kRepetitions = 100;

// Ids are given from 0 in creation order, so a table indexed by id is the look-up; ids that
// someone else put in the list far outside that range go to a hash map.
template <class T>
class IdTable {
public:
    IdTable(T absent, size_t denseSize) : absent_(absent), dense_(denseSize, absent) {}

    /// A table for the ids given so far (ids others put in the list beyond them go to the map).
    static IdTable For(const FrameList& list, T absent) {
        size_t limit = list.size() * 4 + 1024;
        return IdTable(absent, std::min(size_t(std::max(FrameFormerService::frameCount, 0)), limit));
    }

    T Get(int32_t id) const {
        if (id >= 0 && size_t(id) < dense_.size()) return dense_[size_t(id)];
        if (sparse_.empty()) return absent_;
        auto it = sparse_.find(id);
        return it == sparse_.end() ? absent_ : it->second;
    }
    void Set(int32_t id, T value) {
        if (id >= 0 && size_t(id) < dense_.size())
            dense_[size_t(id)] = value;
        else
            sparse_[id] = value;
    }

private:
    T absent_;
    std::vector<T> dense_;
    std::unordered_map<int32_t, T> sparse_;
};

// The id index of `frames`: frames by id, kept in step by the passes.
struct FrameIndex {
    std::vector<std::shared_ptr<StoryFrame>> dense;
    std::unordered_map<int32_t, std::shared_ptr<StoryFrame>> sparse;
    size_t live = 0;

    void Clear() {
        dense.clear();
        sparse.clear();
        live = 0;
    }
    void Put(const std::shared_ptr<StoryFrame>& f, size_t denseLimit) {
        const int32_t id = f->id;
        if (id >= 0 && size_t(id) < denseLimit) {
            if (size_t(id) >= dense.size()) dense.resize(std::max(size_t(id) + 1, dense.size() * 2));
            if (!dense[size_t(id)]) ++live;
            dense[size_t(id)] = f;
        } else {
            auto [it, inserted] = sparse.insert_or_assign(id, f);
            if (inserted) ++live;
        }
    }
    StoryFrame* Get(int32_t id) const {
        if (id >= 0 && size_t(id) < dense.size()) return dense[size_t(id)].get();
        if (sparse.empty()) return nullptr;
        auto it = sparse.find(id);
        return it == sparse.end() ? nullptr : it->second.get();
    }
    std::shared_ptr<StoryFrame> GetShared(int32_t id) const {
        if (id >= 0 && size_t(id) < dense.size()) return dense[size_t(id)];
        auto it = sparse.find(id);
        return it == sparse.end() ? nullptr : it->second;
    }
    void Erase(int32_t id) {
        if (id >= 0 && size_t(id) < dense.size()) {
            if (dense[size_t(id)]) {
                dense[size_t(id)].reset();
                --live;
            }
        } else if (sparse.erase(id)) {
            --live;
        }
    }
};

FrameIndex& Index() {
    static FrameIndex index;
    return index;
}

// Makes sure the index describes `frames` (others may have replaced the list).
FrameIndex& CurrentIndex() {
    FrameIndex& index = Index();
    if (index.live != FrameFormerService::frames.size()) FrameFormerService::RebuildIndex();
    return index;
}

// Frames are made in blocks: one allocation for many frames, next to each other in memory.
// Each frame's pointer shares its block's lifetime.
class FrameArena {
public:
    std::shared_ptr<StoryFrame> Make() {
        if (!block_ || used_ == block_->size()) {
            size_t size = block_ ? std::min<size_t>(block_->size() * 2, 4096) : 16;
            block_ = std::make_shared<std::vector<StoryFrame>>(size);
            used_ = 0;
        }
        return std::shared_ptr<StoryFrame>(block_, &(*block_)[used_++]);
    }
    void Reset() {
        block_.reset();
        used_ = 0;
    }

private:
    std::shared_ptr<std::vector<StoryFrame>> block_;
    size_t used_ = 0;
};

FrameArena& Arena() {
    static FrameArena arena;
    return arena;
}

int g_currentToken = -1;

bool IsJumpFrame(const StoryFrame& f) {
    return f.type == FrameType::NON_CONTSRUCTED && f.exitSection != kNoExitSection;
}

// Runs the static set-up once, before the first use.
struct StaticSetUp {
    StaticSetUp() { FrameFormerService::CleanAllData(); }
} g_staticSetUp;

}  // namespace

FrameFormerService::FrameFormerService() { singleton = this; }

FrameFormerService::~FrameFormerService() {
    if (singleton == this) singleton = nullptr;
}

void FrameFormerService::CleanAllData() {
    frames = FrameList();
    Index().Clear();
    Arena().Reset();
    frameTokens.clear();
    frameCount = 0;
    constructionFrame = nullptr;
    choiceSectionFrame = nullptr;
    choiceFrames = FrameList();
    branchingFrames = FrameList();
    constructionFrame = CreateFrame();
    if (singleton) singleton->frameList = nullptr;
}

std::shared_ptr<StoryFrame> FrameFormerService::CreateFrame() {
    auto frame = Arena().Make();
    frame->id = frameCount++;
    frames.push_back(frame);
    Index().Put(frame, size_t(frameCount) + 1024);
    if (frameTokens.size() <= size_t(frame->id)) frameTokens.resize(size_t(frame->id) + 1, -1);
    frameTokens[size_t(frame->id)] = g_currentToken;
    if (constructionFrame) constructionFrame->exitFrame = frame->id;
    constructionFrame = frame;
    return frame;
}

int FrameFormerService::CurrentTokenIndex() { return g_currentToken; }

int FrameFormerService::TokenOfFrame(int32_t id) {
    return id >= 0 && size_t(id) < frameTokens.size() ? frameTokens[size_t(id)] : -1;
}

void FrameFormerService::RebuildIndex() {
    auto& index = Index();
    index.Clear();
    size_t limit = std::max(size_t(std::max(frameCount, 0)), frames.size() * 4) + 1024;
    for (const auto& f : frames) index.Put(f, limit);
}

std::shared_ptr<StoryFrame> FrameFormerService::FindFrame(int32_t id) { return CurrentIndex().GetShared(id); }

std::shared_ptr<StoryFrame> FrameFormerService::GetFrame(int32_t id) {
    if (auto f = FindFrame(id)) return f;
    return frames.empty() ? nullptr : frames.front();
}

void FrameFormerService::NotifyIdSwitch(int32_t oldID, int32_t newID) {
    for (const auto& f : frames) {
        if (f->exitFrame == oldID) f->exitFrame = newID;
        if (f->negativeBranchFrame == oldID) f->negativeBranchFrame = newID;
        for (const auto& c : f->choices) {
            if (c->exitFrame == oldID) c->exitFrame = newID;
        }
    }
}

// [SECTION] Building frames

namespace {

using forming::FormError;
using forming::MakeOption;
using forming::Param;
using forming::ParseOrThrow;

void FormToken(const tokenEntry& token) {
    using S = FrameFormerService;
    switch (token.token) {
        case Tokens::SECTION: {
            if (S::choiceSectionFrame) {
                S::choiceSectionFrame = nullptr;
                S::choiceFrames.clear();
            }
            auto f = S::CreateFrame();
            f->section = Param(token, 0);
            break;
        }
        case Tokens::DIVERT: {
            auto f = S::CreateFrame();
            f->exitSection = Param(token, 0);
            break;
        }
        case Tokens::CHOICE:
        case Tokens::ONCE_CHOICE: {
            const bool once = token.token == Tokens::ONCE_CHOICE;
            if (!S::choiceSectionFrame) {
                auto c = S::CreateFrame();
                S::choiceSectionFrame = c;
                c->type = FrameType::CHOICE;
                auto n = S::CreateFrame();
                c->choices.push_back(MakeOption(token, n->id, once));
            } else {
                S::choiceFrames.push_back(S::constructionFrame);
                auto n = S::CreateFrame();
                auto option = MakeOption(token, n->id, once);
                S::choiceSectionFrame->choices.push_back(option);
            }
            break;
        }
        case Tokens::GATHER: {
            auto e = S::CreateFrame();
            S::choiceFrames.push_back(e);
            S::choiceSectionFrame = nullptr;
            auto g = S::CreateFrame();
            g->section = "gather" + std::to_string(g->id);
            for (const auto& f : S::choiceFrames) f->exitSection = g->section;
            S::choiceFrames.clear();
            break;
        }
        case Tokens::LOGICIF: {
            auto b = S::CreateFrame();
            b->branchConditions.push_back(std::make_shared<BranchConditions>(Param(token, 0)));
            b->type = FrameType::BRANCH;
            S::branchingFrames.push_back(b);
            break;
        }
        case Tokens::LOGICELSE: {
            if (S::branchingFrames.empty()) throw FormError("no open conditional block for the else line");
            auto b = S::branchingFrames.back();
            S::branchingFrames.pop_back();
            S::constructionFrame->needsPositiveConnect = true;
            S::branchingFrames.push_back(S::constructionFrame);
            auto n = S::CreateFrame();
            b->negativeBranchFrame = n->id;
            break;
        }
        case Tokens::LOGICEND: {
            if (S::branchingFrames.empty()) break;
            auto n = S::CreateFrame();
            auto p = S::branchingFrames.back();
            S::branchingFrames.pop_back();
            if (p->needsPositiveConnect)
                p->exitFrame = n->id;
            else
                p->negativeBranchFrame = n->id;
            break;
        }
        case Tokens::MACROS: {
            auto f = S::CreateFrame();
            f->macroses.push_back(Macros::Create(token.parameters));
            break;
        }
        case Tokens::SETVAR: {
            auto f = S::CreateFrame();
            f->variableChanges.push_back(std::make_shared<GameVariable>(token.parameters));
            break;
        }
        case Tokens::CREATEVAR: {
            int32_t value = ParseOrThrow(Param(token, 1));
            auto change = std::make_shared<GameVariable>(Param(token, 0), value);
            auto f = S::CreateFrame();
            f->variableChanges.push_back(change);
            break;
        }
        case Tokens::PURETEXT: {
            auto f = S::CreateFrame();
            f->actor = Param(token, 0);
            f->line = Param(token, 1);
            f->type = FrameType::TEXT;
            break;
        }
    }
}

}  // namespace

void FrameFormerService::ConstructFrames() {
    static const std::vector<tokenEntry> none;
    ConstructFrames(TokenizationService::singleton ? TokenizationService::singleton->tokenList : none);
}

void FrameFormerService::ConstructFrames(const std::vector<tokenEntry>& tokens) {
    frames.reserve(frames.size() + tokens.size() * 2);
    for (size_t k = 0; k < tokens.size(); ++k) {
        g_currentToken = int(k);
        try {
            FormToken(tokens[k]);
        } catch (const std::exception& e) {
            DebugLog::Error(forming::FormErrorText(tokens[k], k, e.what()));
        }
    }
    g_currentToken = -1;
    frameList = &frames;
}

// [SECTION] Passes

void FrameFormerService::ConnectExitSections() {
    // One walk reads every frame's section and finds the jumps; only the names some frame jumps
    // to are looked up, and for each, the first two holders in list order are enough to skip the
    // jumping frame itself.
    struct Holders {
        size_t pos[2];
        int count = 0;
    };
    const size_t n = frames.size();
    std::vector<std::string_view> sections(n);
    std::vector<int32_t> ids(n);
    std::vector<size_t> jumps;
    for (size_t i = 0; i < n; ++i) {
        const StoryFrame& f = *frames[i];
        sections[i] = f.section;
        ids[i] = f.id;
        if (f.exitSection != kNoExitSection) jumps.push_back(i);
    }
    if (jumps.empty()) return;
    std::unordered_map<std::string_view, Holders> wanted;
    for (size_t j : jumps) {
        std::string_view exit = frames[j]->exitSection;
        wanted.try_emplace(exit);
        size_t dot = exit.rfind('.');
        if (dot != std::string_view::npos) wanted.try_emplace(exit.substr(dot + 1));
    }
    const std::string_view noSection = "NoSection";
    const bool noSectionWanted = wanted.count(noSection) > 0;
    for (size_t i = 0; i < n; ++i) {
        if (!noSectionWanted && sections[i] == noSection) continue;
        auto it = wanted.find(sections[i]);
        if (it == wanted.end()) continue;
        Holders& h = it->second;
        if (h.count < 2) h.pos[h.count++] = i;
    }
    auto firstOther = [&](std::string_view name, int32_t selfId) -> size_t {
        auto it = wanted.find(name);
        if (it == wanted.end()) return SIZE_MAX;
        for (int k = 0; k < it->second.count; ++k) {
            size_t p = it->second.pos[k];
            if (ids[p] != selfId) return p;
        }
        return SIZE_MAX;
    };
    for (size_t j : jumps) {
        StoryFrame& f = *frames[j];
        std::string_view exit = f.exitSection;
        size_t best = firstOther(exit, f.id);
        size_t dot = exit.rfind('.');
        if (dot != std::string_view::npos) best = std::min(best, firstOther(exit.substr(dot + 1), f.id));
        if (best == SIZE_MAX) {
            DebugLog::Warning("Unconnected Frame " + std::to_string(f.id));
        } else {
            f.exitFrame = ids[best];
        }
    }
}

void FrameFormerService::PruneUnusedFrames() {
    // A frame goes in the repetition after the last of the frames that refer to it; so the
    // repetition of every removal is known from one walk, and the 100 repetitions need not run.
    // Every frame is read once, into the ids and references this works on.
    const size_t n = frames.size();
    if (n == 0) return;
    std::vector<int32_t> ids(n);
    std::vector<uint32_t> edgeStart(n + 1, 0);
    std::vector<int32_t> edges;  // referenced ids, then positions
    edges.reserve(n + n / 4);
    for (size_t i = 0; i < n; ++i) {
        const StoryFrame& f = *frames[i];
        ids[i] = f.id;
        edgeStart[i] = uint32_t(edges.size());
        switch (f.type) {
            case FrameType::NON_CONTSRUCTED:
            case FrameType::TEXT: edges.push_back(f.exitFrame); break;
            case FrameType::CHOICE:
                for (const auto& c : f.choices) edges.push_back(c->exitFrame);
                break;
            case FrameType::BRANCH:
                edges.push_back(f.exitFrame);
                edges.push_back(f.negativeBranchFrame);
                break;
        }
    }
    edgeStart[n] = uint32_t(edges.size());
    IdTable<int32_t> position = IdTable<int32_t>::For(frames, -1);
    for (size_t i = 0; i < n; ++i) position.Set(ids[i], int32_t(i));
    std::vector<uint32_t> referrers(n, 0);
    for (int32_t& e : edges) {
        e = position.Get(e);
        if (e >= 0) ++referrers[size_t(e)];
    }
    std::vector<uint8_t> level(n, 0);  // 0: stays
    std::vector<uint32_t> current, next;
    for (size_t i = 1; i < n; ++i) {
        if (referrers[i] == 0) current.push_back(uint32_t(i));
    }
    if (current.empty()) return;
    for (int rep = 1; rep <= kRepetitions && !current.empty(); ++rep) {
        next.clear();
        for (uint32_t i : current) {
            level[i] = uint8_t(rep);
            for (uint32_t e = edgeStart[i]; e < edgeStart[i + 1]; ++e) {
                int32_t t = edges[e];
                if (t >= 0 && --referrers[size_t(t)] == 0 && t != 0) next.push_back(uint32_t(t));
            }
        }
        current.swap(next);
    }
    // Warnings by repetition, and in list order within one.
    std::vector<std::vector<uint32_t>> byLevel(kRepetitions + 1);
    for (size_t i = 0; i < n; ++i) {
        if (level[i] > 0) byLevel[level[i]].push_back(uint32_t(i));
    }
    for (int rep = 1; rep <= kRepetitions; ++rep) {
        for (uint32_t i : byLevel[size_t(rep)]) DebugLog::Warning("Pruned frame " + std::to_string(ids[i]));
    }
    auto& index = Index();
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (level[i] > 0) {
            index.Erase(ids[i]);
        } else {
            if (out != i) frames[out] = std::move(frames[i]);
            ++out;
        }
    }
    frames.resize(out);
}

void FrameFormerService::ConnectNCForward() {
    // Instead of rewriting every reference at each merge, a merged id forwards to the frame it
    // went into, and references are rewritten once per pass; the ids read are the same.
    constexpr int32_t kNone = INT32_MIN;
    auto& index = CurrentIndex();
    IdTable<int32_t> forward = IdTable<int32_t>::For(frames, kNone);
    std::vector<int32_t> chain;
    auto resolve = [&](int32_t id) {
        int32_t r = id;
        for (int32_t next = forward.Get(r); next != kNone; next = forward.Get(r)) {
            chain.push_back(r);
            r = next;
        }
        // Shorten the chain for the next look-up.
        for (int32_t c : chain) forward.Set(c, r);
        chain.clear();
        return r;
    };
    long long total = 0;
    std::vector<uint8_t> removed;
    // Only data-only frames act, and a pass never makes one: after the first pass only those that
    // stayed are walked again (in list order, as the whole walk would meet them).
    std::vector<size_t> candidates;  // positions
    for (size_t i = 0; i < frames.size(); ++i) {
        const StoryFrame& f = *frames[i];
        if (f.type == FrameType::NON_CONTSRUCTED && f.exitSection == kNoExitSection) candidates.push_back(i);
    }
    for (int pass = 0; pass < kRepetitions && !candidates.empty(); ++pass) {
        long long merges = 0;
        removed.assign(frames.size(), 0);
        size_t keep = 0;
        for (size_t i : candidates) {
            StoryFrame& f = *frames[i];
            StoryFrame* g = index.Get(resolve(f.exitFrame));
            if (!g) {
                candidates[keep++] = i;
                continue;
            }
            g->AddFrameData(f);
            if (g != &f) forward.Set(f.id, g->id);
            removed[i] = 1;
            index.Erase(f.id);
            ++merges;
        }
        candidates.resize(keep);
        if (merges == 0) break;
        total += merges;
        // Compact the list; the frames that stayed candidates move with it.
        std::vector<size_t> moved(frames.size());
        size_t out = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (removed[i]) continue;
            moved[i] = out;
            if (out != i) frames[out] = std::move(frames[i]);
            ++out;
        }
        frames.resize(out);
        for (size_t& c : candidates) c = moved[c];
        for (const auto& f : frames) {
            f->exitFrame = resolve(f->exitFrame);
            f->negativeBranchFrame = resolve(f->negativeBranchFrame);
            for (const auto& c : f->choices) c->exitFrame = resolve(c->exitFrame);
        }
    }
    DebugLog::Warning("Forwarded NC total " + std::to_string(total));
}

void FrameFormerService::ConnectNCExitSections() {
    auto& index = CurrentIndex();
    // Whether a jump frame's chain of jump frames runs into a loop. Copies in this pass never
    // change that, so it is decided once: 1 on the walk, 2 no loop, 3 loop.
    IdTable<uint8_t> state = IdTable<uint8_t>::For(frames, 0);
    std::vector<StoryFrame*> path;
    auto runsIntoLoop = [&](StoryFrame* start) {
        path.clear();
        StoryFrame* f = start;
        uint8_t verdict = 2;
        while (true) {
            uint8_t s = state.Get(f->id);
            if (s != 0) {
                verdict = s == 2 ? 2 : 3;
                break;
            }
            state.Set(f->id, 1);
            path.push_back(f);
            StoryFrame* next = index.Get(f->exitFrame);
            if (!next || !IsJumpFrame(*next)) break;
            f = next;
        }
        for (StoryFrame* p : path) state.Set(p->id, verdict);
        return verdict == 3;
    };
    // Positions of the jump frames; nothing else takes part in this pass.
    std::vector<size_t> jumps;
    std::vector<uint8_t> loop;  // per jump: 0 fine, 1 loop not yet reported, 2 reported
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!IsJumpFrame(*frames[i])) continue;
        jumps.push_back(i);
        loop.push_back(runsIntoLoop(frames[i].get()) ? 1 : 0);
    }
    long long total = 0;
    for (int pass = 0; pass < kRepetitions && !jumps.empty(); ++pass) {
        long long copies = 0;
        size_t keep = 0;
        for (size_t k = 0; k < jumps.size(); ++k) {
            StoryFrame& f = *frames[jumps[k]];
            if (!IsJumpFrame(f)) continue;  // resolved: leaves the pass for good
            if (loop[k]) {
                if (loop[k] == 1) {
                    DebugLog::Error("Jump loop at frame " + std::to_string(f.id));
                    loop[k] = 2;
                }
            } else if (StoryFrame* g = index.Get(f.exitFrame)) {
                f.AddFrame(*g);
                ++copies;
            }
            if (IsJumpFrame(f)) {
                jumps[keep] = jumps[k];
                loop[keep] = loop[k];
                ++keep;
            }
        }
        jumps.resize(keep);
        loop.resize(keep);
        if (copies == 0) break;
        total += copies;
    }
    DebugLog::Warning("Connected NC exits section total " + std::to_string(total));
}

void FrameFormerService::ConnectTextToChoiceOrBranch() {
    auto& index = CurrentIndex();
    long long joins = 0;
    for (const auto& fp : frames) {
        StoryFrame& f = *fp;
        if (f.type != FrameType::TEXT || f.exitSection != kNoExitSection) continue;
        StoryFrame* g = index.Get(f.exitFrame);
        if (!g) continue;
        if ((g->type != FrameType::CHOICE && g->type != FrameType::BRANCH) || !g->actor.empty() || !g->line.empty())
            continue;
        std::string actor = std::move(f.actor), line = std::move(f.line);
        f.AddFrame(*g);
        f.actor = std::move(actor);
        f.line = std::move(line);
        ++joins;
    }
    DebugLog::Warning("Connected Text to next choices or branches " + std::to_string(joins));
}

void FrameFormerService::NotifyMacroses() {
    static const std::vector<std::string> kDefaultEmotion = {"E", "normal"};
    for (const auto& fp : frames) {
        StoryFrame& h = *fp;
        bool hasEmotion = false;
        for (size_t i = 0; i < h.macroses.size(); ++i) {
            Macros* m = h.macroses[i].get();
            m->OnFinishedForming(h);
            if (dynamic_cast<EmotionMacros*>(m)) hasEmotion = true;
        }
        if (!hasEmotion) {
            auto emotion = std::make_shared<EmotionMacros>(kDefaultEmotion);
            h.macroses.push_back(emotion);
            emotion->OnFinishedForming(h);
        }
    }
}

void FrameFormerService::ValidateViewModels() {
    for (size_t i = 0; i < frames.size(); ++i) {
        const StoryFrame& f = *frames[i];
        if (f.type == FrameType::BRANCH && f.negativeBranchFrame <= 0) {
            DebugLog::Error("Строчка с уловием не имеет выхода " + std::to_string(i));
        }
    }
    if (frames.empty()) return;
    auto& index = CurrentIndex();
    StoryFrame* first = frames.front().get();
    auto get = [&](int32_t id) {
        StoryFrame* f = index.Get(id);
        return f ? f : first;
    };
    IdTable<uint8_t> visited = IdTable<uint8_t>::For(frames, 0);
    // Depth first, true part before false part, options in order: a stack of (frame, parent).
    std::vector<std::pair<StoryFrame*, StoryFrame*>> stack;
    stack.emplace_back(first, first);
    auto inherit = [](std::string& value, const std::string& parent) {
        if (value == "None" && !parent.empty() && parent != "None") value = parent;
    };
    while (!stack.empty()) {
        auto [f, p] = stack.back();
        stack.pop_back();
        while (true) {
            if (visited.Get(f->id)) break;
            visited.Set(f->id, 1);
            inherit(f->sfvm.background, p->sfvm.background);
            inherit(f->sfvm.music, p->sfvm.music);
            inherit(f->sfvm.postProcessLayer, p->sfvm.postProcessLayer);
            inherit(f->sfvm.particles, p->sfvm.particles);
            if (f->type == FrameType::BRANCH) {
                stack.emplace_back(get(f->negativeBranchFrame), f);
                stack.emplace_back(get(f->exitFrame), f);
                break;
            }
            if (f->type == FrameType::CHOICE) {
                for (size_t k = f->choices.size(); k-- > 0;) stack.emplace_back(get(f->choices[k]->exitFrame), f);
                break;
            }
            p = f;
            f = get(f->exitFrame);
        }
    }
}

void FrameFormerService::RunPasses() {
    ConnectExitSections();
    PruneUnusedFrames();
    ConnectNCForward();
    PruneUnusedFrames();
    ConnectNCExitSections();
    PruneUnusedFrames();
    ConnectTextToChoiceOrBranch();
    PruneUnusedFrames();
    NotifyMacroses();
    ValidateViewModels();
}

}  // namespace lumen
