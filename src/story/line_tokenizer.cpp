/*
 * Turns one trimmed script line into a token entry. LineKind picks the kind from the leading
 * characters, then MakeEntry cuts out the parameters that kind needs, leaving choices to
 * MakeChoice. A line that lacks a required separator ends in a LineTokenizeError. ExaminePrePass
 * stands apart from that path: it scans a line once and reports whether it is empty, marks the end
 * or must be split. Most helpers pass views instead of copies, so the text they were given must
 * outlive them.
 */
#include "story/line_tokenizer.h"

#include <cstring>

#include "story/text_utils.h"

namespace lumen {
namespace {

// Strips every repeat of the character at both ends, so "==Intro==" with '=' gives "Intro". A text
// made only of that character gives an empty view, because the second loop stops at b.
std::string_view TrimCharView(std::string_view s, char c) {
    size_t b = 0, e = s.size();
    while (b < e && s[b] == c) ++b;
    while (e > b && s[e - 1] == c) --e;
    return s.substr(b, e - b);
}

std::string_view TrimEndCharView(std::string_view s, char c) {
    size_t e = s.size();
    while (e > 0 && s[e - 1] == c) --e;
    return s.substr(0, e);
}

// Every parameter ends up trimmed, so it is trimmed as it is stored.
void Push(tokenEntry& entry, std::string_view piece) { entry.parameters.emplace_back(TrimView(piece)); }

// The parameters come out in a fixed order: label, suffix, kind word, then one or more texts. For
// example "*(a)[!Hat!Coat;5]" gives "a", "5", "HERO", "Hat", "Coat". A choice without a label
// still stores an empty first parameter, so the later positions don't shift.
tokenEntry MakeChoice(std::string_view trimmed, Tokens kind) {
    tokenEntry entry;
    entry.token = kind;
    std::string_view b = trimmed.substr(1);
    size_t bracket = b.find('[');
    if (bracket == std::string_view::npos) throw LineTokenizeError("no '[' in the choice line");
    // White space comes off first, since the brackets are stripped only where they stand at the
    // very ends.
    std::string_view label = TrimCharView(TrimCharView(TrimView(b.substr(0, bracket)), '('), ')');
    std::string_view c = TrimCharView(b.substr(bracket + 1), ']');
    std::string_view suffix = "-1";
    // The last ';' is the one that counts: "[a;b;3]" gives the text "a;b" and the suffix "3".
    // Without a ';' the suffix stays "-1".
    size_t semicolon = c.rfind(';');
    if (semicolon != std::string_view::npos) {
        suffix = c.substr(semicolon + 1);
        c = c.substr(0, semicolon);
    }
    // Also reached by "[;5]", where only a suffix was given. It must come before the c[0] tests
    // below, which need at least one character.
    if (c.empty()) throw LineTokenizeError("the choice has no text");
    entry.parameters.reserve(4);
    Push(entry, label);
    Push(entry, suffix);
    if (c[0] == '!' || c[0] == '.') {
        Push(entry, c[0] == '!' ? "HERO" : "ITEM");
        std::string_view rest = c.substr(1);
        while (true) {
            // With no '!' left, bang is npos and substr takes the whole remainder, so the last
            // piece is stored before the loop ends.
            size_t bang = rest.find('!');
            Push(entry, rest.substr(0, bang));
            if (bang == std::string_view::npos) break;
            rest = rest.substr(bang + 1);
        }
    } else {
        Push(entry, "TEXT");
        Push(entry, c);
    }
    return entry;
}

// The first `count` (at most 3) characters of the squeezed form (fewer when it is shorter).
std::string_view SqueezedHead(std::string_view trimmed, size_t count, char (&buffer)[3]) {
    size_t n = 0;
    for (char c : trimmed) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        buffer[n++] = c;
        if (n == count) break;
    }
    // The view points into the caller's array and is valid only as long as that array is.
    return std::string_view(buffer, n);
}

// Sections, conditions, variable lines and diverts are cut from the squeezed text, where spacing
// no longer matters. Choices, macros and spoken text are cut from the trimmed line itself, because
// their inner spaces belong to the content.
tokenEntry MakeEntry(std::string_view trimmed) {
    tokenEntry entry;
    entry.token = LineKind(trimmed);
    entry.parameters.reserve(4);
    switch (entry.token) {
        case Tokens::SECTION: {
            const std::string t = SqueezeText(trimmed);
            Push(entry, TrimCharView(t, '='));
            break;
        }
        case Tokens::CHOICE:
        case Tokens::ONCE_CHOICE: entry = MakeChoice(trimmed, entry.token); break;
        case Tokens::LOGICIF: {
            const std::string t = SqueezeText(trimmed);
            // "{ gold > 5 :" is squeezed to "{gold>5:" and stored as "gold>5".
            Push(entry, TrimView(TrimEndCharView(TrimView(std::string_view(t).substr(1)), ':')));
            break;
        }
        // These kinds carry no parameters; anything after the marker on the line is not stored.
        case Tokens::LOGICEND:
        case Tokens::LOGICELSE:
        case Tokens::GATHER: break;
        case Tokens::SETVAR: {
            // u and r are views into t, so every Push has to happen before this block ends.
            const std::string t = SqueezeText(trimmed);
            std::string_view u = std::string_view(t).substr(1);
            size_t eq = u.find('=');
            if (eq == std::string_view::npos) throw LineTokenizeError("no '=' in the variable change");
            Push(entry, u.substr(0, eq));
            std::string_view r = u.substr(eq + 1);
            // "~ gold = gold + 5" stores "gold", "gold", "5", "+", with the operator last, while
            // "~ gold = 5" stores just two parameters. '+' is searched first, so '-' splits only a
            // right side that holds no '+'.
            size_t op = r.find('+');
            const char* opText = "+";
            if (op == std::string_view::npos) {
                op = r.find('-');
                opText = "-";
            }
            if (op != std::string_view::npos) {
                Push(entry, r.substr(0, op));
                Push(entry, r.substr(op + 1));
                Push(entry, opText);
            } else {
                Push(entry, r);
            }
            break;
        }
        case Tokens::MACROS: {
            std::string_view rest = trimmed.substr(1);
            while (true) {
                size_t comma = rest.find(',');
                // "#F, room" gives "F" and "room": the tag comes first, which is where
                // Macros::Create looks for it.
                Push(entry, rest.substr(0, comma));
                if (comma == std::string_view::npos) break;
                rest = rest.substr(comma + 1);
            }
            break;
        }
        case Tokens::DIVERT: {
            const std::string t = SqueezeText(trimmed);
            Push(entry, std::string_view(t).substr(2));
            break;
        }
        case Tokens::CREATEVAR: {
            const std::string t = SqueezeText(trimmed);
            // Skips "VAR", so "VAR gold = 10" gives "gold" and "10".
            std::string_view u = std::string_view(t).substr(3);
            size_t eq = u.find('=');
            if (eq == std::string_view::npos) throw LineTokenizeError("no '=' in the variable declaration");
            Push(entry, u.substr(0, eq));
            Push(entry, u.substr(eq + 1));
            break;
        }
        case Tokens::PURETEXT: {
            // Only the first ':' separates, so "Guard: at 5:30" keeps "at 5:30" whole.
            size_t colon = trimmed.find(':');
            if (colon == std::string_view::npos) throw LineTokenizeError("no ':' between speaker and text");
            entry.parameters.reserve(2);
            Push(entry, trimmed.substr(0, colon));
            Push(entry, trimmed.substr(colon + 1));
            break;
        }
    }
    return entry;
}

}  // namespace

