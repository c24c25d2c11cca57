// [SECTION] set-up  [SECTION] exploring  [SECTION] routes over the state graph  [SECTION] findings
#include "route_explorer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <set>
#include <string_view>
#include <unordered_map>

#include "platform/debug_log.h"
#include "story/condition_evaluator.h"
#include "story/macros.h"
#include "story/story_enums.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

// Marks a variable that has not been set on the way here. Values are stored from 32-bit numbers,
// so none can equal it, and as the lowest 64-bit number it gives way to a real value in std::max.
constexpr int64_t kAbsent = INT64_MIN;

// An ending is told by its end panel screen, whatever the frame's type. Expand does not follow the
// exits of such a frame.
bool IsEnding(const StoryFrame& f) {
    for (const auto& s : f.sfvm.extraScreens) {
        if (s.type == ScreenType::END_PANEL) return true;
    }
    return false;
}

// The end tag ("#X, 1") that puts the end panel on a frame: frames copied from one another for
// a jump share it, so an ending is counted once however many copies show it.
const Macros* EndTag(const StoryFrame& f) {
    for (const auto& m : f.macroses) {
        auto* code = dynamic_cast<const SpecialCodeActionMacros*>(m.get());
        if (code && code->specialCode == 1) return m.get();
    }
    // No such tag: CountRoutes then uses the frame's own line to tell the ending apart.
    return nullptr;
}

bool ShowsText(const StoryFrame& f) { return !f.actor.empty() || !f.line.empty(); }

// A branch condition parsed once in SetUp, so that Expand can evaluate it for many states without
// parsing again. The names are the identifiers in it, kept to notice reads of unset variables. The
// postfix form is used only if readable is true.
struct Condition {
    bool readable = false;
    std::vector<Conditions::ConditionEvaluator::Token> postfix;
    std::vector<std::string> names;
};

// Walks the states an episode can get into. A state is a frame, the variables on arrival, and one
// bit for each once-option and each priced option taken; two routes that agree on these share one
// state. SetUp fixes the layout of a state, Run stores the start state and expands states in order
// of discovery, and CountRoutes then counts over the finished graph. The rest of Run turns what
// was noted on the way into findings. An object serves for one Run, since its tables are not
// reset.
class Explorer {
public:
    Explorer(const BuiltEpisode& episode, const RouteOptions& options) : episode_(episode), options_(options) {}

    RouteReport Run();

private:
    // [SECTION] set-up
    int32_t Intern(const std::string& name) {
        // Gives a name its fixed position, which is shared by varNames_, pool_ and the vars of
        // each state. A known name gets its old position back.
        auto [it, added] = varIndex_.try_emplace(name, int32_t(varNames_.size()));
        if (added) varNames_.push_back(name);
        return it->second;
    }
    void SetUp();

    // [SECTION] exploring
    struct Decoded {
        // A state key unpacked. In bits the once-options come first and the priced options after
        // them.
        int32_t frame = -1;
        std::vector<int64_t> vars;
        std::vector<uint8_t> bits;
    };
    void Decode(const std::string& key, Decoded& out) const;
    std::string Encode(int32_t frame, const std::vector<int64_t>& vars, const std::vector<uint8_t>& bits) const;
    void FillList(const std::vector<int64_t>& vars);
    /// The variables after leaving the frame: one outcome, or one per number a RAND tag may draw.
    std::vector<std::vector<int64_t>> ApplyChanges(const StoryFrame& f, std::vector<int64_t> vars);
    void Store(const std::string& name, int32_t value, std::vector<int64_t>& vars);
    bool Present(const std::vector<int64_t>& vars, const std::string& name) const;
    void NoteRead(const std::string& name, int line);
    uint32_t Reach(int32_t frame, const std::vector<int64_t>& vars, const std::vector<uint8_t>& bits);
    void Expand(uint32_t s);
    void DeadEnd(int32_t frame, std::string why);

    // [SECTION] routes over the state graph
    void CountRoutes(RouteReport& report);

    // References only: the episode and the options must outlive the explorer.
    const BuiltEpisode& episode_;
    const RouteOptions& options_;

    std::unordered_map<std::string, int32_t> varIndex_;
    std::vector<std::string> varNames_;
    // One reusable object per variable. FillList overwrites their values and puts those that are
    // set into list_, so list_ describes just the state it was last filled for.
    std::vector<std::shared_ptr<GameVariable>> pool_;
    GameVariableList list_;
    std::unordered_map<const BranchConditions*, Condition> conditions_;
    // The change a RAND tag made, with the numbers it may draw (lowest, one past the highest).
    std::unordered_map<const GameVariable*, std::pair<int32_t, int32_t>> randomChanges_;
    // Keyed by the option's text, so options with the same words share one bit and taking one
    // closes the others. Priced options share a bit by their pricedID in the same way.
    std::unordered_map<std::string, int32_t> onceIndex_;
    std::unordered_map<int32_t, int32_t> paidIndex_;
    std::vector<int32_t> paidPrice_;
    std::vector<int> paidLine_;
    size_t bitBytes_ = 0;

