// The cleaning passes of the frame graph, written once for every graph that holds frames: the
// engine's frames (FrameFormerService) and the writers' compact skeleton (FrameSkeleton). Each
// graph hands the passes a small access policy; the passes are templates over it, so the compact
// graph pays for no indirection.
//
// A policy G provides:
//   using Frame;                                  one node
//   using Name;  Name Section(const Frame&), ExitSection(const Frame&)   cheap to copy and compare
//   template <class V> NameMap<V> (see SectionMap below): Want(Name), Find(Name) -> V*
//   std::optional<Name> Suffix(Name)              the part after the last '.', if any frame may hold it
//   size_t Count();  Frame& At(size_t position)   the list in order
//   Frame* Find(int32_t id)                       a live frame, or nullptr
//   size_t DenseIds()                             ids below this are the usual ones (table sized by it)
//   int32_t Id(const Frame&); FrameType Type(const Frame&); bool HasExitSection(const Frame&)
//   int32_t& Exit(Frame&), NegativeExit(Frame&);  bool HasText(const Frame&)
//   template <class F> ForEachChoiceExit(Frame&, F&& visit(int32_t&))
//   template <class F> RewriteReferences(F&& resolve(int32_t) -> int32_t)   every reference in the graph
//   void Absorb(Frame& receiver, Frame& added)    AddFrameData of a forward merge
//   void FinishAbsorbing()                        after the last merge of ConnectNCForward
//   void AddFrame(Frame& receiver, const Frame& added)
//   void JoinText(Frame& text, const Frame& next) AddFrame keeping the text frame's own line
//   void Kill(Frame&)                             no longer found by id (the list still holds it)
//   void Compact(const std::vector<uint8_t>& removed)   drops the killed positions from the list
//   bool logHousekeeping                          whether "Pruned frame" and the totals are written
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/debug_log.h"
#include "story/story_enums.h"

namespace lumen::passes {

constexpr int kRepetitions = 100;

// Ids are given from 0 in creation order, so a table indexed by id is the look-up; ids that
// someone else put in the list far outside that range go to a hash map.
template <class T>
class IdTable {
public:
    IdTable(T absent, size_t denseSize) : absent_(absent), dense_(denseSize, absent) {}

