/*
 * Turns script tokens into a linked graph of StoryFrame objects, then hands that graph to shared
 * passes that rewire, merge and drop frames. CreateFrame links each new frame behind the previous
 * one, and FormToken adds the jumps, options and branches that leave that straight line. The
 * construction state is static and shared by every instance, so CleanAllData has to come before a
 * new episode is built; ConstructFrames appends to whatever is there. An id index shadows the
 * frame list, and EngineGraph gives the passes access to both. Macros are notified and scene
 * values inherited last, on the finished graph.
 */
#include "story/frame_former_service.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "platform/debug_log.h"
#include "story/frame_forming.h"
#include "story/graph_passes.h"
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

// The id index of `frames`: frames by id, kept in step by the passes.
struct FrameIndex {
    // Slot number equals frame id, and an empty slot means no frame has that id. Ids that are
    // negative or at or above the caller's limit go to the hash map instead, so one huge id cannot
    // force a huge vector.
    std::vector<std::shared_ptr<StoryFrame>> dense;
    std::unordered_map<int32_t, std::shared_ptr<StoryFrame>> sparse;
    // Counts stored frames, not slots. CurrentIndex compares it with the length of the list to
    // notice that the two have drifted apart, so each path that fills or empties an entry has to
    // adjust it.
    size_t live = 0;