    std::deque<std::string> keys_;  // stable: the index holds views of them
    std::unordered_map<std::string_view, uint32_t> stateIndex_;
    // The successors of state s are edges_ from edgeStart_[s] up to, but not including,
    // edgeStart_[s + 1]. With starts 0, 2, 3, state 0 owns edges 0 and 1 and state 1 owns edge 2.
    // This needs states to be expanded in index order.
    std::vector<uint32_t> edgeStart_;  // per expanded state
    std::vector<uint32_t> edges_;
    // Turns false when the state limit makes Reach drop a new state. The report's counts then
    // cover just the part that was explored.
    bool complete_ = true;

    std::vector<uint8_t> reached_;
    std::vector<uint8_t> deadEnd_;
    std::map<int32_t, std::string> deadWhy_;
    // A set ordered by line, so a variable read at one line in many states is reported once.
    std::set<std::pair<int, std::string>> reads_;
    // Per option: opened on some route; the most its stat was where it was offered.
    std::unordered_map<const StoryFrameChoice*, bool> opened_;
    std::unordered_map<const StoryFrameChoice*, int64_t> mostStat_;
};

void Explorer::SetUp() {
    // Every name that can be given a value must be interned in this function, because the number
    // of names sets the length of each state key. Names that are only read get no position and
    // count as absent.
    for (const auto& [name, value] : options_.initial) Intern(name);
    int32_t onceCount = 0;
    for (const auto& f : episode_.frames) {
        for (const auto& c : f->variableChanges) {
            if (!c) continue;
            // With two or four parameters the first one names the variable that is written;
            // otherwise the change's own name does.
            Intern(c->parameters.size() == 2 || c->parameters.size() == 4 ? c->parameters[0] : c->name);
        }
        for (const auto& c : f->choices) {
            if (!c) continue;
            if (!c->choiceVariableSave.empty()) Intern(c->choiceVariableSave);
            // A bit number is used up only when the text is new.
            if (c->isOnceChoice && onceIndex_.try_emplace(c->choiceText, onceCount).second) ++onceCount;
            // The index is the position the price and line are about to take in paidPrice_ and
            // paidLine_, so the three stay in step. The first option with an id supplies the line,
            // and an id without a given price costs 0.
            if (c->pricedID >= 0 && paidIndex_.try_emplace(c->pricedID, int32_t(paidPrice_.size())).second) {
                auto price = options_.prices.find(c->pricedID);
                paidPrice_.push_back(price == options_.prices.end() ? 0 : price->second);
                paidLine_.push_back(episode_.LineOfOption(c.get()));
            }
        }
        for (const auto& b : f->branchConditions) {
            if (!b || conditions_.count(b.get())) continue;
            Condition condition;
            try {
                auto tokens = Conditions::ConditionEvaluator::Tokenize(b->rawExpression);
                for (const auto& t : tokens) {
                    if (t.Type == Conditions::ConditionEvaluator::TokenType::Identifier)
                        condition.names.push_back(t.Text);
                }
                condition.postfix = Conditions::ConditionEvaluator::InfixToPostfix(tokens);
                condition.readable = true;
            } catch (const std::exception&) {
                condition.readable = false;  // always false, as the game reads it
            }
            conditions_.emplace(b.get(), std::move(condition));
        }
    }
    // A RAND tag adds its drawn change to its frame when forming ends, after the frame's own.
    for (const auto& f : episode_.frames) {
        std::vector<bool> claimed(f->variableChanges.size(), false);
        // Tags and changes are matched from the back, because drawn changes stand behind the
        // frame's own. If the frame has two plain changes of "luck" and one tag for it, the second
        // is taken as the drawn one. The claimed flags stop two tags from taking the same change.
        for (auto m = f->macroses.rbegin(); m != f->macroses.rend(); ++m) {
            const auto* random = dynamic_cast<const RandomVariableMacros*>(m->get());
            if (!random) continue;
            // Counts an unsigned index down to 0 without wrapping: the test comes before the
            // decrement takes effect in the body, and an empty list is skipped.
            for (size_t k = f->variableChanges.size(); k-- > 0;) {
                const auto& c = f->variableChanges[k];
                if (claimed[k] || !c || !c->parameters.empty() || c->name != random->varName) continue;
                claimed[k] = true;
                randomChanges_[c.get()] = {random->lowerBound, random->upperBound};
                break;
            }
        }
    }
    for (const auto& name : varNames_) pool_.push_back(std::make_shared<GameVariable>(name, 0));
    // Rounds up to whole bytes: 9 bits need 2 bytes, and 0 bits need none.
    bitBytes_ = (size_t(onceCount) + paidPrice_.size() + 7) / 8;
    int32_t maxId = -1;
    // Both tables are indexed by frame id, so they reach up to the highest id. Starting at -1
    // gives empty tables for an episode without frames.
    for (const auto& f : episode_.frames) maxId = std::max(maxId, f->id);
    reached_.assign(size_t(maxId + 1), 0);
    deadEnd_.assign(size_t(maxId + 1), 0);
}

