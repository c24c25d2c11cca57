/*
 * Turns constructed frames into the final graph by brute force, and generates random scripts to
 * try such passes on. Section jumps are connected first, because the prunes count exits as
 * references and the merges follow them by id. A prune follows each connecting pass and drops the
 * frames that nothing refers to any longer. The passes share the static frame list and look frames
 * up by id, so positions may shift between them. Warnings and errors, with their number and order,
 * are as much a result as the frames. The generator touches none of this state and depends only on
 * its seed and line count.
 */
#include "reference_passes.h"

#include <functional>
#include <random>
#include <set>
#include <unordered_set>

#include "platform/debug_log.h"

namespace lumen::reference {
namespace {

using S = FrameFormerService;

// Returns null when no frame in the list has the id; the merging passes take that as nothing to
// merge with.
std::shared_ptr<StoryFrame> Find(int32_t id) {
    for (const auto& f : S::frames) {
        if (f->id == id) return f;
    }
    return nullptr;
}

// An unknown id leads to the first frame, so the list must not be empty. ValidateViewModels starts
// at that frame, so a walk that falls back to it finds it visited and stops.
std::shared_ptr<StoryFrame> Get(int32_t id) {
    auto f = Find(id);
    return f ? f : S::frames.front();
}

// Redirects all three kinds of reference: plain exits, negative branch exits and choice exits.
// Missing one would leave it pointing at a frame that the caller is about to erase.
void NotifyIdSwitch(int32_t oldID, int32_t newID) {
    for (const auto& f : S::frames) {
        if (f->exitFrame == oldID) f->exitFrame = newID;
        if (f->negativeBranchFrame == oldID) f->negativeBranchFrame = newID;
        for (const auto& c : f->choices) {
            if (c->exitFrame == oldID) c->exitFrame = newID;
        }
    }
}

// Together with the test in ConnectNCForward this divides the NON_CONTSRUCTED frames: those with
// an exit section are handled as jumps, those without are merged forward.
bool IsJump(const StoryFrame& f) { return f.type == FrameType::NON_CONTSRUCTED && f.exitSection != "NoExitSection"; }

}  // namespace

// Gives each frame that names an exit section the id of the first other frame, in list order, that
// lies in this section. Later frames with the same section name are not considered.
void ConnectExitSections() {
    for (const auto& f : S::frames) {
        if (f->exitSection == "NoExitSection") continue;
        bool found = false;
        for (const auto& g : S::frames) {
            // A frame never becomes its own target, even when it jumps to the section it stands
            // in.
            if (g->id == f->id) continue;
            // The exit "knot.s3" matches a frame in section "knot.s3" or in "s3". Both forms are
            // tried on each frame, so list order decides and the full name has no priority.
            size_t dot = f->exitSection.rfind('.');
            if (g->section == f->exitSection ||
                (dot != std::string::npos && g->section == f->exitSection.substr(dot + 1))) {
                f->exitFrame = g->id;
                found = true;
                break;
            }
        }
        // The exit frame keeps its earlier value; the warning is the only trace.
        if (!found) DebugLog::Warning("Unconnected Frame " + std::to_string(f->id));
    }
}

// Keeps the first frame and every frame that some listed frame refers to. References from dead
// frames count too, so a dead chain A, B, C loses A in the first repetition and B in the next,
// while a dead ring keeps itself alive. Repetitions after the last removal change and log nothing.
// The list must not be empty.
void PruneUnusedFrames() {
    for (int rep = 0; rep < 100; ++rep) {
        std::set<int32_t> used{S::frames.front()->id};
        for (const auto& f : S::frames) {
            switch (f->type) {
                case FrameType::NON_CONTSRUCTED:
                case FrameType::TEXT: used.insert(f->exitFrame); break;
                // For a choice only the exits of its options count; its own exitFrame keeps
                // nothing alive.
                case FrameType::CHOICE:
                    for (const auto& c : f->choices) used.insert(c->exitFrame);
                    break;
                case FrameType::BRANCH:
                    used.insert(f->exitFrame);
                    used.insert(f->negativeBranchFrame);
                    break;
            }
        }
        // The used set is not updated while frames are dropped, so each repetition judges the
        // whole list by one snapshot and warns in list order.
        FrameList kept;
        for (const auto& f : S::frames) {
            if (used.count(f->id))
                kept.push_back(f);
            else
                DebugLog::Warning("Pruned frame " + std::to_string(f->id));
        }
        S::frames = kept;
    }
}

// Merges each NON_CONTSRUCTED frame without an exit section into the frame it leads to, hands its
// references over to that frame and erases it. A frame whose exit is not in the list stays.
void ConnectNCForward() {
    int total = 0;
    for (int pass = 0; pass < 100; ++pass) {
        size_t i = 0;
        while (i < S::frames.size()) {
            auto f = S::frames[i];
            if (f->type == FrameType::NON_CONTSRUCTED && f->exitSection == "NoExitSection") {
                if (auto g = Find(f->exitFrame)) {
                    g->AddFrameData(*f);
                    NotifyIdSwitch(f->id, g->id);
                    S::frames.erase(S::frames.begin() + long(i));
                    ++total;
                    // The next frame has moved into place i, so advancing would skip it. With
                    // frames 1, 2 and 3 waiting before text 4, frame 1 goes into 2, 2 with its
                    // gains into 3, and 3 into 4, all in one pass.
                    continue;
                }
            }
            ++i;
        }
    }
    DebugLog::Warning("Forwarded NC total " + std::to_string(total));
}

// Copies the target's content into each jump frame. Both frames stay in the list, since the target
// may have other entrances; the prune that follows drops it if nothing refers to it.
void ConnectNCExitSections() {
    int total = 0;
    // Lives across all passes, so a looping frame is reported once and not a hundred times.
    std::set<int32_t> reported;
    for (int pass = 0; pass < 100; ++pass) {
        for (const auto& f : S::frames) {
            if (!IsJump(*f)) continue;
            // Follow the chain of jump frames; meeting one twice is a loop.
            std::unordered_set<int32_t> seen;
            bool loop = false;
            // The walk ends at a missing frame or at one that is no jump. A frame that merely
            // leads into a loop counts as looping too: with a to b and b to b, both are reported
            // and neither is merged.
            for (auto cur = f; cur && IsJump(*cur); cur = Find(cur->exitFrame)) {
                if (!seen.insert(cur->id).second) {
                    loop = true;
                    break;
                }
            }
            if (loop) {
                if (reported.insert(f->id).second) DebugLog::Error("Jump loop at frame " + std::to_string(f->id));
                continue;
            }
            if (auto g = Find(f->exitFrame)) {
                f->AddFrame(*g);
                ++total;
            }
        }
    }
    DebugLog::Warning("Connected NC exits section total " + std::to_string(total));
}

// Folds a choice or branch that has no words of its own into the text frame before it, so both are
// held by one frame. A single pass is made, and text that leaves through a section is passed over.
void ConnectTextToChoiceOrBranch() {
    int total = 0;
    for (const auto& f : S::frames) {
        if (f->type != FrameType::TEXT || f->exitSection != "NoExitSection") continue;
        auto g = Find(f->exitFrame);
        if (!g || (g->type != FrameType::CHOICE && g->type != FrameType::BRANCH) || !g->actor.empty() ||
            !g->line.empty())
            continue;
        // The target's actor and line are empty here. Saving the text frame's own and putting them
        // back keeps its words whatever AddFrame does to them.
        auto actor = f->actor;
        auto line = f->line;
        f->AddFrame(*g);
        f->actor = actor;
        f->line = line;
        ++total;
    }
    DebugLog::Warning("Connected Text to next choices or branches " + std::to_string(total));
}

// Reports branches without a negative exit, then walks the graph from the first frame and fills
// unset scene settings from the frame before.
void ValidateViewModels() {
    for (size_t i = 0; i < S::frames.size(); ++i) {
        // Zero counts as missing as well as negative ids. The message gives the position in the
        // list, not the frame's id.
        if (S::frames[i]->type == FrameType::BRANCH && S::frames[i]->negativeBranchFrame <= 0) {
            DebugLog::Error("Строчка с уловием не имеет выхода " + std::to_string(i));
        }
    }
    // Each frame is entered once, so loops end and the first arrival decides what is inherited.
    // Where both sides of a branch meet, the positive side is walked to its end first and its
    // settings win.
    std::set<int32_t> visited;
    std::function<void(std::shared_ptr<StoryFrame>, std::shared_ptr<StoryFrame>)> visit = [&](auto f, auto p) {
        while (true) {
            if (!visited.insert(f->id).second) return;
            auto inherit = [](std::string& v, const std::string& parent) {
                // Only "None" is replaced, and only by a real value; a frame's own setting stands.
                if (v == "None" && !parent.empty() && parent != "None") v = parent;
            };
            inherit(f->sfvm.background, p->sfvm.background);
            inherit(f->sfvm.music, p->sfvm.music);
            inherit(f->sfvm.postProcessLayer, p->sfvm.postProcessLayer);
            inherit(f->sfvm.particles, p->sfvm.particles);
            if (f->type == FrameType::BRANCH) {
                visit(Get(f->exitFrame), f);
                visit(Get(f->negativeBranchFrame), f);
                return;
            }
            if (f->type == FrameType::CHOICE) {
                for (const auto& c : f->choices) visit(Get(c->exitFrame), f);
                return;
            }
            // The frame just filled becomes the parent, so a value travels on: with "room",
            // "None", "None" the second frame takes "room" and hands it to the third. Looping here
            // keeps recursion to branches and choices, however long a straight run is.
            p = f;
            f = Get(f->exitFrame);
        }
    };
    // The first frame serves as its own parent, which changes nothing in it.
    visit(S::frames.front(), S::frames.front());
}

void RunPasses(FrameFormerService& former) {
    ConnectExitSections();
    PruneUnusedFrames();
    ConnectNCForward();
    PruneUnusedFrames();
    ConnectNCExitSections();
    PruneUnusedFrames();
    ConnectTextToChoiceOrBranch();
    PruneUnusedFrames();
    former.NotifyMacroses();
    ValidateViewModels();
    // The passes here replace and erase list entries directly, so the index is rebuilt once the
    // list is final.
    S::RebuildIndex();
}

// [SECTION] Generator

std::string GenerateScript(uint32_t seed, int lines) {
    // The standard fixes the output of mt19937, and taking remainders avoids the library
    // distributions, whose results differ between implementations.
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    auto chance = [&](int percent) { return pick(100) < percent; };
    const char* speakers[] = {"Alex", "Bob", "Мира", "..."};
    const char* tags[] = {"#F, Room",
                          "#M, Song",
                          "#M",
                          "#Z, door",
                          "#PPL, blur",
                          "#PPL",
                          "#PARTICLE, snow",
                          "#V, Hello, world",
                          "#K, intro, play",
                          "#G, tetris",
                          "#TITR, sea, Глава",
                          "#VID, clip",
                          "#X, 2",
                          "#T, 10, 2",
                          "#RAND, Luck, 1, 7",
                          "#E, smile",
                          "#C, Alex, clothes, red",
                          "#O, Dress, clothes, red",
                          "#S, Alex, party",
                          "#W, Alex, party",
                          "#MOVECAM, left",
                          "#A, 5, Well done",
                          "#A, 6",
                          "#AP, 7",
                          "#Fon, room",
                          "#F",
                          "#T, x, 1",
                          "#E"};
    const char* conditions[] = {"trust > 2", "a || b && c", "!met", "(x", "gold >= 10", "a=1", "chapter.trust"};
    const char* changes[] = {"~ trust = trust + 1", "~ gold = gold - 5", "~ met = 1", "~ mood = -1", "~ x = y",
                             "VAR trust = 0",       "VAR gold = ten",    "~ broken"};
    // Twelve names, s0 to s11, are few enough for headings to repeat and for jumps to miss a
    // section that was never written.
    auto section = [&] { return "s" + std::to_string(pick(12)); };
    std::string out;
    int depth = 0;
    bool inChoice = false;
    for (int n = 0; n < lines; ++n) {
        // The limits below are cumulative percentages: under 8 is a heading (8%), 8 to 15 a jump
        // (8%), 16 to 39 a spoken line (24%).
        int kind = pick(100);
        std::string line;
        if (kind < 8) {
            line = "=== " + section() + " ===";
            inChoice = false;
        } else if (kind < 16) {
            // One jump in ten names a section that is never declared and one uses the dotted form.
            int form = pick(10);
            line = "-> " + (form == 0 ? "missing" : form == 1 ? "knot." + section() : section());
        } else if (kind < 40) {
            line = std::string(speakers[pick(4)]) + ": line " + std::to_string(n);
            if (chance(20)) line += " " + std::string(tags[pick(int(std::size(tags)))]);
            if (chance(5)) line += " // note";
        } else if (kind < 52) {
            line = tags[pick(int(std::size(tags)))];
        } else if (kind < 64) {
            const char* mark = chance(70) ? "*" : "+";
            int form = pick(8);
            std::string text = "opt " + std::to_string(n);
            if (form == 0)
                line = std::string(mark) + " (lbl" + std::to_string(n) + ") [" + text + ";" + std::to_string(pick(20)) +
                       "]";
            else if (form == 1)
                line = std::string(mark) + " [" + text + ";Strength+" + std::to_string(pick(5)) + "]";
            else if (form == 2)
                line = std::string(mark) + " [!Alex!clothes!red!" + text + "]";
            else if (form == 3)
                line = std::string(mark) + " [.ring!" + text + "]";
            else if (form == 4)
                line = std::string(mark) + " " + text;  // no bracket: reported
            else
                line = std::string(mark) + " [" + text + "]";
            inChoice = true;
        } else if (kind < 70) {
            line = inChoice || chance(30) ? "-" : "- (loop)";
            inChoice = false;
        } else if (kind < 77) {
            line = "{ " + std::string(conditions[pick(int(std::size(conditions)))]) + ":";
            ++depth;
        } else if (kind < 81) {
            // Written whatever the depth, so an else can stand outside any condition; the closing
            // brace below can be a stray one too.
            line = "- else:";
        } else if (kind < 86) {
            line = "}";
            if (depth > 0) --depth;
        } else if (kind < 94) {
            line = changes[pick(int(std::size(changes)))];
        } else if (kind < 96) {
            line = chance(50) ? "" : "   // comment";
        } else if (kind < 97) {
            line = "#X, 1";
        } else if (kind < 98) {
            // A jump loop with data between.
            std::string s = "loop" + std::to_string(n);
            // Adds three lines in one turn, so the script can exceed the requested count. The line
            // number in the name keeps each loop's section unique.
            line = "=== " + s + " ===\n#F, x\n-> " + s;
        } else {
            line = "words without colon";
        }
        out += line;
        // Mixed line endings put carriage returns before the tokenizer.
        out += chance(10) ? "\r\n" : "\n";
    }
    while (depth-- > 0 && chance(70)) out += "}\n";
    return out;
}

}  // namespace lumen::reference
