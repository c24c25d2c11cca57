/*
 * Turns script lines into tokens in two steps: PreWarm drops, splits and adds lines, then
 * Tokenization trims each one and hands it to TokenizeLine. Two index lists are filled alongside,
 * leading from a token to its pre-processed line and from there to the source line. The current
 * line index is one variable shared by all services.
 */
#include "story/tokenization_service.h"

#include "platform/debug_log.h"
#include "story/line_tokenizer.h"

namespace lumen {
namespace {

int g_currentLine = -1;

}  // namespace

TokenizationService* TokenizationService::singleton = nullptr;

TokenizationService::TokenizationService() { singleton = this; }

TokenizationService::~TokenizationService() {
    // A service made later may have taken the pointer over, and its registration must survive this
    // one's end.
    if (singleton == this) singleton = nullptr;
}

int TokenizationService::CurrentLineIndex() { return g_currentLine; }

namespace {

void PreWarm(std::vector<std::string>&& text, std::vector<std::string>& out, std::vector<int>* sourceLines) {
    out.clear();
    out.reserve(text.size() + 8);
    if (sourceLines) {
        sourceLines->clear();
        sourceLines->reserve(text.size() + 8);
    }
    // Both lists grow together here, which keeps a source index at the same position as its line.
    auto emit = [&](std::string line, int source) {
        out.push_back(std::move(line));
        if (sourceLines) sourceLines->push_back(source);
    };
    for (size_t n = 0; n < text.size(); ++n) {
        std::string& line = text[n];
        const PrePassFacts facts = ExaminePrePass(line);
        if (facts.empty) continue;
        const int source = int(n);
        if (facts.endMarker) {
            emit(std::move(line), source);
            emit("...:Конец", source);
        } else if (facts.split) {
            // The tag goes out ahead of its text: "Hello #x" becomes "#x" and then "Hello ". It
            // has to be copied before the resize cuts it off, and both halves carry the same
            // source index.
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
    // PreWarm moves lines out of its input, so it gets a copy and the caller's list stays intact.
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
        // An emptied line keeps its place in strings but gives no token, so token and line
        // positions can drift apart; tokenStringIndex bridges the gap.
        if (trimmed.empty()) continue;
        try {
            tokenList.push_back(TokenizeLine(trimmed));
            // Reached only when TokenizeLine did not throw. A line that fails is logged and leaves
            // no entry in either list, and the loop goes on with the next line.
            tokenStringIndex.push_back(int(i));
        } catch (const std::exception& e) {
            DebugLog::Error(TokenizeErrorText(trimmed, i, e.what()));
        }
    }
    g_currentLine = -1;
}

}  // namespace lumen