// Must mirror Encode: 4 bytes of frame id, 8 per variable, then the option bits. With 2 variables
// and 1 byte of bits, the variables start at byte 4 and the bits at byte 20. memcpy is used
// because the variables do not fall on 8-byte boundaries within the key.
void Explorer::Decode(const std::string& key, Decoded& out) const {
    const char* p = key.data();
    std::memcpy(&out.frame, p, 4);
    p += 4;
    out.vars.resize(varNames_.size());
    if (!out.vars.empty()) std::memcpy(out.vars.data(), p, out.vars.size() * 8);
    p += out.vars.size() * 8;
    out.bits.assign(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + bitBytes_);
}

// Two states are the same exactly when their keys have the same bytes, which lets the key serve as
// the state's identity in stateIndex_. The numbers are in the machine's own byte order, as keys
// are used within one run only.
std::string Explorer::Encode(int32_t frame, const std::vector<int64_t>& vars, const std::vector<uint8_t>& bits) const {
    std::string key(4 + vars.size() * 8 + bits.size(), '\0');
    char* p = key.data();
    std::memcpy(p, &frame, 4);
    if (!vars.empty()) std::memcpy(p + 4, vars.data(), vars.size() * 8);
    if (!bits.empty()) std::memcpy(p + 4 + vars.size() * 8, bits.data(), bits.size());
    return key;
}

void Explorer::FillList(const std::vector<int64_t>& vars) {
    list_.clear();
    for (size_t v = 0; v < vars.size(); ++v) {
        // An unset variable is left out of the list, so an evaluation finds it missing and does
        // not see a stale value from another state.
        if (vars[v] == kAbsent) continue;
        pool_[v]->value = int32_t(vars[v]);
        list_.push_back(pool_[v]);
    }
}

bool Explorer::Present(const std::vector<int64_t>& vars, const std::string& name) const {
    auto it = varIndex_.find(name);
    // False for a name that was never interned as well as for one not yet set in this state.
    return it != varIndex_.end() && vars[size_t(it->second)] != kAbsent;
}

void Explorer::NoteRead(const std::string& name, int line) { reads_.insert({line, name}); }

// The name must already be known from SetUp: vars was sized by the number of names at the start
// and does not grow here.
void Explorer::Store(const std::string& name, int32_t value, std::vector<int64_t>& vars) {
    vars[size_t(Intern(name))] = value;
}

std::vector<std::vector<int64_t>> Explorer::ApplyChanges(const StoryFrame& f, std::vector<int64_t> start) {
    // A RAND tag draws at most this many different numbers on one route.
    constexpr int64_t kMostDraws = 64;
    // Starts with one outcome and takes the changes in order, so a later change sees the results
    // of earlier ones. Each RAND change multiplies the outcomes: one with 3 numbers and one with 2
    // give 6. A frame without changes returns its input as the single outcome.
    std::vector<std::vector<int64_t>> outcomes;
    outcomes.push_back(std::move(start));
    for (const auto& change : f.variableChanges) {
        if (!change) continue;
        auto random = randomChanges_.find(change.get());
        if (random != randomChanges_.end()) {
            const int32_t lo = random->second.first;
            // The upper bound is excluded: bounds 1 and 7 give 1 to 6. If it is not above the
            // lower one, just the lower bound is drawn, so bounds 5 and 5 give 5 and the route
            // goes on.
            const int64_t hi = std::max<int64_t>(int64_t(lo) + 1, random->second.second);
            std::vector<std::vector<int64_t>> drawn;
            for (const auto& vars : outcomes) {
                for (int64_t v = lo; v < hi && v < int64_t(lo) + kMostDraws; ++v) {
                    drawn.push_back(vars);
                    Store(change->name, int32_t(v), drawn.back());
                }
            }
            outcomes = std::move(drawn);
            continue;
        }
        const auto& p = change->parameters;
        const int line = BuiltEpisode::LineIn(episode_.changeLines, change.get());
        for (auto& vars : outcomes) {
            auto operand = [&](const std::string& text) {
                // An operand that is no number is a variable name. If it is absent here, this
                // route reads it before anything has set it.
                if (!text.empty() && !ParseInt32(text) && !Present(vars, text)) NoteRead(text, line);
            };
            if (p.size() == 2) operand(p[1]);
            if (p.size() == 4) {
                operand(p[1]);
                operand(p[2]);
            }
            // Refilled for each change and each outcome, since the previous result is in vars but
            // not yet in list_.
            FillList(vars);
            GameVariable computed = *change;  // the frame's own object stays as built
            computed.UpdateValueFromParameters(list_);
            Store(computed.name, computed.value, vars);
        }
    }
    return outcomes;
}

