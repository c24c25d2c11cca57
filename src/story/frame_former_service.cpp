#include "story/frame_former_service.h"

#include <stdexcept>
#include <unordered_set>

#include "platform/debug_log.h"
#include "story/macros.h"
#include "story/story_runtime.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

// [SECTION] State  [SECTION] Building frames  [SECTION] Passes  [SECTION] Look-ups

namespace lumen {

// [SECTION] State

FrameFormerService* FrameFormerService::singleton = nullptr;
FrameList FrameFormerService::frames;
int32_t FrameFormerService::frameCount = 0;
std::shared_ptr<StoryFrame> FrameFormerService::constructionFrame;
std::shared_ptr<StoryFrame> FrameFormerService::choiceSectionFrame;
FrameList FrameFormerService::choiceFrames;
FrameList FrameFormerService::branchingFrames;
std::unordered_map<int32_t, int> FrameFormerService::frameTokens;

namespace {

constexpr const char* kNoExitSection = "NoExitSection";
constexpr int kRepetitions = 100;

std::unordered_map<int32_t, std::shared_ptr<StoryFrame>>& Index() {
    static std::unordered_map<int32_t, std::shared_ptr<StoryFrame>> index;
    return index;
}

int g_currentToken = -1;

/// One token that cannot be turned into frames; what() is the description that is logged.
class FormError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const std::string& Param(const tokenEntry& token, size_t i) {
    if (i >= token.parameters.size()) throw FormError("parameter " + std::to_string(i) + " is missing");
    return token.parameters[i];
}

int32_t ParseOrThrow(const std::string& text) {
    auto parsed = ParseInt32(text);
    if (!parsed) throw FormError("'" + text + "' is not an integer");
    return *parsed;
}

bool IsJumpFrame(const StoryFrame& f) { return f.type == FrameType::NON_CONTSRUCTED && f.exitSection != kNoExitSection; }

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
    Index().clear();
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
    auto frame = std::make_shared<StoryFrame>();
    frame->id = frameCount++;
    frames.push_back(frame);
    Index()[frame->id] = frame;
    frameTokens[frame->id] = g_currentToken;
    if (constructionFrame) constructionFrame->exitFrame = frame->id;
    constructionFrame = frame;
    return frame;
}

int FrameFormerService::CurrentTokenIndex() { return g_currentToken; }

void FrameFormerService::RebuildIndex() {
    auto& index = Index();
    index.clear();
    index.reserve(frames.size());
    for (const auto& f : frames) index.emplace(f->id, f);
}

std::shared_ptr<StoryFrame> FrameFormerService::FindFrame(int32_t id) {
    auto& index = Index();
    if (index.size() != frames.size()) RebuildIndex();
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
}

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

std::shared_ptr<StoryFrameChoice> MakeOption(const tokenEntry& token, int32_t exitFrame, bool isOnce) {
    auto choice = std::make_shared<StoryFrameChoice>();
    choice->choiceVariableSave = Param(token, 0);
    const std::string& suffix = Param(token, 1);
    size_t plus = suffix.find('+');
    if (plus != std::string::npos) {
        choice->statName = suffix.substr(0, plus);
        choice->statLevel = ParseOrThrow(suffix.substr(plus + 1));
    } else {
        auto n = ParseInt32(suffix);
        if (!n) throw FormError("'" + suffix + "' is neither a stat requirement nor an integer");
        if (*n >= 0) {
            choice->pricedID = *n;
            if (StoryServer* server = StoryRuntime::Server()) {
                std::weak_ptr<StoryFrameChoice> weak = choice;
                server->FetchChoicePrice(*n, [weak](const std::string& answer) {
                    auto target = weak.lock();
                    if (!target) return;
                    if (auto price = ParseInt32(answer)) target->price = *price;
                });
            }
        }
    }
    const std::string& kind = Param(token, 2);
    auto type = ChoiceTypeFromName(kind);
    if (!type) throw FormError("'" + kind + "' names no choice kind");
    choice->type = *type;
    auto piece = [&](size_t i) -> const std::string& {
        if (i >= token.parameters.size()) throw FormError("the option lacks piece " + std::to_string(i - 2));
        return token.parameters[i];
    };
    switch (*type) {
        case ChoiceType::ITEM:
            choice->itemTexture = piece(3);
            choice->choiceText = piece(4);
            break;
        case ChoiceType::HERO:
            choice->character = piece(3);
            choice->layer = piece(4);
            choice->updatedLook = piece(5);
            choice->choiceText = piece(6);
            break;
        case ChoiceType::TEXT:
            choice->choiceText = piece(3);
            break;
    }
    choice->exitFrame = exitFrame;
    choice->isOnceChoice = isOnce;
    return choice;
}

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
            if (p->needsPositiveConnect) p->exitFrame = n->id;
            else p->negativeBranchFrame = n->id;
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
            DebugLog::Error("Строчка " + JoinText(tokens[k].parameters, " ") + "(примерный номер строки: " +
                            std::to_string(k) + ") ломает создание фреймов. \nПо причине " + e.what());
        }
    }
    g_currentToken = -1;
    frameList = &frames;
}