    void Clear() {
        dense.clear();
        sparse.clear();
        live = 0;
    }
    void Put(const std::shared_ptr<StoryFrame>& f, size_t denseLimit) {
        const int32_t id = f->id;
        if (id >= 0 && size_t(id) < denseLimit) {
            // Growth at least doubles, which keeps a run of rising ids cheap: id 5 in an empty
            // index gives 6 slots, and id 6 then gives 12 rather than 7.
            if (size_t(id) >= dense.size()) dense.resize(std::max(size_t(id) + 1, dense.size() * 2));
            // Putting a second frame under a taken id replaces the first one and leaves the count
            // unchanged.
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
    // Just the counts are compared. Code that swaps in a different list of the same length has to
    // call RebuildIndex itself.
    if (index.live != FrameFormerService::frames.size()) FrameFormerService::RebuildIndex();
    return index;
}

// Frames are made in blocks: one allocation for many frames, next to each other in memory.
// Each frame's pointer shares its block's lifetime.
class FrameArena {
public:
    std::shared_ptr<StoryFrame> Make() {
        if (!block_ || used_ == block_->size()) {
            // Blocks hold 16 frames, then 32, 64 and so on up to 4096. A block is created at full
            // size and never resized, because the pointers handed out refer straight to its
            // elements.
            size_t size = block_ ? std::min<size_t>(block_->size() * 2, 4096) : 16;
            block_ = std::make_shared<std::vector<StoryFrame>>(size);
            used_ = 0;
        }
        // The pointer refers to one frame but owns the whole block, so a single surviving frame
        // keeps all its neighbours in memory.
        return std::shared_ptr<StoryFrame>(block_, &(*block_)[used_++]);
    }
    // Gives up the arena's own hold on the current block. Frames still referenced elsewhere stay
    // valid, and the next Make starts again with a block of 16.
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

// ConstructFrames sets this before each token and CreateFrame copies it into frameTokens, which is
// how a frame is traced back to its token without passing the index along.
int g_currentToken = -1;

// Runs the static set-up once, before the first use.
struct StaticSetUp {
    // Objects in one source file are initialised in order of definition, so this has to stay below
    // the static lists: CleanAllData fills them, and a list initialised afterwards would lose its
    // first frame.
    StaticSetUp() { FrameFormerService::CleanAllData(); }
} g_staticSetUp;

}  // namespace

FrameFormerService::FrameFormerService() { singleton = this; }

FrameFormerService::~FrameFormerService() {
    // The newest instance takes over the singleton, so destroying an older one must not unregister
    // it. The static construction state outlives both.
    if (singleton == this) singleton = nullptr;
}

void FrameFormerService::CleanAllData() {
    frames = FrameList();
    Index().Clear();
    Arena().Reset();
    frameTokens.clear();
    frameCount = 0;
    // Has to be null before CreateFrame runs below; otherwise the last frame of the old episode
    // would be given an exit to the new frame 0.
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
    // The limit stays 1024 above the ids handed out so far, so a frame made here lands in the
    // vector part of the index.
    Index().Put(frame, size_t(frameCount) + 1024);
    if (frameTokens.size() <= size_t(frame->id)) frameTokens.resize(size_t(frame->id) + 1, -1);
    frameTokens[size_t(frame->id)] = g_currentToken;
    // This link is provisional. It makes plain lines follow each other, and FormToken overwrites
    // it where a block ends or records a section name beside it where the story jumps.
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
    // Allows about four slots per listed frame, or as many as ids were handed out if that is more,
    // plus 1024. Ids beyond that are hashed.
    size_t limit = std::max(size_t(std::max(frameCount, 0)), frames.size() * 4) + 1024;
    for (const auto& f : frames) index.Put(f, limit);
}

std::shared_ptr<StoryFrame> FrameFormerService::FindFrame(int32_t id) { return CurrentIndex().GetShared(id); }

std::shared_ptr<StoryFrame> FrameFormerService::GetFrame(int32_t id) {
    if (auto f = FindFrame(id)) return f;
    return frames.empty() ? nullptr : frames.front();
}

// Rewrites references and nothing else: the frame's own id and the index stay as they are. It
// walks the whole list with all options on each call, so its cost grows with the episode.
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
            // A new section ends an open choice that had no gather line. The collected option ends
            // are dropped, so a later gather cannot redirect frames from an earlier section.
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
                // The first option needs two frames: the choice itself and the start of the
                // option's content. If the last id was 4, the choice is 5 and the option leads to
                // 6. Later options add one frame each to the same choice.
                auto c = S::CreateFrame();
                S::choiceSectionFrame = c;
                c->type = FrameType::CHOICE;
                auto n = S::CreateFrame();
                c->choices.push_back(MakeOption(token, n->id, once));
            } else {
                // The construction frame is still the last frame of the previous option here. It
                // has to be saved before CreateFrame moves on, so that the gather can redirect it
                // past the options that follow.
                S::choiceFrames.push_back(S::constructionFrame);
                auto n = S::CreateFrame();
                auto option = MakeOption(token, n->id, once);
                S::choiceSectionFrame->choices.push_back(option);
            }
            break;
        }
        case Tokens::GATHER: {
            // Closes the last option, which no further option line has added to choiceFrames. All
            // option ends then jump by name to the second frame: with ids 9 and 10, they get exit
            // section "gather10". Without an open choice, just the closing frame gets that jump.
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
            // The true part needs no work, as the next frame made becomes this one's exit. The
            // false exit waits on this stack until the else or end line, and the stack is what
            // lets conditionals nest.
            S::branchingFrames.push_back(b);
            break;
        }
        case Tokens::LOGICELSE: {
            if (S::branchingFrames.empty()) throw FormError("no open conditional block for the else line");
            auto b = S::branchingFrames.back();
            S::branchingFrames.pop_back();
            // The last frame of the true part takes the branch's place on the stack, to be joined
            // to the frame after the block. With branch 3, text 4, else frame 5, text 6 and end
            // frame 7, frame 4 first exits to 5 and is then corrected to 7, while 3 gets 5 as its
            // false exit. An empty true part works too: the branch is then its own last frame.
            S::constructionFrame->needsPositiveConnect = true;
            S::branchingFrames.push_back(S::constructionFrame);
            auto n = S::CreateFrame();
            b->negativeBranchFrame = n->id;
            break;
        }
        case Tokens::LOGICEND: {
            // A stray end line is ignored without an error and makes no frame, unlike a stray else
            // line, which throws.
            if (S::branchingFrames.empty()) break;
            auto n = S::CreateFrame();
            auto p = S::branchingFrames.back();
            S::branchingFrames.pop_back();
            // The flag tells what was on the stack: the end of a true part when there was an else
            // line, otherwise the branch itself, whose false exit then skips the block.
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
            // Parsed before the frame is made, so a bad number leaves no empty frame in the chain.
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
    // No token makes more than two frames, so the list does not reallocate during this loop.
    frames.reserve(frames.size() + tokens.size() * 2);
    for (size_t k = 0; k < tokens.size(); ++k) {
        g_currentToken = int(k);
        try {
            FormToken(tokens[k]);
        } catch (const std::exception& e) {
            // A bad token costs its own effect and not the episode: the error is logged and the
            // next token is read. Frames the token had already made stay in the list and in the
            // chain.
            DebugLog::Error(forming::FormErrorText(tokens[k], k, e.what()));
        }
    }
    g_currentToken = -1;
    frameList = &frames;
}