// Returns the index of the state, storing it if it is new. At the limit a new state is dropped and
// UINT32_MAX returned, while states already known are still found, so edges between them stay
// complete.
uint32_t Explorer::Reach(int32_t frame, const std::vector<int64_t>& vars, const std::vector<uint8_t>& bits) {
    std::string key = Encode(frame, vars, bits);
    auto it = stateIndex_.find(key);
    if (it != stateIndex_.end()) return it->second;
    if (keys_.size() >= options_.maxStates) {
        complete_ = false;
        return UINT32_MAX;
    }
    keys_.push_back(std::move(key));
    const uint32_t index = uint32_t(keys_.size() - 1);
    // The view must point at the string stored in keys_, not at the local one, which has just been
    // moved from.
    stateIndex_.emplace(keys_.back(), index);
    return index;
}

void Explorer::DeadEnd(int32_t frame, std::string why) {
    if (frame >= 0 && size_t(frame) < deadEnd_.size()) deadEnd_[size_t(frame)] = 1;
    // The first reason found for a frame is kept, even if another state of that frame stops for a
    // different one.
    deadWhy_.try_emplace(frame, std::move(why));
}

// Follows each way out of one state and appends its successors to the edge list. Run must call it
// once per state in index order, and an edgeStart_ entry is added even if there are no successors,
// or the later entries would belong to the wrong states.
void Explorer::Expand(uint32_t s) {
    Decoded d;
    Decode(keys_[s], d);
    const StoryFrame* f = episode_.Find(d.frame);
    std::vector<uint32_t> next;
    auto go = [&](int32_t target, const std::vector<int64_t>& vars, const std::vector<uint8_t>& bits) {
        uint32_t t = Reach(target, vars, bits);
        if (t != UINT32_MAX) next.push_back(t);
    };
    if (f) {
        reached_[size_t(f->id)] = 1;
        if (IsEnding(*f)) {
            // The end panel closes the episode.
        } else if (f->type == FrameType::CHOICE) {
            // Priced options have their bits behind this many once-option bits. With 3
            // once-options, the priced option with index 7 has bit 10, which is bit 2 of byte 1.
            const size_t onceBits = onceIndex_.size();
            auto bit = [&](const std::vector<uint8_t>& b, size_t i) { return (b[i / 8] >> (i % 8)) & 1; };
            auto take = [&](const StoryFrameChoice& c) {
                if (!episode_.Find(c.exitFrame)) {
                    DeadEnd(f->id,
                            "the option on line " + std::to_string(episode_.LineOfOption(&c)) + " leads nowhere");
                    return;
                }
                // Copies, because the other options of the frame must start from the same
                // unchanged state.
                std::vector<int64_t> vars = d.vars;
                std::vector<uint8_t> bits = d.bits;
                // Set before the frame's changes are applied, so those changes can already read
                // it.
                if (!c.choiceVariableSave.empty()) Store(c.choiceVariableSave, 1, vars);
                if (c.isOnceChoice) {
                    size_t i = size_t(onceIndex_.at(c.choiceText));
                    bits[i / 8] = uint8_t(bits[i / 8] | (1u << (i % 8)));
                }
                if (c.pricedID >= 0) {
                    size_t i = onceBits + size_t(paidIndex_.at(c.pricedID));
                    bits[i / 8] = uint8_t(bits[i / 8] | (1u << (i % 8)));
                }
                for (const auto& after : ApplyChanges(*f, std::move(vars))) go(c.exitFrame, after, bits);
            };
            for (const auto& c : f->choices) {
                if (!c) continue;
                bool enabled = !(c->isOnceChoice && bit(d.bits, size_t(onceIndex_.at(c->choiceText))));
                // The stat counts only for options without a price. Reaching the level is enough:
                // with level 3, a value of 3 opens the option and 2 does not. An unset stat keeps
                // it closed even at level 0.
                if (enabled && c->pricedID < 0 && !c->statName.empty()) {
                    auto it = varIndex_.find(c->statName);
                    const int64_t value = it == varIndex_.end() ? kAbsent : d.vars[size_t(it->second)];
                    enabled = value != kAbsent && value >= c->statLevel;
                    // Keeps the highest value seen over the states, for the message about options
                    // that never open.
                    auto [most, added] = mostStat_.try_emplace(c.get(), value);
                    if (!added) most->second = std::max(most->second, value);
                }
                if (enabled) {
                    opened_[c.get()] = true;
                    take(*c);
                } else {
                    // Adds false only if there is no entry yet, so an option that was open in one
                    // state stays marked as opened.
                    opened_.try_emplace(c.get(), false);
                }
            }
            // A timer running out takes its default option whether it is open or not.
            const int32_t d0 = f->sfvm.defaultTimerChoice;
            if (f->sfvm.isTimedChoice && d0 >= 0 && size_t(d0) < f->choices.size() && f->choices[size_t(d0)])
                take(*f->choices[size_t(d0)]);
            if (next.empty() && !deadEnd_[size_t(f->id)]) DeadEnd(f->id, "no option can be taken here");
        } else if (f->type == FrameType::BRANCH) {
            // The conditions must all hold, and a branch without conditions holds. After the first
            // failure the loop still goes on, to note the unset names that the remaining
            // conditions read.
            bool holds = true;
            for (const auto& b : f->branchConditions) {
                if (!b) continue;
                const Condition& condition = conditions_.at(b.get());
                const int line = BuiltEpisode::LineIn(episode_.conditionLines, b.get());
                for (const auto& name : condition.names) {
                    size_t dot = name.rfind('.');
                    // A dotted name is also satisfied by its last part: "hero.trust" counts as set
                    // if "trust" is.
                    if (!Present(d.vars, name) && (dot == std::string::npos || !Present(d.vars, name.substr(dot + 1))))
                        NoteRead(name, line);
                }
                if (!holds) continue;
                if (!condition.readable) {
                    holds = false;
                    continue;
                }
                FillList(d.vars);
                try {
                    holds = Conditions::ConditionEvaluator::EvaluatePostfix(condition.postfix, list_) != 0;
                } catch (const std::exception&) {
                    holds = false;
                }
            }
            const int32_t target = holds ? f->exitFrame : f->negativeBranchFrame;
            if (!episode_.Find(target)) {
                DeadEnd(f->id,
                        holds ? "the condition holds and leads nowhere" : "the condition fails and leads nowhere");
            } else {
                for (const auto& after : ApplyChanges(*f, d.vars)) go(target, after, d.bits);
            }
        } else if (f->type == FrameType::TEXT) {
            if (!episode_.Find(f->exitFrame)) {
                DeadEnd(f->id, "the story stops here without the end tag '#X, 1'");
            } else {
                for (const auto& after : ApplyChanges(*f, d.vars)) go(f->exitFrame, after, d.bits);
            }
        } else {
            DeadEnd(f->id, "a jump that leads nowhere");
        }
    }
    // Leaves one edge per target state. Two options that lead to exactly the same state therefore
    // count as one route, as does a timer default that was also open.
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    edgeStart_.push_back(uint32_t(edges_.size()));
    edges_.insert(edges_.end(), next.begin(), next.end());
}

