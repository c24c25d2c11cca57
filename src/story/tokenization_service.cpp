#include "story/tokenization_service.h"

#include <stdexcept>

#include "platform/debug_log.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

int g_currentLine = -1;

/// A line that cannot be tokenized; what() is the description that is logged.
class TokenizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

tokenEntry MakeChoice(const std::string& trimmed, Tokens kind) {
    tokenEntry entry;
    entry.token = kind;
    std::string b = trimmed.substr(1);
    size_t bracket = b.find('[');
    if (bracket == std::string::npos) throw TokenizeError("no '[' in the choice line");
    std::string label = TrimChar(TrimChar(TrimText(b.substr(0, bracket)), '('), ')');
    std::string c = TrimChar(b.substr(bracket + 1), ']');
    std::string suffix = "-1";
    size_t semicolon = c.rfind(';');
    if (semicolon != std::string::npos) {
        suffix = c.substr(semicolon + 1);
        c = c.substr(0, semicolon);
    }
    if (c.empty()) throw TokenizeError("the choice has no text");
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
std::string SqueezedHead(const std::string& trimmed, size_t count) {
    std::string head;
    for (char c : trimmed) {
        if (c == ' ' || c == '\t' || c == '\n') continue;
        head += c;
        if (head.size() == count) break;
    }
    return head;
}

tokenEntry MakeEntry(const std::string& trimmed) {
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
        if (eq == std::string::npos) throw TokenizeError("no '=' in the variable change");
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
        entry.parameters = SplitText(std::string_view(trimmed).substr(1), ',');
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
        if (eq == std::string::npos) throw TokenizeError("no '=' in the variable declaration");
        entry.parameters.push_back(u.substr(0, eq));
        entry.parameters.push_back(u.substr(eq + 1));
    } else {
        entry.token = Tokens::PURETEXT;
        size_t colon = trimmed.find(':');
        if (colon == std::string::npos) throw TokenizeError("no ':' between speaker and text");
        entry.parameters.emplace_back(std::string_view(trimmed).substr(0, colon));
        entry.parameters.emplace_back(std::string_view(trimmed).substr(colon + 1));
    }
    return entry;
}

}  // namespace

TokenizationService* TokenizationService::singleton = nullptr;

TokenizationService::TokenizationService() { singleton = this; }

TokenizationService::~TokenizationService() {
    if (singleton == this) singleton = nullptr;
}

int TokenizationService::CurrentLineIndex() { return g_currentLine; }

namespace {

// What the pre-pass needs to know of a line's squeezed form cut before its first "//",
// found without building it.
struct SqueezedFacts {
    bool empty = true;
    bool endMarker = false;  // begins with "#X,1"
    bool split = false;      // holds '#' after its first character, and its second is not '#'
};

SqueezedFacts ExamineSqueezed(const std::string& line) {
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
    SqueezedFacts facts;
    facts.empty = count == 0;
    facts.endMarker = count >= 4 && head[0] == '#' && head[1] == 'X' && head[2] == ',' && head[3] == '1';
    facts.split = laterHash && count >= 2 && head[1] != '#';
    return facts;
}

void PreWarm(std::vector<std::string>&& text, std::vector<std::string>& out, std::vector<int>* sourceLines) {
    out.clear();
    out.reserve(text.size() + 8);
    if (sourceLines) {
        sourceLines->clear();
        sourceLines->reserve(text.size() + 8);
    }
    auto emit = [&](std::string line, int source) {
        out.push_back(std::move(line));
        if (sourceLines) sourceLines->push_back(source);
    };
    for (size_t n = 0; n < text.size(); ++n) {
        std::string& line = text[n];
        const SqueezedFacts facts = ExamineSqueezed(line);
        if (facts.empty) continue;
        const int source = int(n);
        if (facts.endMarker) {
            emit(std::move(line), source);
            emit("...:Конец", source);
        } else if (facts.split) {
            size_t split = line.rfind('#');
            emit(line.substr(split), source);
            line.resize(split);
            emit(std::move(line), source);
        } else {
            emit(std::move(line), source);
        }
    }
}

void TrimInPlace(std::string& s) {
    auto isTrimmed = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    size_t e = s.size();
    while (e > 0 && isTrimmed(s[e - 1])) --e;
    s.resize(e);
    size_t b = 0;
    while (b < s.size() && isTrimmed(s[b])) ++b;
    if (b) s.erase(0, b);
}

}  // namespace

std::vector<std::string> TokenizationService::PreWarmMacros(const std::vector<std::string>& text,
                                                            std::vector<int>* sourceLines) {
    std::vector<std::string> out;
    PreWarm(std::vector<std::string>(text), out, sourceLines);
    return out;
}

void TokenizationService::Tokenization() {
    tokenList = std::vector<tokenEntry>();
    tokenStringIndex.clear();
    std::vector<std::string> processed;
    PreWarm(std::move(strings), processed, &stringSourceLines);
    strings = std::move(processed);
    tokenList.reserve(strings.size());
    tokenStringIndex.reserve(strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        g_currentLine = int(i);
        std::string& trimmed = strings[i];
        TrimInPlace(trimmed);
        if (trimmed.empty()) continue;
        try {
            tokenEntry entry = MakeEntry(trimmed);
            for (auto& p : entry.parameters) TrimInPlace(p);
            tokenList.push_back(std::move(entry));
            tokenStringIndex.push_back(int(i));
        } catch (const std::exception& e) {
            DebugLog::Error("Строчка " + trimmed + "(примерный номер строки: " + std::to_string(i) +
                            ") ломает токенизацию. \nПо причине " + e.what());
        }
    }
    g_currentLine = -1;
}

}  // namespace lumen