    T Get(int32_t id) const {
        if (size_t(id) < dense_.size()) [[likely]]
            return dense_[size_t(id)];
        if (sparse_.empty()) return absent_;
        auto it = sparse_.find(id);
        return it == sparse_.end() ? absent_ : it->second;
    }
    void Set(int32_t id, T value) {
        if (size_t(id) < dense_.size()) [[likely]]
            dense_[size_t(id)] = value;
        else
            sparse_[id] = value;
    }

private:
    T absent_;
    std::vector<T> dense_;
    std::unordered_map<int32_t, T> sparse_;
};

template <class G, class T>
IdTable<T> MakeIdTable(G& g, T absent) {
    return IdTable<T>(absent, g.DenseIds());
}

template <class G>
bool IsJump(G& g, const typename G::Frame& f) {
    return g.Type(f) == FrameType::NON_CONTSRUCTED && g.HasExitSection(f);
}

/// Every jump to a section gets the first frame in list order, other than itself, that holds the
/// section (or, for "knot.stitch", the stitch).
template <class G>
void ConnectExitSections(G& g) {
    // Only the names some frame jumps to are looked up, and for each, the first two holders in
    // list order are enough to skip the jumping frame itself.
    struct Holders {
        size_t pos[2] = {0, 0};
        int count = 0;
    };
    const size_t n = g.Count();
    std::vector<size_t> jumps;
    for (size_t i = 0; i < n; ++i) {
        if (g.HasExitSection(g.At(i))) jumps.push_back(i);
    }
    if (jumps.empty()) return;
    typename G::template NameMap<Holders> wanted(g);
    for (size_t j : jumps) {
        const auto exit = g.ExitSection(g.At(j));
        wanted.Want(exit);
        if (auto suffix = g.Suffix(exit)) wanted.Want(*suffix);
    }
    for (size_t i = 0; i < n; ++i) {
        Holders* h = wanted.Find(g.Section(g.At(i)));
        if (h && h->count < 2) h->pos[h->count++] = i;
    }
    auto firstOther = [&](const auto& name, int32_t selfId) -> size_t {
        const Holders* h = wanted.Find(name);
        if (!h) return SIZE_MAX;
        for (int k = 0; k < h->count; ++k) {
            if (g.Id(g.At(h->pos[k])) != selfId) return h->pos[k];
        }
        return SIZE_MAX;
    };
    for (size_t j : jumps) {
        auto& f = g.At(j);
        const auto exit = g.ExitSection(f);
        size_t best = firstOther(exit, g.Id(f));
        if (auto suffix = g.Suffix(exit)) best = std::min(best, firstOther(*suffix, g.Id(f)));
        if (best == SIZE_MAX)
            DebugLog::Warning("Unconnected Frame " + std::to_string(g.Id(f)));
        else
            g.Exit(f) = g.Id(g.At(best));
    }
}

/// The 100 repetitions of dropping the frames nothing refers to. A frame goes in the repetition
/// after the last of the frames that refer to it; so the repetition of every removal is known
/// from one walk, and the repetitions need not run one by one.
template <class G>
void PruneUnusedFrames(G& g) {
    const size_t n = g.Count();
    if (n == 0) return;
    IdTable<int32_t> position = MakeIdTable(g, int32_t(-1));
    for (size_t i = 0; i < n; ++i) position.Set(g.Id(g.At(i)), int32_t(i));
    // The positions a frame refers to, by its kind.
    auto forEachTarget = [&](typename G::Frame& f, auto&& visit) {
        auto at = [&](int32_t id) {
            const int32_t p = position.Get(id);
            if (p >= 0) visit(uint32_t(p));
        };
        switch (g.Type(f)) {
            case FrameType::NON_CONTSRUCTED:
            case FrameType::TEXT: at(g.Exit(f)); break;
            case FrameType::CHOICE: g.ForEachChoiceExit(f, [&](int32_t& exit) { at(exit); }); break;
            case FrameType::BRANCH:
                at(g.Exit(f));
                at(g.NegativeExit(f));
                break;
        }
    };
    std::vector<uint32_t> referrers(n, 0);
    for (size_t i = 0; i < n; ++i) forEachTarget(g.At(i), [&](uint32_t t) { ++referrers[t]; });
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
            forEachTarget(g.At(i), [&](uint32_t t) {
                if (--referrers[t] == 0 && t != 0) next.push_back(t);
            });
        }
        current.swap(next);
    }
    if (g.logHousekeeping) {
        // By repetition, and in list order within one.
        std::vector<std::vector<uint32_t>> byLevel(kRepetitions + 1);
        for (size_t i = 0; i < n; ++i) {
            if (level[i] > 0) byLevel[level[i]].push_back(uint32_t(i));
        }
        for (int rep = 1; rep <= kRepetitions; ++rep) {
            for (uint32_t i : byLevel[size_t(rep)]) DebugLog::Warning("Pruned frame " + std::to_string(g.Id(g.At(i))));
        }
    }
    for (size_t i = 0; i < n; ++i) {
        if (level[i] > 0) g.Kill(g.At(i));
    }
    g.Compact(level);
}

