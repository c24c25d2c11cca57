/*
 * Writes a frame list as a directed graph in two passes, first a node for each frame and then the
 * edges. Labels are composed as plain text and escaped when they are printed. An edge whose target
 * id is not in the list goes to a shared "end" node, which is added last and only if some edge
 * needed it.
 */
#include "story/story_dot.h"

#include <sstream>
#include <unordered_set>

namespace lumen {
namespace {

// Makes text fit inside a quoted DOT string: quotes and backslashes get a backslash, a line feed
// becomes the two characters \n, and carriage returns are dropped.
std::string Escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

// Uses real line feeds between the parts and leaves the conversion to Escape; a ready-made \n
// would have its backslash doubled there. Frame 7 in section Intro starts as "#7 [Intro]".
std::string Label(const StoryFrame& f) {
    std::string label = "#" + std::to_string(f.id);
    if (f.section != "NoSection") label += " [" + f.section + "]";
    if (!f.actor.empty() || !f.line.empty()) label += "\n" + f.actor + ": " + f.line;
    if (f.type == FrameType::BRANCH) {
        for (const auto& b : f.branchConditions) label += "\n{" + b->rawExpression + "}";
    }
    if (f.type == FrameType::CHOICE) {
        for (const auto& c : f.choices) label += std::string("\n") + (c->isOnceChoice ? "+ " : "* ") + c->choiceText;
    }
    if (f.type == FrameType::NON_CONTSRUCTED && f.exitSection != "NoExitSection") label += "\n-> " + f.exitSection;
    return label;
}

const char* Shape(FrameType type) {
    switch (type) {
        case FrameType::TEXT: return "box";
        case FrameType::CHOICE: return "box3d";
        case FrameType::BRANCH: return "diamond";
        case FrameType::NON_CONTSRUCTED: return "ellipse";
    }
    // Reached by a value outside the enum, which is drawn like a text frame.
    return "box";
}

}  // namespace

std::string FramesToDot(const FrameList& frames) {
    std::unordered_set<int32_t> ids;
    // Collected before any edge is written, because an exit may lead to a frame further down the
    // list.
    for (const auto& f : frames) ids.insert(f->id);
    bool needsEnd = false;
    auto target = [&](int32_t id) {
        if (ids.count(id)) return "f" + std::to_string(id);
        // Also covers the default exit -1; the flag is read after the last edge.
        needsEnd = true;
        return std::string("end");
    };
    std::ostringstream out;
    out << "digraph story {\n  node [fontname=\"DejaVu Sans\"];\n";
    for (const auto& f : frames) {
        out << "  f" << f->id << " [shape=" << Shape(f->type) << ", label=\"" << Escape(Label(*f)) << "\"];\n";
    }
    for (const auto& f : frames) {
        std::string from = "f" + std::to_string(f->id);
        switch (f->type) {
            case FrameType::BRANCH:
                // A branch leaves by exitFrame when its condition holds and by negativeBranchFrame
                // when it does not.
                out << "  " << from << " -> " << target(f->exitFrame) << " [label=\"true\"];\n";
                out << "  " << from << " -> " << target(f->negativeBranchFrame) << " [label=\"false\"];\n";
                break;
            case FrameType::CHOICE:
                for (const auto& c : f->choices) {
                    out << "  " << from << " -> " << target(c->exitFrame) << " [label=\"" << Escape(c->choiceText)
                        << "\"];\n";
                }
                break;
            default: out << "  " << from << " -> " << target(f->exitFrame) << ";\n"; break;
        }
    }
    if (needsEnd) out << "  end [shape=doublecircle, label=\"end\"];\n";
    out << "}\n";
    return out.str();
}

}  // namespace lumen
