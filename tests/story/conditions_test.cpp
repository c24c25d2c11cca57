// Conditions and variables: the condition language with its messages, and how changes compute
// and store their values.
#include <gtest/gtest.h>

#include "platform/debug_log.h"
#include "story/branch_conditions.h"
#include "story/condition_evaluator.h"
#include "story/game_variable.h"
#include "story/story_runtime.h"
#include "story_test_util.h"

namespace lumen {
namespace {

using Conditions::ConditionEvaluator;

// Follows a condition from text to verdict, and a variable change from its parameters to the
// stored value. A condition is cut into tokens, put into postfix order and evaluated against a
// list of variables; a change computes its value against such a list and is then stored in it. The
// tables compare the captured log together with the result, since bad input is reported there and
// does not stop the caller. The last test installs a game state and uses the forms that take no
// list.
GameVariableList Vars(std::vector<std::pair<std::string, int32_t>> values) {
    GameVariableList list;
    for (auto& [name, value] : values) list.push_back(std::make_shared<GameVariable>(name, value));
    return list;
}

struct ConditionCase {
    const char* expr;
    // A bare name asks whether the variable exists, not whether it is non-zero: met_alex at 0 is
    // true, and met_alex==1 is the way to test the value.
    std::vector<std::pair<std::string, int32_t>> vars;
    bool result;
    // Expected log lines, with E for error and W for warning. An empty list demands that nothing
    // is logged.
    std::vector<std::string> log;
};

class ConditionTable : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(ConditionTable, PerformCheck) {
    const ConditionCase& c = GetParam();
    // The capture has to exist before the check runs, or its messages would be missed.
    LogCapture capture;
    // PerformCheck does not let a syntax error escape: it logs the error and returns false, so an
    // unreadable condition counts as not met.
    EXPECT_EQ(BranchConditions(c.expr).PerformCheck(Vars(c.vars)), c.result);
    EXPECT_EQ(test::DescribeLog(capture.Lines()), c.log);
}

// The wording must match the logged text letter for letter, as the whole line is compared.
std::string Scary(const std::string& expr, const std::string& message) {
    return "E: Что то страшное с условиями '" + expr + "': " + message;
}
std::string Missing(const std::string& name) {
    return "W: На данном этапе переменная " + name + " не сущетсвует - обнуляем";
}

// The "!" binds tighter than a comparison: with a at 0, "!a>1" negates a first and compares 0 with
// 1, false, while "!(a>1)" is true. A dotted name is looked up whole and then by its last part:
// chapter.trust at 1 wins over trust at 5, but with trust alone chapter.trust>2 is true. There is
// no "!=" operator, so "a!=b" fails at position 2, on the "=". Reading a missing variable gives 0
// with a warning, whereas a syntax error gives false with an error.
const ConditionCase kConditionCases[] = {
    {"met_alex", {{"met_alex", 0}}, true, {}},
    {"!met_alex", {{"met_alex", 0}}, false, {}},
    {"(met_alex)", {{"met_alex", 0}}, true, {}},
    {"met_alex==1", {{"met_alex", 0}}, false, {}},
    {"met_alex==1", {{"met_alex", 1}}, true, {}},
    {"trust>3&&love>=2", {{"trust", 4}, {"love", 2}}, true, {}},
    {"trust>3&&love>=2", {{"trust", 3}, {"love", 2}}, false, {}},
    {"a||b&&c", {{"a", 1}, {"b", 0}, {"c", 0}}, true, {}},
    {"a&&b||c", {{"a", 0}, {"b", 0}, {"c", 1}}, true, {}},
    {"!a>1", {{"a", 0}}, false, {}},
    {"!(a>1)", {{"a", 0}}, true, {}},
    {"a<=b", {{"a", 2}, {"b", 2}}, true, {}},
    {"a<b", {{"a", 2}, {"b", 2}}, false, {}},
    {"chapter.trust>2", {{"chapter.trust", 1}, {"trust", 5}}, false, {}},
    {"chapter.trust>2", {{"trust", 5}}, true, {}},
    {"x.y.z", {{"z", 0}}, true, {}},
    {"5", {}, true, {}},
    {"0", {}, false, {}},
    {" a > 1 ", {{"a", 2}}, true, {}},
    {"missing>1", {}, false, {Missing("missing")}},
    {"missing", {}, false, {Missing("missing")}},
    {"(a>1", {{"a", 5}}, false, {Scary("(a>1", "Mismatched parens")}},
    {"a>1)", {{"a", 5}}, false, {Scary("a>1)", "Mismatched parens")}},
    {"a=1", {{"a", 1}}, false, {Scary("a=1", "Unexpected char at 1: '='")}},
    {"a!=b", {{"a", 1}}, false, {Scary("a!=b", "Unexpected char at 2: '='")}},
    {"привет>1", {}, false, {Scary("привет>1", "Unexpected char at 0: 'п'")}},
    {"a>б", {{"a", 1}}, false, {Scary("a>б", "Unexpected char at 2: 'б'")}},
    {"_a", {}, false, {Scary("_a", "Unexpected char at 0: '_'")}},
    {"a_б1>0", {{"a_б1", 1}}, true, {}},
    // Names go on with word characters of any alphabet; other symbols end them.
    {"aა", {{"aა", 1}}, true, {}},
    {"xก>0", {{"xก", 1}}, true, {}},
    {"a・b", {{"a", 1}}, false, {Scary("a・b", "Unexpected char at 1: '・'")}},
    {"", {}, false, {Scary("", "Invalid expression")}},
    {"a b", {{"a", 1}, {"b", 1}}, false, {Scary("a b", "Invalid expression")}},
    {"a>", {{"a", 1}}, false, {Scary("a>", "Not enough operands for '>'")}},
    {"!", {}, false, {Scary("!", "Not enough operands for '!'")}},
    {"99999999999>1", {}, false, {Scary("99999999999>1", "Number out of range '99999999999'")}},
    // Bytes that are not UTF-8 are unexpected characters: an overlong "1" (C0 B1) used to
    // loop for ever, a stray A0 read as a space.
    {"\xC0\xB1", {}, false, {Scary("\xC0\xB1", "Unexpected char at 0: '\xC0'")}},
    {"a>\xA0"
     "1",
     {{"a", 2}},
     false,
     {Scary("a>\xA0"
            "1",
            "Unexpected char at 2: '\xA0'")}},
    {"a\xE2\x82>1", {{"a", 2}}, false, {Scary("a\xE2\x82>1", "Unexpected char at 1: '\xE2'")}},
};

// No naming function is given, so tests are numbered by row and a new row in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Expressions, ConditionTable, ::testing::ValuesIn(kConditionCases));

TEST(ConditionEvaluator, TokenizeAndPostfix) {
    using T = ConditionEvaluator::TokenType;
    // "a1.b" has to stay one name despite its digit and dot, and ">=" and "||" have to be taken as
    // whole operators, not character by character.
    auto tokens = ConditionEvaluator::Tokenize("!(a1.b>=10)||c");
    std::vector<ConditionEvaluator::Token> expected = {{T::Op, "!"},  {T::LeftParen, "("}, {T::Identifier, "a1.b"},
                                                       {T::Op, ">="}, {T::Number, "10"},   {T::RightParen, ")"},
                                                       {T::Op, "||"}, {T::Identifier, "c"}};
    EXPECT_EQ(tokens, expected);
    std::vector<std::string> postfix;
    for (const auto& t : ConditionEvaluator::InfixToPostfix(tokens)) postfix.push_back(t.Text);
    // The parentheses are gone and their effect is in the order: compare a1.b with 10, negate
    // that, then combine with c.
    EXPECT_EQ(postfix, (std::vector<std::string>{"a1.b", "10", ">=", "!", "c", "||"}));
    // "!" is right-associative: "!!a" keeps both.
    std::vector<std::string> notNot;
    for (const auto& t : ConditionEvaluator::InfixToPostfix(ConditionEvaluator::Tokenize("!!a")))
        notNot.push_back(t.Text);
    // If "!" were treated as left-associative, the second one would push the first to the output
    // ahead of "a", where it has no operand yet.
    EXPECT_EQ(notNot, (std::vector<std::string>{"a", "!", "!"}));
}

TEST(ConditionEvaluator, SyntaxCheckLooksUpNoVariable) {
    LogCapture capture;
    // The same expression in PerformCheck would warn about both names. CheckSyntax needs no
    // values, so it can run before any variable exists.
    EXPECT_NO_THROW(ConditionEvaluator::CheckSyntax("unknown>1&&!other"));
    // Here errors reach the caller as ConditionError and are not logged, which the empty capture
    // at the end confirms.
    EXPECT_THROW(ConditionEvaluator::CheckSyntax("a>"), Conditions::ConditionError);
    EXPECT_THROW(ConditionEvaluator::CheckSyntax("(a"), Conditions::ConditionError);
    EXPECT_THROW(ConditionEvaluator::CheckSyntax("a b"), Conditions::ConditionError);
    EXPECT_EQ(capture.Lines().size(), 0u);
}

// [SECTION] Variables

struct ChangeCase {
    // The target name, followed either by one value or by left operand, right operand and
    // operator. {"x", "5"} sets x to 5, and {"x", "a", "b", "-"} sets x to a - b.
    std::vector<std::string> params;
    std::vector<std::pair<std::string, int32_t>> vars;
    int32_t value;
    std::vector<std::string> log;
};

class ChangeTable : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangeTable, UpdateValueFromParameters) {
    const ChangeCase& c = GetParam();
    LogCapture capture;
    // Constructed inside the capture, because the constructor already reports a wrong number of
    // parameters.
    GameVariable change(c.params);
    change.UpdateValueFromParameters(Vars(c.vars));
    // The name is taken from the first parameter during the update; before it, a change built from
    // parameters has an empty name.
    EXPECT_EQ(change.name, c.params[0]);
    EXPECT_EQ(change.value, c.value);
    EXPECT_EQ(test::DescribeLog(capture.Lines()), c.log);
}

// One message for a lone value, one for the left operand and one for the right, so the log tells
// which of them could not be resolved.
const char* kBad = " - эта строчка вызвала проблему. Скорее всего число не валидно на данном этапе";
const char* kBadLeft = " - эта строчка вызвала проблему. Скорее всего второе число не валидно на данном этапе";
const char* kBadRight = " - эта строчка вызвала проблему. Скорее всего третье число не валидно на данном этапе";

// An operand that is neither a number nor a known variable is reported and counts as 0, and the
// calculation goes on: an empty left side with "3" and "-" gives 0 - 3 = -3, and gold + 5 without
// gold gives 5. An operand is not itself an expression: "a-b" is looked up as one name, fails, and
// leaves 0 + 1 = 1.
const ChangeCase kChangeCases[] = {
    {{"x", "5"}, {}, 5, {}},
    {{"x", "y"}, {{"y", 3}}, 3, {}},
    {{"x", "y"}, {}, 0, {std::string("E: x,y") + kBad}},
    {{"x", "", "3", "-"}, {}, -3, {std::string("E: x,,3,-") + kBadLeft}},
    {{"gold", "gold", "5", "+"}, {}, 5, {std::string("E: gold,gold,5,+") + kBadLeft}},
    {{"x", "a", "b", "+"}, {{"a", 2}}, 2, {std::string("E: x,a,b,+") + kBadRight}},
    {{"x", "a", "b", "-"}, {{"a", 7}, {"b", 2}}, 5, {}},
    {{"x", "a-b", "c", "+"}, {{"c", 1}}, 1, {std::string("E: x,a-b,c,+") + kBadLeft}},
};

INSTANTIATE_TEST_SUITE_P(Changes, ChangeTable, ::testing::ValuesIn(kChangeCases));

TEST(GameVariable, WrongCountIsReportedAndKept) {
    LogCapture capture;
    // Three parameters fit neither form. The object is still built, and later updates leave its
    // value alone.
    GameVariable change(std::vector<std::string>{"a", "b", "c"});
    EXPECT_TRUE(capture.Has(LogLevel::Error, "a,b,c - ошибка с количеством аргументов в этой строке"));
    change.value = 9;
    change.UpdateValueFromParameters(GameVariableList{});
    EXPECT_EQ(change.value, 9);
    // A variable declared with a value has no parameters to compute from, so an update must not
    // reset it.
    GameVariable declared("x", 4);
    declared.UpdateValueFromParameters(GameVariableList{});
    EXPECT_EQ(declared.value, 4);
}

TEST(GameVariable, FirstChangeBecomesTheVariable) {
    GameVariableList variables;
    std::vector<std::string> events;
    auto onChanged = [&](const std::shared_ptr<GameVariable>& c, int32_t diff) {
        events.push_back(c->name + " " + std::to_string(diff));
    };
    LogCapture capture;
    // x = x + 1, applied twice as if its frame were left twice. The first pass finds no x, so it
    // logs an error and gives 0 + 1 = 1.
    auto increment = std::make_shared<GameVariable>(std::vector<std::string>{"x", "x", "1", "+"});
    for (int leave = 0; leave < 2; ++leave) {
        increment->UpdateValueFromParameters(variables);
        StoreGameVariable(variables, increment, onChanged);
    }
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_EQ(variables[0], increment);  // the change object itself
    EXPECT_EQ(variables[0]->value, 2);
    // After the first store the change and the variable are the same object. The second update
    // therefore already turns the stored 1 into 2, and the store that follows sees no difference
    // and reports 0.
    EXPECT_EQ(events, (std::vector<std::string>{"x 1", "x 0"}));

    auto declared = std::make_shared<GameVariable>("x", 10);
    StoreGameVariable(variables, declared, onChanged);
    EXPECT_EQ(variables.size(), 1u);
    EXPECT_EQ(variables[0]->value, 10);
    // This change is a separate object, so the step from 2 to 10 is visible when it is stored and
    // is reported as 8.
    EXPECT_EQ(events.back(), "x 8");
}

TEST(GameVariable, RecordKeysInOrder) {
    GameVariable v(std::vector<std::string>{"gold", "5"});
    // No update has run yet, so name and value are still at their defaults and only the parameters
    // are filled.
    EXPECT_EQ(Json(v).dump(), R"({"name":"","value":0,"parameters":["gold","5"]})");
    // The form without parameters loads too, and gives a variable that holds just its name and
    // value.
    auto back = RecordFromJsonText<GameVariable>(R"({"name":"gold","value":7})");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "gold");
    EXPECT_EQ(back->value, 7);
}