/// 100 passes of merging every data-only frame into the frame it leads to.
template <class G>
void ConnectNCForward(G& g) {
    // Instead of rewriting every reference at each merge, a merged id forwards to the frame it
    // went into, and references are rewritten once per pass; the ids read are the same.
    constexpr int32_t kNone = INT32_MIN;
    IdTable<int32_t> forward = MakeIdTable(g, kNone);
    std::vector<int32_t> chain;
    auto follow = [&](int32_t id) {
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
    // Most ids were never merged away.
    auto resolve = [&](int32_t id) { return forward.Get(id) == kNone ? id : follow(id); };
    long long total = 0;
    std::vector<uint8_t> removed;
    // Only data-only frames act, and a pass never makes one: after the first pass only those that
    // stayed are walked again (in list order, as the whole walk would meet them).
    std::vector<size_t> candidates;  // positions
    for (size_t i = 0; i < g.Count(); ++i) {
        const auto& f = g.At(i);
        if (g.Type(f) == FrameType::NON_CONTSRUCTED && !g.HasExitSection(f)) candidates.push_back(i);
    }
    for (int pass = 0; pass < kRepetitions && !candidates.empty(); ++pass) {
        long long merges = 0;
        removed.assign(g.Count(), 0);
        size_t keep = 0;
        for (size_t i : candidates) {
            auto& f = g.At(i);
            auto* target = g.Find(resolve(g.Exit(f)));
            if (!target) {
                candidates[keep++] = i;
                continue;
            }
            g.Absorb(*target, f);
            if (target != &f) forward.Set(g.Id(f), g.Id(*target));
            removed[i] = 1;
            g.Kill(f);
            ++merges;
        }
        candidates.resize(keep);
        if (merges == 0) break;
        total += merges;
        // Compact the list; the frames that stayed candidates (never removed, in list order)
        // move with it.
        size_t kept = 0, c = 0;
        for (size_t i = 0; i < removed.size() && c < candidates.size(); ++i) {
            if (candidates[c] == i) candidates[c++] = kept;
            if (!removed[i]) ++kept;
        }
        g.Compact(removed);
        g.RewriteReferences(resolve);
    }
    g.FinishAbsorbing();
    if (g.logHousekeeping) DebugLog::Warning("Forwarded NC total " + std::to_string(total));
}

/// 100 passes of turning every jump frame into a copy of the frame it jumps to.
template <class G>
void ConnectNCExitSections(G& g) {
    // Whether a jump frame's chain of jump frames runs into a loop. Copies in this pass never
    // change that, so it is decided once: 1 on the walk, 2 no loop, 3 loop.
    IdTable<uint8_t> state = MakeIdTable(g, uint8_t(0));
    using Frame = typename G::Frame;
    std::vector<Frame*> path;
    auto runsIntoLoop = [&](Frame* start) {
        path.clear();
        Frame* f = start;
        uint8_t verdict = 2;
        while (true) {
            uint8_t s = state.Get(g.Id(*f));
            if (s != 0) {
                verdict = s == 2 ? 2 : 3;
                break;
            }
            state.Set(g.Id(*f), 1);
            path.push_back(f);
            Frame* next = g.Find(g.Exit(*f));
            if (!next || !IsJump(g, *next)) break;
            f = next;
        }
        for (Frame* p : path) state.Set(g.Id(*p), verdict);
        return verdict == 3;
    };
    // Positions of the jump frames; nothing else takes part in this pass.
    std::vector<size_t> jumps;
    std::vector<uint8_t> loop;  // per jump: 0 fine, 1 loop not yet reported, 2 reported
    for (size_t i = 0; i < g.Count(); ++i) {
        if (!IsJump(g, g.At(i))) continue;
        jumps.push_back(i);
        loop.push_back(runsIntoLoop(&g.At(i)) ? 1 : 0);
    }
    long long total = 0;
    for (int pass = 0; pass < kRepetitions && !jumps.empty(); ++pass) {
        long long copies = 0;
        size_t keep = 0;
        for (size_t k = 0; k < jumps.size(); ++k) {
            Frame& f = g.At(jumps[k]);
            if (!IsJump(g, f)) continue;  // resolved: leaves the pass for good
            if (loop[k]) {
                if (loop[k] == 1) {
                    DebugLog::Error("Jump loop at frame " + std::to_string(g.Id(f)));
                    loop[k] = 2;
                }
            } else if (Frame* target = g.Find(g.Exit(f))) {
                g.AddFrame(f, *target);
                ++copies;
            }
            if (IsJump(g, f)) {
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
    if (g.logHousekeeping) DebugLog::Warning("Connected NC exits section total " + std::to_string(total));
}

/// One walk joining every line with the choice or branch frame without text that follows it.
template <class G>
void ConnectTextToChoiceOrBranch(G& g) {
    long long joins = 0;
    for (size_t i = 0; i < g.Count(); ++i) {
        auto& f = g.At(i);
        if (g.Type(f) != FrameType::TEXT || g.HasExitSection(f)) continue;
        const auto* next = g.Find(g.Exit(f));
        if (!next || (g.Type(*next) != FrameType::CHOICE && g.Type(*next) != FrameType::BRANCH) || g.HasText(*next))
            continue;
        g.JoinText(f, *next);
        ++joins;
    }
    if (g.logHousekeeping) DebugLog::Warning("Connected Text to next choices or branches " + std::to_string(joins));
}

/// The first step of checking view models: a branch frame without a way out, by list position.
template <class G>
void ReportBranchesWithoutExit(G& g) {
    for (size_t i = 0; i < g.Count(); ++i) {
        auto& f = g.At(i);
        if (g.Type(f) == FrameType::BRANCH && g.NegativeExit(f) <= 0) {
            DebugLog::Error("Строчка с уловием не имеет выхода " + std::to_string(i));
        }
    }
}

}  // namespace lumen::passes