// [SECTION] routes over the state graph

void Explorer::CountRoutes(RouteReport& report) {
    // The extra entry added below closes the last state's range, so edgeStart_[v + 1] exists for
    // each expanded state. It also means that this may run only once, after the last Expand.
    const uint32_t n = uint32_t(edgeStart_.size());
    edgeStart_.push_back(uint32_t(edges_.size()));
    auto successors = [&](uint32_t v, auto&& visit) {
        if (v >= n) return;
        for (uint32_t e = edgeStart_[v]; e < edgeStart_[v + 1]; ++e) visit(edges_[e]);
    };
    const uint32_t total = uint32_t(keys_.size());
    // Strongly connected components (Tarjan, without recursion): a loop of states is one
    // component; components come out in reverse topological order.
    std::vector<uint32_t> index(total, UINT32_MAX), low(total, 0), component(total, UINT32_MAX);
    std::vector<uint8_t> onStack(total, 0);
    std::vector<uint32_t> stack;
    std::vector<std::pair<uint32_t, uint32_t>> work;  // state, next edge
    uint32_t counter = 0, components = 0;
    std::vector<uint8_t> cyclic;
    for (uint32_t root = 0; root < total; ++root) {
        if (index[root] != UINT32_MAX) continue;
        work.push_back({root, root < n ? edgeStart_[root] : 0});
        index[root] = low[root] = counter++;
        stack.push_back(root);
        onStack[root] = 1;
        while (!work.empty()) {
            auto& [v, e] = work.back();
            const uint32_t end = v < n ? edgeStart_[v + 1] : 0;
            if (v < n && e < end) {
                // The edge position is advanced before a push onto work, as the push may move the
                // entry that v and e refer to. After it the loop starts over and fetches them
                // again.
                const uint32_t w = edges_[e++];
                if (index[w] == UINT32_MAX) {
                    index[w] = low[w] = counter++;
                    stack.push_back(w);
                    onStack[w] = 1;
                    work.push_back({w, w < n ? edgeStart_[w] : 0});
                } else if (onStack[w]) {
                    low[v] = std::min(low[v], index[w]);
                }
                continue;
            }
            // v refers to the entry that pop_back removes, so its value is copied first.
            const uint32_t done = v;
            work.pop_back();
            // Stands in for the return from a recursive call: the parent takes over the lowest
            // index its child could reach.
            if (!work.empty()) low[work.back().first] = std::min(low[work.back().first], low[done]);
            // This state is the first one visited in its component, and the states above it on the
            // stack are the rest. A single state is a loop only if it has an edge to itself.
            if (low[done] == index[done]) {
                size_t size = 0;
                bool selfLoop = false;
                while (true) {
                    const uint32_t w = stack.back();
                    stack.pop_back();
                    onStack[w] = 0;
                    component[w] = components;
                    ++size;
                    successors(w, [&](uint32_t t) { selfLoop = selfLoop || t == w; });
                    if (w == done) break;
                }
                cyclic.push_back(size > 1 || selfLoop);
                ++components;
            }
        }
    }
    // Components in topological order are the reverse of their numbering.
    std::vector<std::vector<uint32_t>> members(components);
    for (uint32_t v = 0; v < total; ++v) members[component[v]].push_back(v);
    std::vector<uint64_t> routes(components, 0);
    std::vector<uint8_t> loops(components, 0);
    std::vector<uint64_t> longest(components, 0);
    std::vector<uint8_t> longestLoop(components, 0);
    std::vector<uint64_t> weight(components, 0);
    // Counts the states with text in each component. Within a loop each state counts once, as if
    // the loop were gone through a single time. The frame id is the first 4 bytes of the key, so
    // no full decode is needed.
    for (uint32_t v = 0; v < total; ++v) {
        int32_t frame;
        std::memcpy(&frame, keys_[v].data(), 4);
        const StoryFrame* f = episode_.Find(frame);
        if (f && ShowsText(*f)) ++weight[component[v]];
    }
    if (total > 0) {
        // State 0 is the start, so its component begins with one route.
        routes[component[0]] = 1;
        longest[component[0]] = weight[component[0]];
    }
    // Going down from the highest number, a component has received all its incoming routes before
    // it passes them on. If A leads to B and C and both lead to D, D ends with 1 + 1 = 2 routes.
    // Edges inside a component are skipped, so going round a loop adds no routes but sets the loop
    // flag.
    for (uint32_t c = components; c-- > 0;) {
        if (cyclic[c] && routes[c]) {
            loops[c] = 1;
            longestLoop[c] = 1;
        }
        for (uint32_t v : members[c]) {
            successors(v, [&](uint32_t t) {
                const uint32_t tc = component[t];
                if (tc == c) return;
                // Stops at the largest number instead of wrapping round, since route counts can
                // double with each choice.
                routes[tc] = routes[tc] > UINT64_MAX - routes[c] ? UINT64_MAX : routes[tc] + routes[c];
                loops[tc] = loops[tc] || loops[c];
                if (routes[c] && longest[c] + weight[tc] > longest[tc]) longest[tc] = longest[c] + weight[tc];
                longestLoop[tc] = longestLoop[tc] || longestLoop[c];
            });
        }
    }
    std::map<int32_t, RouteReport::Ending> endings;
    for (uint32_t v = 0; v < total; ++v) {
        Decoded d;
        Decode(keys_[v], d);
        const StoryFrame* f = episode_.Find(d.frame);
        const uint32_t c = component[v];
        // A state without successors is where a route stops, whether at an ending or a dead end.
        // Both compete for the longest route.
        const bool terminal = v >= n || edgeStart_[v] == edgeStart_[v + 1];
        if (terminal && routes[c]) {
            if (longest[c] > report.longestLines) report.longestLines = longest[c];
            report.longestHasLoop = report.longestHasLoop || longestLoop[c];
        }
        if (!f || !IsEnding(*f)) continue;
        int64_t coins = 0;
        std::vector<int> paid;
        const size_t onceBits = onceIndex_.size();
        for (size_t i = 0; i < paidPrice_.size(); ++i) {
            const size_t b = onceBits + i;
            // The bits say which priced options were taken, so the cost is the sum of their
            // prices, each counted once however often the option was taken.
            if ((d.bits[b / 8] >> (b % 8)) & 1) {
                coins += paidPrice_[i];
                paid.push_back(paidLine_[i]);
            }
        }
        const Macros* tag = EndTag(*f);
        // The line is the key under which states are merged, so copies of an ending that share a
        // tag add up to one entry.
        const int line = tag && episode_.LineOfMacro(tag) > 0 ? episode_.LineOfMacro(tag) : episode_.LineOfFrame(f->id);
        auto [it, added] = endings.try_emplace(line);
        RouteReport::Ending& e = it->second;
        if (added) {
            e.frame = f->id;
            e.line = line;
            // The first state sets both limits. Without this, the default values would take part
            // in the minimum and maximum.
            e.leastCoins = e.mostCoins = coins;
        }
        e.routes = e.routes > UINT64_MAX - routes[c] ? UINT64_MAX : e.routes + routes[c];
        e.loops = e.loops || loops[c];
        e.leastCoins = std::min(e.leastCoins, coins);
        e.mostCoins = std::max(e.mostCoins, coins);
        e.paidOptionLines.insert(e.paidOptionLines.end(), paid.begin(), paid.end());
    }
    for (auto& [id, e] : endings) {
        // Many states reach an ending with the same paid options, so the collected lines are
        // sorted to bring duplicates together and drop them.
        std::sort(e.paidOptionLines.begin(), e.paidOptionLines.end());
        e.paidOptionLines.erase(std::unique(e.paidOptionLines.begin(), e.paidOptionLines.end()),
                                e.paidOptionLines.end());
        report.endings.push_back(std::move(e));
    }
    std::sort(report.endings.begin(), report.endings.end(),
              [](const auto& a, const auto& b) { return a.line < b.line; });
}