// The smallest game state that conditions and changes can be run against. Only the variable
// methods do anything; the character, clothing and option methods exist to complete the interface.
class VariablesState : public StoryGameState {
public:
    GameVariableList variables;
    const GameVariableList& GetGameVariables() const override { return variables; }
    void SetGameVariable(const std::shared_ptr<GameVariable>& change) override {
        // Stores through the same function as the test above, so the first change becomes the
        // variable here too. The null callback means that nobody is told of the difference.
        StoreGameVariable(variables, change, nullptr);
    }
    void SetCharacterLayer(const std::string&, const std::string&, const std::string&) override {}
    void SaveCharState(const std::string&, const std::string&) override {}
    void RestoreCharState(const std::string&, const std::string&) override {}
    void AddUnlockedClothing(const std::string&, const std::string&, const std::string&) override {}
    bool IsReChoiceMade(const std::string&) const override { return false; }
};

TEST(GameVariable, ConditionsAndChangesReadInstalledState) {
    VariablesState state;
    {
        // The installation ends with this block. The state is declared outside it and so outlives
        // the installation that refers to it.
        StoryRuntime::GameStateInstallation installed(state);
        auto change = std::make_shared<GameVariable>(std::vector<std::string>{"trust", "3"});
        // Without a list argument the variables come from the installed state. "3" is a plain
        // number, so nothing has to exist beforehand.
        change->UpdateValueFromParameters();
        state.SetGameVariable(change);
        EXPECT_TRUE(BranchConditions("trust>2").PerformCheck());
        EXPECT_FALSE(BranchConditions("trust>3").PerformCheck());
    }
    LogCapture capture;
    // The state still holds trust at 3, but it is no longer installed: the name is not found,
    // counts as 0 with a warning, and the condition that held inside the block is now false.
    EXPECT_FALSE(BranchConditions("trust>2").PerformCheck());
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "trust"));
}

}  // namespace
}  // namespace lumen
