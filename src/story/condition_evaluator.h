// The condition language of "{" lines: tokens, shunting-yard precedence and evaluation.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "story/game_variable.h"

namespace lumen::Conditions {

/// Raised for a condition that cannot be read or evaluated; what() is the message that is logged.
class ConditionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ConditionEvaluator {
public:
    enum class TokenType : int32_t { Number = 0, Identifier = 1, Op = 2, LeftParen = 3, RightParen = 4 };

    struct Token {
        TokenType Type = TokenType::Number;
        std::string Text;
        bool operator==(const Token&) const = default;
    };

    static const std::vector<std::string> Ops;
    static const std::map<std::string, int> Precedence;
    static const std::set<std::string> RightAssociative;

    /// Non-zero result of the expression against the installed game state's variables.
    static bool PerformCheck(const std::string& expr);
    static bool PerformCheck(const std::string& expr, const GameVariableList& variables);

    static std::vector<Token> Tokenize(const std::string& expr);
    static std::vector<Token> InfixToPostfix(const std::vector<Token>& tokens);
    static int32_t EvaluatePostfix(const std::vector<Token>& postfix);
    static int32_t EvaluatePostfix(const std::vector<Token>& postfix, const GameVariableList& variables);

    /// Reads and orders the expression and checks that it would evaluate, without looking up
    /// any variable (for the writers' tool). Raises ConditionError like evaluation would.
    static void CheckSyntax(const std::string& expr);
};

}  // namespace lumen::Conditions