// [SECTION] Passes

void FrameFormerService::ConnectExitSections() {
    // The first two frames (in list order) of every section name: enough to skip the frame itself.
    struct Holders {
        size_t pos[2];
        int count = 0;
    };
    std::unordered_map<std::string, Holders> sections;
    sections.reserve(frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        Holders& h = sections[frames[i]->section];
        if (h.count < 2) h.pos[h.count++] = i;
    }
    auto firstOther = [&](const std::string& name, int32_t selfId) -> size_t {
        auto it = sections.find(name);
        if (it == sections.end()) return SIZE_MAX;
        for (int k = 0; k < it->second.count; ++k) {
            size_t p = it->second.pos[k];
            if (frames[p]->id != selfId) return p;
        }
        return SIZE_MAX;
    };
    for (const auto& f : frames) {
        if (f->exitSection == kNoExitSection) continue;
        size_t best = firstOther(f->exitSection, f->id);
        size_t dot = f->exitSection.rfind('.');
        if (dot != std::string::npos) best = std::min(best, firstOther(f->exitSection.substr(dot + 1), f->id));
        if (best == SIZE_MAX) {
            DebugLog::Warning("Unconnected Frame " + std::to_string(f->id));
        } else {
            f->exitFrame = frames[best]->id;
        }
    }
}

void FrameFormerService::PruneUnusedFrames() {
    // A frame goes in the repetition after the last of the frames that refer to it; so the
    // repetition of every removal is known from one walk, and the 100 repetitions need not run.
    const size_t n = frames.size();
    if (n == 0) return;
    std::unordered_map<int32_t, uint32_t> position;
    position.reserve(n);
    for (size_t i = 0; i < n; ++i) position.emplace(frames[i]->id, uint32_t(i));

    std::vector<uint32_t> edgeStart(n + 1, 0);
    std::vector<uint32_t> edges;
    edges.reserve(n + n / 2);
    std::vector<uint32_t> referrers(n, 0);
    auto addEdge = [&](int32_t id) {
        auto it = position.find(id);
        if (it == position.end()) return;
        edges.push_back(it->second);
        ++referrers[it->second];
    };
    for (size_t i = 0; i < n; ++i) {
        const StoryFrame& f = *frames[i];
        edgeStart[i] = uint32_t(edges.size());
        switch (f.type) {
            case FrameType::NON_CONTSRUCTED:
            case FrameType::TEXT: addEdge(f.exitFrame); break;
            case FrameType::CHOICE:
                for (const auto& c : f.choices) addEdge(c->exitFrame);
                break;
            case FrameType::BRANCH:
                addEdge(f.exitFrame);
                addEdge(f.negativeBranchFrame);
                break;
        }
    }
    edgeStart[n] = uint32_t(edges.size());

    std::vector<int> level(n, 0);  // 0: stays
    std::vector<uint32_t> current, next;
    for (size_t i = 1; i < n; ++i) {
        if (referrers[i] == 0) current.push_back(uint32_t(i));
    }
    for (int rep = 1; rep <= kRepetitions && !current.empty(); ++rep) {
        next.clear();
        for (uint32_t i : current) {
            level[i] = rep;
            for (uint32_t e = edgeStart[i]; e < edgeStart[i + 1]; ++e) {
                uint32_t t = edges[e];
                if (--referrers[t] == 0 && t != 0) next.push_back(t);
            }
        }
        current.swap(next);
    }

    std::vector<std::vector<uint32_t>> byLevel(kRepetitions + 1);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
        if (level[i] > 0) {
            byLevel[level[i]].push_back(uint32_t(i));
            any = true;
        }
    }
    if (!any) return;
    for (int rep = 1; rep <= kRepetitions; ++rep) {
        for (uint32_t i : byLevel[rep]) DebugLog::Warning("Pruned frame " + std::to_string(frames[i]->id));
    }
    auto& index = Index();
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        if (level[i] > 0) {
            index.erase(frames[i]->id);
        } else {
            if (out != i) frames[out] = std::move(frames[i]);
            ++out;
        }
    }
    frames.resize(out);
}

