/*
 * Builds a positional index of a script and answers lookups by cursor position or divert target.
 * Build passes the document's lines in order to one LineReader, which sorts each piece of a line
 * by kind and appends names with their spans to the index's vectors. The current knot name is
 * carried from line to line so that a stitch can record its parent. Because lines arrive in
 * ascending order, the vectors end up sorted by line, which the binary search behind At relies on.
 */
#include "script_index.h"

#include <algorithm>

#include "lsp_document.h"
#include "story/line_tokenizer.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLatin(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Bytes from 0x80 up count as word bytes, so a multi-byte UTF-8 character inside a name does not
// cut it short.
bool IsWordByte(unsigned char c) { return IsLatin(c) || IsDigit(c) || c == '_' || c >= 0x80; }

// [from, to) of `line` without blanks at either end.
std::pair<size_t, size_t> TrimSpan(std::string_view line, size_t from, size_t to) {
    while (from < to && IsBlank(line[from])) ++from;
    while (to > from && IsBlank(line[to - 1])) --to;
    return {from, to};
}

// Keeps references to the index and the knot name, so both must outlive the reader. line_ is a
// view of the line being read and is replaced on each Read.
class LineReader {
public:
    LineReader(ScriptIndex& out, std::string& knot) : out_(out), knot_(knot) {}

    void Read(size_t lineNo, std::string_view line) {
        line_ = line;
        lineNo_ = lineNo;
        const PrePassFacts facts = ExaminePrePass(line);
        if (facts.empty) return;
        if (facts.split) {
            // Cuts at the last '#', which stays with the second piece: "Hi #shake" gives [0, 3)
            // and [3, 9). Both pieces are ranges of the full line, so their spans need no
            // shifting.
            const size_t hash = line.rfind('#');
            ReadPiece(0, hash);
            ReadPiece(hash, line.size());
        } else {
            ReadPiece(0, line.size());
        }
    }

private:
    ScriptSpan Span(size_t from, size_t to) const { return {lineNo_, from, to}; }
    std::string_view Text(size_t from, size_t to) const { return line_.substr(from, to - from); }

    // The span covers the trimmed source text, while the stored name is squeezed and, on request,
    // lowercased, so the two can differ. A name that fails IsVariableName is dropped without a
    // record.
    void AddVariable(size_t from, size_t to, VariableRole role, bool lower = false) {
        auto [a, b] = TrimSpan(line_, from, to);
        std::string name = SqueezeText(Text(a, b));
        if (lower) name = ToLowerText(name);
        if (!IsVariableName(name)) return;
        out_.variables.push_back({std::move(name), Span(a, b), role});
    }

    // Every name a condition or a change reads in [from, to).
    void AddNames(size_t from, size_t to, VariableRole role) {
        for (size_t i = from; i < to;) {
            const auto c = static_cast<unsigned char>(line_[i]);
            // A run that starts with a digit is skipped whole, so "2x" does not yield a variable
            // x.
            if (IsDigit(c)) {
                while (i < to && IsWordByte(static_cast<unsigned char>(line_[i]))) ++i;
                continue;
            }
            if (!IsLatin(c)) {
                ++i;
                continue;
            }
            const size_t start = i;
            while (i < to && (IsWordByte(static_cast<unsigned char>(line_[i])) || line_[i] == '.')) ++i;
            out_.variables.push_back({std::string(Text(start, i)), Span(start, i), role});
        }
    }

