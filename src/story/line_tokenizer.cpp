#include "story/line_tokenizer.h"

#include "story/text_utils.h"

namespace lumen {
namespace {

tokenEntry MakeChoice(std::string_view trimmed, Tokens kind) {
    tokenEntry entry;
    entry.token = kind;
    std::string b(trimmed.substr(1));
    size_t bracket = b.find('[');
    if (bracket == std::string::npos) throw LineTokenizeError("no '[' in the choice line");
    std::string label = TrimChar(TrimChar(TrimText(b.substr(0, bracket)), '('), ')');
    std::string c = TrimChar(b.substr(bracket + 1), ']');
    std::string suffix = "-1";
    size_t semicolon = c.rfind(';');
    if (semicolon != std::string::npos) {
        suffix = c.substr(semicolon + 1);
        c = c.substr(0, semicolon);
    }
    if (c.empty()) throw LineTokenizeError("the choice has no text");
    entry.parameters.push_back(std::move(label));
    entry.parameters.push_back(std::move(suffix));
    if (c[0] == '!' || c[0] == '.') {
        entry.parameters.push_back(c[0] == '!' ? "HERO" : "ITEM");
        for (auto& piece : SplitText(std::string_view(c).substr(1), '!')) entry.parameters.push_back(std::move(piece));
    } else {
        entry.parameters.push_back("TEXT");
        entry.parameters.push_back(std::move(c));
    }
    return entry;
}

// The first `count` characters of the squeezed form (fewer when it is shorter).
std::string SqueezedHead(std::string_view trimmed, size_t count) {
    std::string head;
    for (char c : trimmed) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        head += c;
        if (head.size() == count) break;
    }
    return head;
}

tokenEntry MakeEntry(std::string_view trimmed) {
    tokenEntry entry;
    // A trimmed line begins with a character that squeezing keeps.
    const char first = trimmed[0];
    if (first == '=') {
        entry.token = Tokens::SECTION;
        entry.parameters.push_back(TrimChar(SqueezeText(trimmed), '='));
    } else if (first == '*' || first == '+') {
        entry = MakeChoice(trimmed, first == '*' ? Tokens::CHOICE : Tokens::ONCE_CHOICE);
    } else if (first == '{') {
        entry.token = Tokens::LOGICIF;
        entry.parameters.push_back(TrimText(TrimEndChar(TrimText(SqueezeText(trimmed).substr(1)), ':')));
    } else if (first == '}') {
        entry.token = Tokens::LOGICEND;
    } else if (first == '~') {
        entry.token = Tokens::SETVAR;
        std::string u = SqueezeText(trimmed).substr(1);
        size_t eq = u.find('=');
        if (eq == std::string::npos) throw LineTokenizeError("no '=' in the variable change");
        entry.parameters.push_back(u.substr(0, eq));
        std::string r = u.substr(eq + 1);
        size_t op = r.find('+');
        const char* opText = "+";
        if (op == std::string::npos) {
            op = r.find('-');
            opText = "-";
        }
        if (op != std::string::npos) {
            entry.parameters.push_back(r.substr(0, op));
            entry.parameters.push_back(r.substr(op + 1));
            entry.parameters.push_back(opText);
        } else {
            entry.parameters.push_back(std::move(r));
        }
    } else if (first == '#') {
        entry.token = Tokens::MACROS;
        entry.parameters = SplitText(trimmed.substr(1), ',');
    } else if (first == '-') {
        const std::string head = SqueezedHead(trimmed, 2);
        if (head.size() == 1) {
            entry.token = Tokens::GATHER;
        } else if (head[1] == '>') {
            entry.token = Tokens::DIVERT;
            entry.parameters.push_back(SqueezeText(trimmed).substr(2));
        } else if (head[1] == 'e') {
            entry.token = Tokens::LOGICELSE;
        } else {
            entry.token = Tokens::GATHER;
        }
    } else if (first == 'V' && SqueezedHead(trimmed, 3) == "VAR") {
        entry.token = Tokens::CREATEVAR;
        std::string u = SqueezeText(trimmed).substr(3);
        size_t eq = u.find('=');
        if (eq == std::string::npos) throw LineTokenizeError("no '=' in the variable declaration");
        entry.parameters.push_back(u.substr(0, eq));
        entry.parameters.push_back(u.substr(eq + 1));
    } else {
        entry.token = Tokens::PURETEXT;
        size_t colon = trimmed.find(':');
        if (colon == std::string::npos) throw LineTokenizeError("no ':' between speaker and text");
        entry.parameters.emplace_back(trimmed.substr(0, colon));
        entry.parameters.emplace_back(trimmed.substr(colon + 1));
    }
    return entry;
}

}  // namespace

PrePassFacts ExaminePrePass(std::string_view line) {
    char head[4] = {0, 0, 0, 0};
    size_t count = 0;
    bool laterHash = false;
    char previous = 0;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        if (c == '/' && previous == '/') {
            --count;  // the cut removes the first '/' as well
            break;
        }
        if (count < 4) head[count] = c;
        if (c == '#' && count >= 1) laterHash = true;
        ++count;
        previous = c;
    }
    PrePassFacts facts;
    facts.empty = count == 0;
    facts.endMarker = count >= 4 && head[0] == '#' && head[1] == 'X' && head[2] == ',' && head[3] == '1';
    facts.split = laterHash && count >= 2 && head[1] != '#';
    return facts;
}

std::string_view TrimView(std::string_view s) {
    auto isTrimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b])) ++b;
    while (e > b && isTrimmed(s[e - 1])) --e;
    return s.substr(b, e - b);
}

tokenEntry TokenizeLine(std::string_view trimmed) {
    tokenEntry entry = MakeEntry(trimmed);
    for (auto& p : entry.parameters) {
        std::string_view t = TrimView(p);
        if (t.size() != p.size()) p = std::string(t);
    }
    return entry;
}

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