// [SECTION] Passes

namespace {

// The engine's frames as the shared passes see them.
class EngineGraph {
public:
    using Frame = StoryFrame;
    using Name = std::string_view;

    template <class V>
    class NameMap {
    public:
        explicit NameMap(EngineGraph&) {}
        // Names have to be registered here before Find can return them. The keys are views into
        // strings owned elsewhere, so those strings must neither change nor die while the map is
        // in use.
        void Want(Name name) {
            map_.try_emplace(name);
            if (name == kNoSection) noSectionWanted_ = true;
        }
        V* Find(Name name) {
            // Most frames hold no section: skip hashing them unless someone jumps to it.
            if (!noSectionWanted_ && name == kNoSection) return nullptr;
            auto it = map_.find(name);
            return it == map_.end() ? nullptr : &it->second;
        }

    private:
        static constexpr std::string_view kNoSection = "NoSection";
        std::unordered_map<std::string_view, V> map_;
        bool noSectionWanted_ = false;
    };

    EngineGraph() : frames_(FrameFormerService::frames), index_(CurrentIndex()) {}

    bool logHousekeeping = true;

    size_t Count() const { return frames_.size(); }
    Frame& At(size_t position) { return *frames_[position]; }
    Frame* Find(int32_t id) { return index_.Get(id); }
    size_t DenseIds() const {
        // Sizes id tables by the ids handed out, but caps them when few frames are left: with
        // 100000 ids used and 50 frames remaining, the result is 1224.
        return std::min(size_t(std::max(FrameFormerService::frameCount, 0)), frames_.size() * 4 + 1024);
    }

    static int32_t Id(const Frame& f) { return f.id; }
    static FrameType Type(const Frame& f) { return f.type; }
    static Name Section(const Frame& f) { return f.section; }
    static Name ExitSection(const Frame& f) { return f.exitSection; }
    static std::optional<Name> Suffix(Name name) {
        // Takes what follows the last dot: "a.b.c" gives "c", and a name without a dot gives
        // nothing.
        size_t dot = name.rfind('.');
        if (dot == Name::npos) return std::nullopt;
        return name.substr(dot + 1);
    }
    static bool HasExitSection(const Frame& f) { return f.exitSection != kNoExitSection; }
    static bool HasText(const Frame& f) { return !f.actor.empty() || !f.line.empty(); }
    static int32_t& Exit(Frame& f) { return f.exitFrame; }
    static int32_t& NegativeExit(Frame& f) { return f.negativeBranchFrame; }
    template <class F>
    static void ForEachChoiceExit(Frame& f, F&& visit) {
        for (const auto& c : f.choices) visit(c->exitFrame);
    }
    template <class F>
    void RewriteReferences(F&& resolve) {
        for (const auto& f : frames_) {
            f->exitFrame = resolve(f->exitFrame);
            // Frames that are not branches are included, so resolve also receives ids that may
            // name no frame and has to return a usable value for them.
            f->negativeBranchFrame = resolve(f->negativeBranchFrame);
            for (const auto& c : f->choices) c->exitFrame = resolve(c->exitFrame);
        }
    }