    void ReadPiece(size_t from, size_t to) {
        auto [a, b] = TrimSpan(line_, from, to);
        if (a >= b) return;
        const std::string_view trimmed = Text(a, b);
        switch (LineKind(trimmed)) {
            case Tokens::SECTION: {
                // Narrows the span to the bare name, without the '=' marks: "== intro ==" gives
                // [3, 8).
                size_t i = a, j = b;
                while (i < j && (line_[i] == '=' || IsBlank(line_[i]))) ++i;
                while (j > i && (line_[j - 1] == '=' || IsBlank(line_[j - 1]))) --j;
                const std::string squeezed = SqueezeText(trimmed);
                std::string name = TrimChar(squeezed, '=');
                if (name.empty()) return;
                // Exactly one leading '=' makes a stitch; two or more make a knot. The knot name
                // is updated before the push, and a stitch ahead of the first knot gets an empty
                // parent.
                const bool stitch = squeezed.size() > 1 && squeezed[0] == '=' && squeezed[1] != '=';
                if (!stitch) knot_ = name;
                out_.sections.push_back({std::move(name), Span(i, j), stitch, stitch ? knot_ : std::string()});
                return;
            }
            case Tokens::DIVERT: {
                const size_t arrow = line_.find("->", a);
                // The search runs over the full line, so a hit at or past b belongs to the next
                // piece and is ignored.
                if (arrow == std::string_view::npos || arrow >= b) return;
                auto [ta, tb] = TrimSpan(line_, arrow + 2, b);
                std::string target = SqueezeText(Text(ta, tb));
                if (!target.empty()) out_.diverts.push_back({std::move(target), Span(ta, tb)});
                return;
            }
            case Tokens::SETVAR: {
                const size_t eq = line_.find('=', a);
                if (eq == std::string_view::npos || eq >= b) return;
                // The a + 1 steps over the one-byte line marker. Left of the first '=' is the
                // changed name, and the names to its right are reads.
                AddVariable(a + 1, eq, VariableRole::Changed);
                AddNames(eq + 1, b, VariableRole::Read);
                return;
            }
            case Tokens::CREATEVAR: {
                const size_t eq = line_.find('=', a);
                if (eq == std::string_view::npos || eq >= b || trimmed.substr(0, 3) != "VAR") return;
                AddVariable(a + 3, eq, VariableRole::Declared);
                return;
            }
            case Tokens::LOGICIF: AddNames(a + 1, b, VariableRole::Read); return;
            case Tokens::CHOICE:
            case Tokens::ONCE_CHOICE: {
                const size_t bracket = line_.find('[', a);
                if (bracket == std::string_view::npos || bracket >= b) return;
                const size_t open = line_.find('(', a);
                const size_t close = open == std::string_view::npos ? open : line_.find(')', open);
                // A missing parenthesis leaves npos, which is larger than any bracket position, so
                // this one test also rejects absent or unclosed labels.
                if (open < bracket && close < bracket) AddVariable(open + 1, close, VariableRole::OptionLabel);
                size_t end = b;
                while (end > bracket && (line_[end - 1] == ']' || IsBlank(line_[end - 1]))) --end;
                // Looks for the requirement after the last ';' in the brackets. For "* Ask
                // [Ask;wit+3]", end is 16, semi 10 and plus 14, so "3" is parsed as the level and
                // "wit" is recorded as read.
                const size_t semi = line_.rfind(';', end);
                if (semi == std::string_view::npos || semi < bracket) return;
                // A stat requirement, "name+level".
                const size_t plus = line_.find('+', semi);
                if (plus == std::string_view::npos || plus >= end) return;
                // The text after '+' must parse as an integer; otherwise nothing is recorded.
                if (ParseInt32(Text(plus + 1, end))) AddVariable(semi + 1, plus, VariableRole::Read);
                return;
            }
            case Tokens::MACROS: {
                TagUse tag;
                tag.span = Span(a, b);
                size_t start = a + 1;
                // Runs through i == b so that the last parameter is closed without a trailing
                // comma. The i < b test comes first and keeps line_[b] from being read.
                for (size_t i = start; i <= b; ++i) {
                    if (i < b && line_[i] != ',') continue;
                    auto [pa, pb] = TrimSpan(line_, start, i);
                    if (tag.parameters.empty()) tag.nameSpan = Span(pa, pb);
                    // One stored parameter means the current one is the second. So
                    // "#RAND,Luck,1,6" records "luck" as drawn, with the span still on "Luck".
                    if (tag.parameters.size() == 1 && !tag.parameters.empty() && tag.parameters[0] == "RAND")
                        AddVariable(pa, pb, VariableRole::Drawn, true);
                    // Empty parameters are kept too, so each one's position in the list matches
                    // its place between the commas.
                    tag.parameters.emplace_back(Text(pa, pb));
                    start = i + 1;
                }
                out_.tags.push_back(std::move(tag));
                return;
            }
            case Tokens::PURETEXT: {
                const size_t colon = line_.find(':', a);
                if (colon == std::string_view::npos || colon >= b) return;
                auto [sa, sb] = TrimSpan(line_, a, colon);
                // A colon with only blanks before it names no speaker.
                if (sa < sb) out_.speakers.push_back({std::string(Text(sa, sb)), Span(sa, sb)});
                return;
            }
            default: return;
        }
    }

