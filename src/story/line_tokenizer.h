// One line of a script as the tokenizer reads it: what the pre-pass decides about it, and the
// token it gives. Shared by the tokenizer and the writers' check.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "story/token_entry.h"

namespace lumen {

/// A line that cannot be tokenized; what() is the description that is logged.
class LineTokenizeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The pre-pass's view of a line: its squeezed form cut before the first "//".
struct PrePassFacts {
    /// Nothing is left: the line is dropped.
    bool empty = true;
    /// Begins with "#X,1": the end-of-episode line follows it.
    bool endMarker = false;
    /// Holds '#' after its first character and its second is not '#': split at the last '#'.
    bool split = false;
};

PrePassFacts ExaminePrePass(std::string_view line);
/// Without spaces, tabs, carriage returns and line feeds at both ends.
std::string_view TrimView(std::string_view text);
/// The kind of token a trimmed, non-empty line gives (when it can be tokenized at all).
Tokens LineKind(std::string_view trimmed);
/// The token of a trimmed, non-empty line, every parameter trimmed. Throws LineTokenizeError.
tokenEntry TokenizeLine(std::string_view trimmed);
/// "Строчка <line>(примерный номер строки: <index>) ломает токенизацию. \nПо причине <description>"
std::string TokenizeErrorText(std::string_view trimmed, size_t index, std::string_view description);

}  // namespace lumen