void FrameFormerService::ConnectNCForward() {
    // Instead of rewriting every reference at each merge, merged ids forward to their
    // successor and references are rewritten once per pass; the ids read are the same.
    std::unordered_map<int32_t, int32_t> forward;
    auto resolve = [&](int32_t id) {
        int32_t r = id;
        for (auto it = forward.find(r); it != forward.end(); it = forward.find(r)) r = it->second;
        // Shorten the chain for the next look-up.
        for (auto it = forward.find(id); it != forward.end() && it->second != r; it = forward.find(id)) {
            int32_t nextId = it->second;
            it->second = r;
            id = nextId;
        }
        return r;
    };
    auto& index = Index();
    if (index.size() != frames.size()) RebuildIndex();
    long long total = 0;
    for (int pass = 0; pass < kRepetitions; ++pass) {
        long long merges = 0;
        std::vector<char> removed(frames.size(), 0);
        for (size_t i = 0; i < frames.size(); ++i) {
            StoryFrame& f = *frames[i];
            if (f.type != FrameType::NON_CONTSRUCTED || f.exitSection != kNoExitSection) continue;
            auto it = index.find(resolve(f.exitFrame));
            if (it == index.end()) continue;
            StoryFrame& g = *it->second;
            g.AddFrameData(f);
            if (&g != &f) forward[f.id] = g.id;
            removed[i] = 1;
            index.erase(f.id);
            ++merges;
        }
        if (merges == 0) break;
        total += merges;
        size_t out = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            if (removed[i]) continue;
            if (out != i) frames[out] = std::move(frames[i]);
            ++out;
        }
        frames.resize(out);
        for (const auto& f : frames) {
            f->exitFrame = resolve(f->exitFrame);
            f->negativeBranchFrame = resolve(f->negativeBranchFrame);
            for (const auto& c : f->choices) c->exitFrame = resolve(c->exitFrame);
        }
        forward.clear();
    }
    DebugLog::Warning("Forwarded NC total " + std::to_string(total));
}

