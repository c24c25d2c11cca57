// The lexical pass over an episode script: one line gives at most one token.
#pragma once

#include <string>
#include <vector>

#include "story/token_entry.h"

namespace lumen {

class TokenizationService {
public:
    static TokenizationService* singleton;

    /// Script lines; set before Tokenization, replaced by the pre-processed, trimmed lines.
    std::vector<std::string> strings;
    std::vector<tokenEntry> tokenList;

    /// For tools: per pre-processed line, the index of the source line it came from, and per
    /// token, the index of the pre-processed line it was made from.
    std::vector<int> stringSourceLines;
    std::vector<int> tokenStringIndex;

    TokenizationService();
    ~TokenizationService();
    TokenizationService(const TokenizationService&) = delete;
    TokenizationService& operator=(const TokenizationService&) = delete;

    void Tokenization();
    /// The pre-pass: drops blank and comment lines, adds the end-of-episode line, splits the
    /// last tag off a line. `sourceLines`, when given, receives the input index of each output.
    static std::vector<std::string> PreWarmMacros(const std::vector<std::string>& text,
                                                  std::vector<int>* sourceLines = nullptr);

    /// Index of the pre-processed line being tokenized, or -1 outside Tokenization (tools).
    static int CurrentLineIndex();
};

}  // namespace lumen