// [SECTION] findings

RouteReport Explorer::Run() {
    // Has to come first: the start state below is sized and filled from the positions it hands
    // out, including those of the initial values.
    SetUp();
    RouteReport report;
    if (episode_.frames.empty()) return report;
    std::vector<int64_t> vars(varNames_.size(), kAbsent);
    for (const auto& [name, value] : options_.initial) vars[size_t(varIndex_.at(name))] = value;
    // The first frame is the start of the episode. Being stored first makes it state 0, on which
    // CountRoutes relies.
    Reach(episode_.frames.front()->id, vars, std::vector<uint8_t>(bitBytes_, 0));
    // keys_ grows while this runs, because Expand appends the new states it finds. The loop ends
    // when no unexpanded state is left, and the state limit keeps it finite even if a loop raises
    // a variable each time round.
    for (uint32_t s = 0; s < keys_.size(); ++s) Expand(s);
    report.states = keys_.size();
    report.transitions = edges_.size();
    report.complete = complete_;
    CountRoutes(report);

    for (const auto& [frame, why] : deadWhy_) {
        report.deadEnds.push_back({episode_.LineOfFrame(frame), "dead end: " + why});
    }
    // The script's lines some route shows. A frame copied for a jump stands at the jump's line and
    // shows a line written elsewhere: that line, found by its words, is the one reached.
    std::set<int> shownLines;
    {
        std::map<std::pair<std::string, std::string>, std::vector<int>> byWords;
        std::map<int, std::pair<std::string, std::string>> wordsAt;
        for (const auto& t : episode_.textLines) {
            byWords[{t.actor, t.text}].push_back(t.line);
            wordsAt[t.line] = {t.actor, t.text};
        }
        for (const auto& f : episode_.frames) {
            if (!reached_[size_t(f->id)] || !ShowsText(*f)) continue;
            const int line = episode_.LineOfFrame(f->id);
            auto at = wordsAt.find(line);
            if (at != wordsAt.end() && at->second == std::pair(f->actor, f->line)) {
                shownLines.insert(line);
            } else if (auto same = byWords.find({f->actor, f->line}); same != byWords.end()) {
                shownLines.insert(same->second.begin(), same->second.end());
            }
        }
    }
    // Sections no route enters, then single lines no route shows (outside those sections).
    std::vector<uint8_t> sectionReached(episode_.sections.size(), 0), sectionHasLines(episode_.sections.size(), 0);
    auto sectionOf = [&](int line) -> int {
        const SectionHead* h = episode_.SectionOfLine(line);
        // The head is an element of episode_.sections, so the pointer difference is its index. A
        // line outside the sections gives -1.
        return h ? int(h - episode_.sections.data()) : -1;
    };
    for (const auto& t : episode_.textLines) {
        const int s = sectionOf(t.line);
        if (s < 0) continue;
        // Sections without text lines are left out of the findings, as there is no line that could
        // show whether they were entered.
        sectionHasLines[size_t(s)] = 1;
        if (shownLines.count(t.line)) sectionReached[size_t(s)] = 1;
    }
    for (size_t s = 0; s < episode_.sections.size(); ++s) {
        if (sectionHasLines[s] && !sectionReached[s])
            report.unreachedSections.push_back({episode_.sections[s].line, "section '" + episode_.sections[s].name +
                                                                               "' is never reached on any route"});
    }
    std::set<int> unreached;
    for (const auto& t : episode_.textLines) {
        if (shownLines.count(t.line) || t.line <= 0) continue;
        const int s = sectionOf(t.line);
        // The whole section is already reported, so its lines are not listed one by one.
        if (s >= 0 && !sectionReached[size_t(s)]) continue;
        unreached.insert(t.line);
    }
    for (const auto& f : episode_.frames) {
        // An options frame without a line of its own: its first option's line stands for it.
        if (reached_[size_t(f->id)] || f->type != FrameType::CHOICE || ShowsText(*f) || f->choices.empty()) continue;
        const int line = episode_.LineOfOption(f->choices.front().get());
        const int s = sectionOf(line);
        if (line > 0 && (s < 0 || sectionReached[size_t(s)])) unreached.insert(line);
    }
    for (int line : unreached) report.unreachedLines.push_back({line, "no route reaches this line"});
    for (const auto& f : episode_.frames) {
        if (!reached_[size_t(f->id)] || f->type != FrameType::CHOICE || IsEnding(*f)) continue;
        for (const auto& c : f->choices) {
            if (!c) continue;
            auto it = opened_.find(c.get());
            // No entry means that no state ever looked at the option, and true means that it was
            // open at least once. Neither is reported.
            if (it == opened_.end() || it->second) continue;
            std::string why;
            auto most = mostStat_.find(c.get());
            // An entry here means the stat was compared and fell short. If the option needs "wit"
            // 3 and the highest value seen was 2, the message names both numbers. Without an
            // entry, only the once rule can have closed it.
            if (most != mostStat_.end()) {
                why = "it needs " + c->statName + " " + std::to_string(c->statLevel) + ", and " +
                      (most->second == kAbsent ? "no route has set " + c->statName + " here"
                                               : "the most any route has here is " + std::to_string(most->second));
            } else {
                why = "it is a once-option already taken on every route that gets here";
            }
            report.neverOpenOptions.push_back(
                {episode_.LineOfOption(c.get()), "option '" + c->choiceText + "' can never be opened: " + why});
        }
    }
    for (const auto& [line, name] : reads_) {
        report.readBeforeSet.push_back({line, "'" + name +
                                                  "' is read on some route before any line sets it (it counts as 0; "
                                                  "give an earlier episode's value with --set " +
                                                  name + "=N)"});
    }
    report.reachedFrames = reached_;
    report.deadEndFrames = deadEnd_;
    return report;
}

}  // namespace