    // A run of tag lines merges frame by frame into the next: copying each frame's grown lists
    // into the next would take time and memory by the square of the run. Merges are recorded as
    // a tree instead (a frame that went into another takes no more merges, since its id then
    // forwards) and every receiver's lists are written once at the end, in the same order.
    void Absorb(Frame& receiver, Frame& added) {
        if (&receiver == &added) return;  // the frame goes away with what it took from itself
        // Both nodes are fetched before any reference into nodes_ is taken, because NodeFor can
        // grow that vector and move its elements.
        const int32_t r = NodeFor(receiver), a = NodeFor(added);
        nodes_[size_t(a)].absorbed = true;
        MergeNode& rn = nodes_[size_t(r)];
        if (rn.last < 0)
            rn.first = a;
        else
            nodes_[size_t(rn.last)].next = a;
        rn.last = a;
    }
    void FinishAbsorbing() {
        std::vector<int32_t> stack, children;
        for (size_t n = 0; n < nodes_.size(); ++n) {
            // Work starts at receivers that were not merged into anything themselves; the nodes
            // below them are reached through the tree.
            if (nodes_[n].absorbed || nodes_[n].first < 0) continue;
            Frame& root = *nodes_[n].frame;
            std::vector<std::shared_ptr<Macros>> macroses = std::move(root.macroses);
            std::vector<std::shared_ptr<GameVariable>> changes = std::move(root.variableChanges);
            stack.clear();
            auto pushChildren = [&](int32_t node) {
                children.clear();
                for (int32_t c = nodes_[size_t(node)].first; c >= 0; c = nodes_[size_t(c)].next) children.push_back(c);
                // Pushed in reverse so that the first merged child is popped first. If C took B,
                // which had taken A, and C then took D, the lists come out as C, B, A, D, the same
                // as appending at each merge.
                stack.insert(stack.end(), children.rbegin(), children.rend());
            };
            pushChildren(int32_t(n));
            while (!stack.empty()) {
                const int32_t node = stack.back();
                stack.pop_back();
                Frame& f = *nodes_[size_t(node)].frame;
                std::move(f.macroses.begin(), f.macroses.end(), std::back_inserter(macroses));
                std::move(f.variableChanges.begin(), f.variableChanges.end(), std::back_inserter(changes));
                std::vector<std::shared_ptr<Macros>>().swap(f.macroses);
                std::vector<std::shared_ptr<GameVariable>>().swap(f.variableChanges);
                pushChildren(node);
            }
            root.macroses = std::move(macroses);
            root.variableChanges = std::move(changes);
        }
        nodes_.clear();
        mergedAway_.clear();
    }

    static void AddFrame(Frame& receiver, const Frame& added) { receiver.AddFrame(added); }
    static void JoinText(Frame& text, const Frame& next) {
        // The text frame keeps its own speaker and line: they are set aside and put back after the
        // merge, whatever AddFrame does with those of the next frame.
        std::string actor = std::move(text.actor), line = std::move(text.line);
        text.AddFrame(next);
        text.actor = std::move(actor);
        text.line = std::move(line);
    }
    void Kill(Frame& f) {
        // A frame that went into another is read once more when the merges are written out:
        // it must outlive the list (its block of frames may have no other holder by then).
        if (!nodes_.empty()) mergedAway_.push_back(index_.GetShared(f.id));
        // The frame leaves the index here but stays in the list until Compact. Both have to cover
        // the same frames, or the counts differ and the next CurrentIndex call rebuilds
        // everything.
        index_.Erase(f.id);
    }
    // The flags go by list position, not by id, and there must be one for each frame. Order is
    // kept: flags 0, 1, 0 move the third frame to the second place and cut the list to two.
    void Compact(const std::vector<uint8_t>& removed) {
        size_t out = 0;
        for (size_t i = 0; i < frames_.size(); ++i) {
            if (removed[i]) continue;
            if (out != i) frames_[out] = std::move(frames_[i]);
            ++out;
        }
        frames_.resize(out);
    }

private:
    struct MergeNode {
        Frame* frame = nullptr;
        int32_t first = -1, last = -1, next = -1;
        bool absorbed = false;
    };
    int32_t NodeFor(Frame& f) {
        // Created on the first merge, so a pass that merges nothing does not pay for the table.
        if (!nodeOf_) nodeOf_.emplace(int32_t(-1), DenseIds());
        int32_t n = nodeOf_->Get(f.id);
        // The pointer is checked as well as the id, so two frames sharing an id still get separate
        // nodes.
        if (n < 0 || nodes_[size_t(n)].frame != &f) {
            n = int32_t(nodes_.size());
            nodes_.push_back({&f});
            nodeOf_->Set(f.id, n);
        }
        return n;
    }

    FrameList& frames_;
    FrameIndex& index_;
    std::vector<MergeNode> nodes_;
    FrameList mergedAway_;
    std::optional<passes::IdTable<int32_t>> nodeOf_;
};

}  // namespace