// Reads the first character unchecked, hence the need for a non-empty line. It does not validate:
// a line without ':' is still PURETEXT here and fails only in MakeEntry.
Tokens LineKind(std::string_view trimmed) {
    // A trimmed line begins with a character that squeezing keeps, so it is the squeezed form's.
    switch (trimmed[0]) {
        case '=': return Tokens::SECTION;
        case '*': return Tokens::CHOICE;
        case '+': return Tokens::ONCE_CHOICE;
        case '{': return Tokens::LOGICIF;
        case '}': return Tokens::LOGICEND;
        case '~': return Tokens::SETVAR;
        case '#': return Tokens::MACROS;
        case '-': {
            char buffer[3];
            const std::string_view head = SqueezedHead(trimmed, 2, buffer);
            // Has to come first, as a lone '-' leaves no head[1] to read.
            if (head.size() == 1) return Tokens::GATHER;
            if (head[1] == '>') return Tokens::DIVERT;
            if (head[1] == 'e') return Tokens::LOGICELSE;
            return Tokens::GATHER;
        }
        case 'V': {
            // Any squeezed form beginning with "VAR" (three characters, more than two) declares.
            char buffer[3];
            return SqueezedHead(trimmed, 3, buffer) == "VAR" ? Tokens::CREATEVAR : Tokens::PURETEXT;
        }
        default: return Tokens::PURETEXT;
    }
}

PrePassFacts ExaminePrePass(std::string_view line) {
    PrePassFacts facts;
    // Most lines hold neither '#' nor '/': then only whether anything but white space is left.
    if (!std::memchr(line.data(), '#', line.size()) && !std::memchr(line.data(), '/', line.size())) {
        facts.empty = true;
        for (char c : line) {
            if (c != ' ' && c != '\t' && c != '\n') {
                facts.empty = false;
                break;
            }
        }
        return facts;
    }
    char head[4] = {0, 0, 0, 0};
    size_t count = 0;       // bytes kept by squeezing
    size_t characters = 0;  // characters kept: a UTF-8 sequence is one character
    bool secondIsHash = false;
    bool laterHash = false;
    char previous = 0;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        // previous is the last character kept, so slashes with white space between them start the
        // cut too.
        if (c == '/' && previous == '/') {
            --count;  // the cut removes the first '/' as well
            --characters;
            break;
        }
        if (count < 4) head[count] = c;
        if (c == '#' && count >= 1) laterHash = true;
        // UTF-8 continuation bytes have the form 10xxxxxx and don't start a character; this keeps
        // the "second character" test right after a multi-byte first one.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            if (characters == 1) secondIsHash = c == '#';
            ++characters;
        }
        ++count;
        previous = c;
    }
    facts.empty = count == 0;
    facts.endMarker = count >= 4 && head[0] == '#' && head[1] == 'X' && head[2] == ',' && head[3] == '1';
    // "Guard: hi #F,room" is split, while "a#F" is not, since its second character is '#'.
    facts.split = laterHash && characters >= 2 && !secondIsHash;
    return facts;
}

std::string_view TrimView(std::string_view s) {
    auto isTrimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b])) ++b;
    while (e > b && isTrimmed(s[e - 1])) --e;
    return s.substr(b, e - b);
}

tokenEntry TokenizeLine(std::string_view trimmed) { return MakeEntry(trimmed); }

std::string TokenizeErrorText(std::string_view trimmed, size_t index, std::string_view description) {
    std::string text = "Строчка ";
    text += trimmed;
    text += "(примерный номер строки: ";
    text += std::to_string(index);
    text += ") ломает токенизацию. \nПо причине ";
    text += description;
    return text;
}

}  // namespace lumen
