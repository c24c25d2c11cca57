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

tokenEntry MakeEntry(const std::string& trimmed, const std::string& t) {
    tokenEntry entry;
    const char first = t[0];
    if (first == '=') {
        entry.token = Tokens::SECTION;
        entry.parameters.push_back(TrimChar(t, '='));
    } else if (first == '*' || first == '+') {
        entry = MakeChoice(trimmed, first == '*' ? Tokens::CHOICE : Tokens::ONCE_CHOICE);
    } else if (first == '{') {
        entry.token = Tokens::LOGICIF;
        entry.parameters.push_back(TrimText(TrimEndChar(TrimText(t.substr(1)), ':')));
    } else if (first == '}') {
        entry.token = Tokens::LOGICEND;
    } else if (first == '~') {
        entry.token = Tokens::SETVAR;
        std::string u = t.substr(1);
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
        if (t.size() == 1) {
            entry.token = Tokens::GATHER;
        } else if (t[1] == '>') {
            entry.token = Tokens::DIVERT;
            entry.parameters.push_back(t.substr(2));
        } else if (t[1] == 'e') {
            entry.token = Tokens::LOGICELSE;
        } else {
            entry.token = Tokens::GATHER;
        }
    } else if (t.size() > 2 && t.compare(0, 3, "VAR") == 0) {
        entry.token = Tokens::CREATEVAR;
        std::string u = t.substr(3);
        size_t eq = u.find('=');
        if (eq == std::string::npos) throw TokenizeError("no '=' in the variable declaration");
        entry.parameters.push_back(u.substr(0, eq));
        entry.parameters.push_back(u.substr(eq + 1));
    } else {
        entry.token = Tokens::PURETEXT;
        size_t colon = trimmed.find(':');
        if (colon == std::string::npos) throw TokenizeError("no ':' between speaker and text");
        entry.parameters.push_back(trimmed.substr(0, colon));
        entry.parameters.push_back(trimmed.substr(colon + 1));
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

std::vector<std::string> TokenizationService::PreWarmMacros(const std::vector<std::string>& text,
                                                            std::vector<int>* sourceLines) {
    std::vector<std::string> out;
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
        const std::string& line = text[n];
        std::string squeezed = SqueezeText(line);
        size_t comment = squeezed.find("//");
        if (comment != std::string::npos) squeezed.resize(comment);
        if (squeezed.empty()) continue;
        const int source = int(n);
        if (squeezed.compare(0, 4, "#X,1") == 0) {
            emit(line, source);
            emit("...:Конец", source);
        } else if (squeezed.find('#', 1) != std::string::npos && squeezed[1] != '#') {
            size_t split = line.rfind('#');
            emit(line.substr(split), source);
            emit(line.substr(0, split), source);
        } else {
            emit(line, source);
        }
    }
    return out;
}

void TokenizationService::Tokenization() {
    tokenList = std::vector<tokenEntry>();
    tokenStringIndex.clear();
    strings = PreWarmMacros(strings, &stringSourceLines);
    tokenList.reserve(strings.size());
    tokenStringIndex.reserve(strings.size());
    for (size_t i = 0; i < strings.size(); ++i) {
        g_currentLine = int(i);
        strings[i] = TrimText(strings[i]);
        const std::string& trimmed = strings[i];
        std::string t = SqueezeText(trimmed);
        if (t.empty()) continue;
        try {
            tokenEntry entry = MakeEntry(trimmed, t);
            tokenList.push_back(std::move(entry));
            tokenStringIndex.push_back(int(i));
        } catch (const std::exception& e) {
            DebugLog::Error("Строчка " + trimmed + "(примерный номер строки: " + std::to_string(i) +
                            ") ломает токенизацию. \nПо причине " + e.what());
        }
    }
    g_currentLine = -1;
    for (auto& entry : tokenList) {
        for (auto& p : entry.parameters) p = TrimText(p);
    }
}

}  // namespace lumen