void FrameFormerService::ConnectExitSections() {
    // Each pass builds a fresh EngineGraph, whose constructor checks the index against the list,
    // so changes in length made between passes are picked up.
    EngineGraph g;
    passes::ConnectExitSections(g);
}

void FrameFormerService::PruneUnusedFrames() {
    EngineGraph g;
    passes::PruneUnusedFrames(g);
}

void FrameFormerService::ConnectNCForward() {
    EngineGraph g;
    passes::ConnectNCForward(g);
}

void FrameFormerService::ConnectNCExitSections() {
    EngineGraph g;
    passes::ConnectNCExitSections(g);
}

void FrameFormerService::ConnectTextToChoiceOrBranch() {
    EngineGraph g;
    passes::ConnectTextToChoiceOrBranch(g);
}

void FrameFormerService::NotifyMacroses() {
    static const std::vector<std::string> kDefaultEmotion = {"E", "normal"};
    for (const auto& fp : frames) {
        StoryFrame& h = *fp;
        bool hasEmotion = false;
        // Going by position re-reads the size each round, so the loop holds no iterator that a
        // change to the list during the call could invalidate.
        for (size_t i = 0; i < h.macroses.size(); ++i) {
            Macros* m = h.macroses[i].get();
            m->OnFinishedForming(h);
            if (dynamic_cast<EmotionMacros*>(m)) hasEmotion = true;
        }
        if (!hasEmotion) {
            auto emotion = std::make_shared<EmotionMacros>(kDefaultEmotion);
            h.macroses.push_back(emotion);
            // The loop above is already over, so the added default has to be notified by hand.
            emotion->OnFinishedForming(h);
        }
    }
}

void FrameFormerService::ValidateViewModels() {
    EngineGraph g;
    passes::ReportBranchesWithoutExit(g);
    if (frames.empty()) return;
    auto& index = CurrentIndex();
    StoryFrame* first = frames.front().get();
    auto get = [&](int32_t id) {
        StoryFrame* f = index.Get(id);
        // An exit that names no frame leads to the first frame, which is already visited once the
        // walk is under way, so such a path simply ends.
        return f ? f : first;
    };
    passes::IdTable<uint8_t> visited = passes::MakeIdTable(g, uint8_t(0));
    // Depth first, true part before false part, options in order: a stack of (frame, parent).
    std::vector<std::pair<StoryFrame*, StoryFrame*>> stack;
    stack.emplace_back(first, first);
    auto inherit = [](std::string& value, const std::string& parent) {
        // A value the frame sets itself is kept. A "None" background under a parent with "forest"
        // becomes "forest" and is handed on in turn, because the parent is filled in before its
        // successors.
        if (value == "None" && !parent.empty() && parent != "None") value = parent;
    };
    while (!stack.empty()) {
        auto [f, p] = stack.back();
        stack.pop_back();
        while (true) {
            // Checked when a frame is reached, not when it is pushed. It stops loops in the story,
            // and it means a frame with several ways in inherits from the first path that gets
            // there.
            if (visited.Get(f->id)) break;
            visited.Set(f->id, 1);
            inherit(f->sfvm.background, p->sfvm.background);
            inherit(f->sfvm.music, p->sfvm.music);
            inherit(f->sfvm.postProcessLayer, p->sfvm.postProcessLayer);
            inherit(f->sfvm.particles, p->sfvm.particles);
            if (f->type == FrameType::BRANCH) {
                // Pushed before the true exit because the stack returns the last entry first.
                stack.emplace_back(get(f->negativeBranchFrame), f);
                stack.emplace_back(get(f->exitFrame), f);
                break;
            }
            if (f->type == FrameType::CHOICE) {
                for (size_t k = f->choices.size(); k-- > 0;) stack.emplace_back(get(f->choices[k]->exitFrame), f);
                break;
            }
            // Straight runs are followed in place without using the stack; just branches and
            // choices push entries.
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
    // Has to follow the merging passes. Earlier, each frame would receive a default emotion, and
    // merging would then carry those extra entries into the receiving frame.
    NotifyMacroses();
    ValidateViewModels();
}

}  // namespace lumen