    ScriptIndex& out_;
    std::string& knot_;
    std::string_view line_;
    size_t lineNo_ = 0;
};

// Needs items sorted by line: it jumps to the first item on the line, then scans that line's items
// in stored order and returns the first that holds the column. index is written only on a hit.
template <class T>
const T* FindAt(const std::vector<T>& items, size_t line, size_t column, size_t& index, auto span) {
    auto it = std::lower_bound(items.begin(), items.end(), line,
                               [&](const T& item, size_t l) { return span(item).line < l; });
    for (; it != items.end() && span(*it).line == line; ++it) {
        if (span(*it).Holds(line, column)) {
            index = size_t(it - items.begin());
            return &*it;
        }
    }
    return nullptr;
}

}  // namespace

// The first byte must be an ASCII letter; later ones may be word bytes or dots. "stat.wit" passes,
// while "2nd" and an empty name fail.
bool IsVariableName(std::string_view name) {
    if (name.empty() || !IsLatin(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name) {
        if (!IsWordByte(static_cast<unsigned char>(c)) && c != '.') return false;
    }
    return true;
}

ScriptIndex ScriptIndex::Build(const LspDocument& document) {
    ScriptIndex out;
    // Declared outside the loop and shared by reference, so the knot set on one line is still
    // known on later ones.
    std::string knot;
    LineReader reader(out, knot);
    for (size_t i = 0; i < document.LineCount(); ++i) reader.Read(i, document.Line(i));
    return out;
}

// Matches a section by the whole target or by the part after its last dot, so "market.stall" also
// finds a section named "stall". The first match in document order wins. The pointer refers into
// sections and is valid only while that vector is unchanged.
const ScriptSection* ScriptIndex::Resolve(const std::string& target) const {
    const size_t dot = target.rfind('.');
    const std::string part = dot == std::string::npos ? std::string() : target.substr(dot + 1);
    for (const ScriptSection& head : sections) {
        if (head.name == target || (dot != std::string::npos && head.name == part)) return &head;
    }
    return nullptr;
}

// The order of the tests sets the priority where spans overlap. Tags come last because a tag's
// span covers its whole text, and a drawn variable inside it would otherwise be hidden. With no
// match, hit keeps its default values.
ScriptIndex::Hit ScriptIndex::At(size_t line, size_t column) const {
    Hit hit;
    auto own = [](const auto& item) -> const ScriptSpan& { return item.span; };
    if (FindAt(sections, line, column, hit.index, own))
        hit.kind = Hit::Kind::Section;
    else if (FindAt(diverts, line, column, hit.index, own))
        hit.kind = Hit::Kind::Divert;
    else if (FindAt(variables, line, column, hit.index, own))
        hit.kind = Hit::Kind::Variable;
    else if (FindAt(speakers, line, column, hit.index, own))
        hit.kind = Hit::Kind::Speaker;
    else if (FindAt(tags, line, column, hit.index, own))
        hit.kind = Hit::Kind::Tag;
    return hit;
}

}  // namespace lumen
