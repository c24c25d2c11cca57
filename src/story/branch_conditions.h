// One condition of a branch frame.
#pragma once

#include <string>

#include "story/game_variable.h"

namespace lumen {

class BranchConditions {
public:
    /// The condition text of a "{" line, spaces already removed.
    std::string rawExpression;

    BranchConditions() = default;
    explicit BranchConditions(std::string expression) : rawExpression(std::move(expression)) {}

    /// Evaluates against the installed game state's variables; any error is logged and is false.
    bool PerformCheck() const;
    bool PerformCheck(const GameVariableList& variables) const;

    const std::string& ToString() const { return rawExpression; }
};

}  // namespace lumen