void FrameFormerService::ConnectNCExitSections() {
    auto& index = Index();
    if (index.size() != frames.size()) RebuildIndex();
    // Whether a jump frame's chain of jump frames runs into a loop. Copies in this pass never
    // change that, so it is decided once: 1 on the walk, 2 no loop, 3 loop.
    std::unordered_map<int32_t, char> state;
    std::vector<StoryFrame*> path;
    auto runsIntoLoop = [&](StoryFrame* start) {
        path.clear();
        StoryFrame* f = start;
        char verdict = 2;
        while (true) {
            auto s = state.find(f->id);
            if (s != state.end()) {
                verdict = s->second == 2 ? 2 : 3;
                break;
            }
            state[f->id] = 1;
            path.push_back(f);
            auto it = index.find(f->exitFrame);
            if (it == index.end() || !IsJumpFrame(*it->second)) break;
            f = it->second.get();
        }
        for (StoryFrame* p : path) state[p->id] = verdict;
        return verdict == 3;
    };
    std::vector<char> loop(frames.size(), 0);
    for (size_t i = 0; i < frames.size(); ++i) {
        if (IsJumpFrame(*frames[i])) loop[i] = runsIntoLoop(frames[i].get());
    }
    long long total = 0;
    for (int pass = 0; pass < kRepetitions; ++pass) {
        long long copies = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            StoryFrame& f = *frames[i];
            if (!IsJumpFrame(f)) continue;
            if (loop[i]) {
                if (loop[i] == 1) {
                    DebugLog::Error("Jump loop at frame " + std::to_string(f.id));
                    loop[i] = 2;
                }
                continue;
            }
            auto it = index.find(f.exitFrame);
            if (it == index.end()) continue;
            f.AddFrame(*it->second);
            ++copies;
        }
        if (copies == 0) break;
        total += copies;
    }
    DebugLog::Warning("Connected NC exits section total " + std::to_string(total));
}

void FrameFormerService::ConnectTextToChoiceOrBranch() {
    long long joins = 0;
    for (const auto& fp : frames) {
        StoryFrame& f = *fp;
        if (f.type != FrameType::TEXT || f.exitSection != kNoExitSection) continue;
        auto g = FindFrame(f.exitFrame);
        if (!g) continue;
        if ((g->type != FrameType::CHOICE && g->type != FrameType::BRANCH) || !g->actor.empty() || !g->line.empty()) continue;
        std::string actor = f.actor, line = f.line;
        f.AddFrame(*g);
        f.actor = std::move(actor);
        f.line = std::move(line);
        ++joins;
    }
    DebugLog::Warning("Connected Text to next choices or branches " + std::to_string(joins));
}

void FrameFormerService::NotifyMacroses() {
    for (const auto& fp : frames) {
        StoryFrame& h = *fp;
        bool hasEmotion = false;
        for (size_t i = 0; i < h.macroses.size(); ++i) {
            std::shared_ptr<Macros> m = h.macroses[i];
            m->OnFinishedForming(h);
            if (dynamic_cast<EmotionMacros*>(m.get())) hasEmotion = true;
        }
        if (!hasEmotion) {
            auto emotion = std::make_shared<EmotionMacros>(std::vector<std::string>{"E", "normal"});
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
    std::unordered_set<int32_t> visited;
    visited.reserve(frames.size() * 2);
    // Depth first, true part before false part, options in order: a stack of (frame, parent).
    std::vector<std::pair<StoryFrame*, StoryFrame*>> stack;
    stack.emplace_back(frames.front().get(), frames.front().get());
    auto inherit = [](std::string& value, const std::string& parent) {
        if (value == "None" && !parent.empty() && parent != "None") value = parent;
    };
    while (!stack.empty()) {
        auto [f, p] = stack.back();
        stack.pop_back();
        while (f) {
            if (!visited.insert(f->id).second) break;
            inherit(f->sfvm.background, p->sfvm.background);
            inherit(f->sfvm.music, p->sfvm.music);
            inherit(f->sfvm.postProcessLayer, p->sfvm.postProcessLayer);
            inherit(f->sfvm.particles, p->sfvm.particles);
            if (f->type == FrameType::BRANCH) {
                stack.emplace_back(GetFrame(f->negativeBranchFrame).get(), f);
                stack.emplace_back(GetFrame(f->exitFrame).get(), f);
                break;
            }
            if (f->type == FrameType::CHOICE) {
                for (size_t k = f->choices.size(); k-- > 0;) {
                    stack.emplace_back(GetFrame(f->choices[k]->exitFrame).get(), f);
                }
                break;
            }
            p = f;
            f = GetFrame(f->exitFrame).get();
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
