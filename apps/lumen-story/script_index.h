// Where things are in a script, line by line, as the tokenizer reads its lines: section heads,
// diverts, variables (declared, changed, read in conditions and options, drawn by RAND),
// speakers and tags, each with its place in the line. The language server answers "go to",
// "find", "rename", completion and hover from it. Sections are looked up by the engine's rule:
// the first head named like the target, or like its part after the last '.'.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

class LspDocument;

/// Bytes [start, end) of line `line` (from 0).
struct ScriptSpan {
    size_t line = 0;
    size_t start = 0;
    size_t end = 0;
    bool Holds(size_t atLine, size_t column) const { return atLine == line && column >= start && column <= end; }
};

struct ScriptSection {
    /// As the engine names it: without spaces and the '=' around it.
    std::string name;
    ScriptSpan span;
    /// Written with a single '=' (a part of the section before it).
    bool stitch = false;
    /// For a stitch, the section it stands in ("" before any).
    std::string knot;
};

struct DivertUse {
    /// Without spaces, as the engine looks it up.
    std::string target;
    ScriptSpan span;
};

enum class VariableRole { Declared, Changed, Read, OptionLabel, Drawn };

struct VariableUse {
    std::string name;
    ScriptSpan span;
    VariableRole role = VariableRole::Read;
};

struct SpeakerUse {
    std::string name;
    ScriptSpan span;
};

struct TagUse {
    /// The tag and its parameters as the tokenizer splits them (trimmed).
    std::vector<std::string> parameters;
    /// The tag's own name, and the whole tag from '#'.
    ScriptSpan nameSpan;
    ScriptSpan span;
};

class ScriptIndex {
public:
    static ScriptIndex Build(const LspDocument& document);

    std::vector<ScriptSection> sections;
    std::vector<DivertUse> diverts;
    std::vector<VariableUse> variables;
    std::vector<SpeakerUse> speakers;
    std::vector<TagUse> tags;

    /// The head a divert reaches, by the engine's rule; nullptr when none (the story falls
    /// through).
    const ScriptSection* Resolve(const std::string& target) const;

    struct Hit {
        enum class Kind { None, Section, Divert, Variable, Speaker, Tag } kind = Kind::None;
        size_t index = 0;
    };
    /// What stands at byte `column` of `line`.
    Hit At(size_t line, size_t column) const;
};

/// Whether `name` can be a variable of conditions (a Latin letter, then letters, digits, '_'
/// or '.').
bool IsVariableName(std::string_view name);

}  // namespace lumen
