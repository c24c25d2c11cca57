/*
 * Decides whether a condition text holds, in three passes. Tokenize cuts it into numbers, names,
 * operators and parentheses, InfixToPostfix reorders them by precedence, and EvaluatePostfix runs
 * the result on a stack of 32-bit integers where nonzero means true. Variables are looked up only
 * in the last pass. CheckSyntax shares the first two passes and replaces the third by counting
 * operands, so it needs no variables. Malformed text ends in a ConditionError.
 */
#include "story/condition_evaluator.h"

#include "platform/debug_log.h"
#include "story/story_runtime.h"
#include "story/text_utils.h"
#include "story/unicode_tables.h"

namespace lumen::Conditions {
namespace {

using Token = ConditionEvaluator::Token;
using TokenType = ConditionEvaluator::TokenType;

// Decodes the code point at byte i; `len` receives its byte length (1 for malformed bytes).
// A byte that does not start a well-formed UTF-8 sequence (a stray or truncated byte, an
// overlong form such as C0 B1 for "1", a surrogate) reads as one U+FFFD: an unexpected
// character, never a digit, letter or space in disguise.
constexpr uint32_t kInvalid = 0xFFFD;

uint32_t CodePointAt(const std::string& s, size_t i, size_t& len) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    len = 1;
    if (c < 0x80) return c;
    // The lead byte gives the sequence length; 0 marks a continuation byte or a lead byte UTF-8
    // does not have.
    size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return kInvalid;
    // Keeps the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three and
    // 0x07 for four.
    uint32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return kInvalid;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Smallest code point that needs n bytes. C1 81 decodes to 0x41, below 0x80, so it is refused
    // and not read as "A".
    static constexpr uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kSmallest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
    // Raised only after every check has passed, so after a bad sequence the caller moves on by one
    // byte.
    len = n;
    return cp;
}

bool IsLatinLetter(uint32_t cp) { return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z'); }
bool IsAsciiDigit(uint32_t cp) { return cp >= '0' && cp <= '9'; }

bool IsWhite(uint32_t cp) {
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

bool IsOp(const std::string& text) {
    for (const auto& op : ConditionEvaluator::Ops) {
        if (op == text) return true;
    }
    return false;
}

// 0 stands for an unknown operator, below every real precedence; CheckSyntax relies on this.
int PrecedenceOf(const std::string& op) {
    auto it = ConditionEvaluator::Precedence.find(op);
    return it == ConditionEvaluator::Precedence.end() ? 0 : it->second;
}

// Case-sensitive; null entries are skipped and the first match wins. The pointer stays owned by
// the list.
const GameVariable* FindVariable(const GameVariableList& variables, const std::string& name) {
    for (const auto& v : variables) {
        if (v && v->name == name) return v.get();
    }
    return nullptr;
}

// Literals carry no sign, so the range is 0 to 2147483647; "2147483648" throws. A "-" is already
// refused by Tokenize.
int32_t NumberValue(const std::string& digits) {
    auto parsed = ParseInt32(digits);
    if (!parsed) throw ConditionError("Number out of range '" + digits + "'");
    return *parsed;
}

}  // namespace

// There is no "!=": inequality is written as "!(a==b)".
const std::vector<std::string> ConditionEvaluator::Ops = {"==", ">=", "<=", "&&", "||", ">", "<", "!"};
// A higher number binds tighter, so "a>1&&b||c" means ((a>1)&&b)||c.
const std::map<std::string, int> ConditionEvaluator::Precedence = {{"!", 5},  {">", 4},  {"<", 4},  {">=", 4},
                                                                   {"<=", 4}, {"==", 4}, {"&&", 3}, {"||", 2}};
const std::set<std::string> ConditionEvaluator::RightAssociative = {"!"};

bool ConditionEvaluator::PerformCheck(const std::string& expr) {
    return PerformCheck(expr, StoryRuntime::CurrentVariables());
}

bool ConditionEvaluator::PerformCheck(const std::string& expr, const GameVariableList& variables) {
    return EvaluatePostfix(InfixToPostfix(Tokenize(expr)), variables) != 0;
}

std::vector<Token> ConditionEvaluator::Tokenize(const std::string& expr) {
    std::vector<Token> tokens;
    size_t i = 0;
    size_t position = 0;  // in characters, for messages
    while (i < expr.size()) {
        size_t len = 1;
        uint32_t cp = CodePointAt(expr, i, len);
        if (IsWhite(cp)) {
            i += len;
            ++position;
            continue;
        }
        if (IsAsciiDigit(cp)) {
            size_t start = i;
            // Stops at the first non-digit: "12ab" becomes the number 12 and the name "ab", which
            // the later passes refuse as two operands without an operator.
            while (i < expr.size() && IsAsciiDigit(static_cast<unsigned char>(expr[i]))) {
                ++i;
                ++position;
            }
            tokens.push_back({TokenType::Number, expr.substr(start, i - start)});
            continue;
        }
        // A name must start with a Latin letter; after that, other Unicode word characters and
        // dots are accepted too.
        if (IsLatinLetter(cp)) {
            size_t start = i;
            i += len;
            ++position;
            while (i < expr.size()) {
                size_t l = 1;
                uint32_t c = CodePointAt(expr, i, l);
                if (!(IsUnicodeWordChar(c) || c == '.')) break;
                i += l;
                ++position;
            }
            tokens.push_back({TokenType::Identifier, expr.substr(start, i - start)});
            continue;
        }
        if (cp == '(') {
            tokens.push_back({TokenType::LeftParen, "("});
            ++i;
            ++position;
            continue;
        }
        if (cp == ')') {
            tokens.push_back({TokenType::RightParen, ")"});
            ++i;
            ++position;
            continue;
        }
        // Two-byte operators are tried first; otherwise ">=" would be read as ">" and then fail on
        // "=".
        if (i + 1 < expr.size()) {
            std::string two = expr.substr(i, 2);
            if (IsOp(two)) {
                tokens.push_back({TokenType::Op, two});
                i += 2;
                position += 2;
                continue;
            }
        }
        std::string one = expr.substr(i, len);
        if (IsOp(one)) {
            tokens.push_back({TokenType::Op, one});
            i += len;
            ++position;
            continue;
        }
        // The position counts characters from 0, not bytes: in "a # b" the "#" is reported at 2.
        throw ConditionError("Unexpected char at " + std::to_string(position) + ": '" + one + "'");
    }
    return tokens;
}

std::vector<Token> ConditionEvaluator::InfixToPostfix(const std::vector<Token>& tokens) {
    std::vector<Token> output;
    std::vector<Token> stack;
    for (const Token& token : tokens) {
        switch (token.Type) {
            case TokenType::Number:
            case TokenType::Identifier: output.push_back(token); break;
            case TokenType::Op: {
                bool right = RightAssociative.count(token.Text) > 0;
                int prec = PrecedenceOf(token.Text);
                while (!stack.empty() && stack.back().Type == TokenType::Op) {
                    int top = PrecedenceOf(stack.back().Text);
                    // Equal precedence pops for left-associative operators, so "a>b>c" means
                    // (a>b)>c. "!" pops nothing and waits for its operand: "!a==b" becomes a ! b
                    // ==, that is (!a)==b.
                    if ((!right && top >= prec) || (right && prec < top)) {
                        output.push_back(stack.back());
                        stack.pop_back();
                    } else {
                        break;
                    }
                }
                stack.push_back(token);
                break;
            }
            case TokenType::LeftParen: stack.push_back(token); break;
            case TokenType::RightParen: {
                // Everything since the matching "(" belongs to the group and is output first; the
                // parentheses themselves never reach the output.
                while (!stack.empty() && stack.back().Type != TokenType::LeftParen) {
                    output.push_back(stack.back());
                    stack.pop_back();
                }
                if (stack.empty()) throw ConditionError("Mismatched parens");
                stack.pop_back();
                break;
            }
        }
    }
    while (!stack.empty()) {
        const Token& top = stack.back();
        // A "(" still on the stack was never closed.
        if (top.Type == TokenType::LeftParen || top.Type == TokenType::RightParen) {
            throw ConditionError("Mismatched parens");
        }
        // Copied before the pop, because `top` refers to the element that the pop destroys.
        output.push_back(top);
        stack.pop_back();
    }
    return output;
}

int32_t ConditionEvaluator::EvaluatePostfix(const std::vector<Token>& postfix) {
    return EvaluatePostfix(postfix, StoryRuntime::CurrentVariables());
}

int32_t ConditionEvaluator::EvaluatePostfix(const std::vector<Token>& postfix, const GameVariableList& variables) {
    std::vector<int32_t> stack;
    for (const Token& token : postfix) {
        if (token.Type == TokenType::Number) {
            stack.push_back(NumberValue(token.Text));
            continue;
        }
        if (token.Type == TokenType::Identifier) {
            // The full name has priority; failing that, the part after the last dot is tried:
            // "a.b.c", then "c".
            const GameVariable* found = FindVariable(variables, token.Text);
            if (!found) {
                size_t dot = token.Text.rfind('.');
                if (dot != std::string::npos) found = FindVariable(variables, token.Text.substr(dot + 1));
            }
            // With x = 0, "x" gives 1 and "!x" gives 0, while in the longer "x>0" the value 0 is
            // compared.
            if (found) {
                // A lone name (or "!" and a name) asks whether the variable exists at all.
                stack.push_back(postfix.size() == 1 || postfix.size() == 2 ? 1 : found->value);
            } else {
                DebugLog::Warning("На данном этапе переменная " + token.Text + " не сущетсвует - обнуляем");
                // A missing variable counts as 0, so a lone "x" is false and "!x" is true.
                stack.push_back(0);
            }
            continue;
        }
        const std::string& op = token.Text;
        if (op == "!") {
            if (stack.empty()) throw ConditionError("Not enough operands for '!'");
            stack.back() = stack.back() == 0 ? 1 : 0;
            continue;
        }
        if (stack.size() < 2) throw ConditionError("Not enough operands for '" + op + "'");
        // The right operand was pushed last and so comes off first. Both sides are already
        // evaluated: "&&" and "||" do not skip the right one, and an out-of-range number there
        // still throws.
        int32_t right = stack.back();
        stack.pop_back();
        int32_t left = stack.back();
        stack.pop_back();
        int32_t result;
        if (op == ">")
            result = left > right;
        else if (op == "<")
            result = left < right;
        else if (op == ">=")
            result = left >= right;
        else if (op == "<=")
            result = left <= right;
        else if (op == "==")
            result = left == right;
        else if (op == "&&")
            result = left != 0 && right != 0;
        else if (op == "||")
            result = left != 0 || right != 0;
        else
            throw ConditionError("Unknown operator '" + op + "'");
        stack.push_back(result);
    }
    // An empty expression leaves nothing on the stack and "1 2" leaves two values; both are
    // errors.
    if (stack.size() != 1) throw ConditionError("Invalid expression");
    return stack.back();
}

void ConditionEvaluator::CheckSyntax(const std::string& expr) {
    std::vector<Token> postfix = InfixToPostfix(Tokenize(expr));
    // The stack size EvaluatePostfix would have at this point, tracked without values.
    size_t depth = 0;
    for (const Token& token : postfix) {
        if (token.Type == TokenType::Number) {
            // Called only for its exception on a number that is out of range.
            NumberValue(token.Text);
            ++depth;
        } else if (token.Type == TokenType::Identifier) {
            ++depth;
        } else if (token.Text == "!") {
            // "!" replaces its operand, so the depth stays the same.
            if (depth == 0) throw ConditionError("Not enough operands for '!'");
        } else {
            if (depth < 2) throw ConditionError("Not enough operands for '" + token.Text + "'");
            if (PrecedenceOf(token.Text) == 0) throw ConditionError("Unknown operator '" + token.Text + "'");
            // Two operands are taken and one result is put back.
            --depth;
        }
    }
    if (depth != 1) throw ConditionError("Invalid expression");
}

}  // namespace lumen::Conditions