// Builds a new explorer for each call, so no states or findings carry over from an earlier one.
RouteReport ExploreRoutes(const BuiltEpisode& episode, const RouteOptions& options) {
    Explorer explorer(episode, options);
    return explorer.Run();
}

// Writes the episode as a Graphviz graph with one node per frame, not per state, and uses the
// report only for the colours.
std::string RoutesToDot(const BuiltEpisode& episode, const RouteReport& report) {
    auto quote = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            // Line breaks inside the text are dropped, which keeps each label on one line of the
            // output.
            if (c == '\n' || c == '\r') continue;
            out += c;
        }
        return out + "\"";
    };
    auto flag = [](const std::vector<uint8_t>& v, int32_t id) {
        // An id outside the table counts as not flagged.
        return id >= 0 && size_t(id) < v.size() && v[size_t(id)];
    };
    std::string out = "digraph routes {\n  node [shape=box, style=filled, fontname=\"DejaVu Sans\"];\n";
    for (const auto& f : episode.frames) {
        std::string label = "line " + std::to_string(episode.LineOfFrame(f->id));
        if (ShowsText(*f)) label += "\\n" + f->actor + ": " + f->line.substr(0, 40);
        // The order decides where more than one applies: an unreached ending is grey, not gold,
        // and a reached frame with a dead end is red even if other routes lead on from it.
        const char* colour = !flag(report.reachedFrames, f->id)  ? "grey80"
                             : IsEnding(*f)                      ? "gold"
                             : flag(report.deadEndFrames, f->id) ? "tomato"
                                                                 : "palegreen";
        out += "  f" + std::to_string(f->id) + " [label=" + quote(label) + ", fillcolor=" + colour + "];\n";
        auto edge = [&](int32_t to, const std::string& text) {
            if (!FrameFormerService::FindFrame(to)) return;
            out += "  f" + std::to_string(f->id) + " -> f" + std::to_string(to);
            if (!text.empty()) out += " [label=" + quote(text) + "]";
            out += ";\n";
        };
        // No edges leave an ending, in keeping with Expand, which stops there too.
        if (IsEnding(*f)) continue;
        switch (f->type) {
            case FrameType::CHOICE:
                for (const auto& c : f->choices) {
                    if (c) edge(c->exitFrame, c->choiceText.substr(0, 30));
                }
                break;
            case FrameType::BRANCH:
                edge(f->exitFrame, "yes");
                edge(f->negativeBranchFrame, "no");
                break;
            default: edge(f->exitFrame, ""); break;
        }
    }
    return out + "}\n";
}

}  // namespace lumen
