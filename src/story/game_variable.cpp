/*
 * Evaluates changes to story variables and stores the results in a shared list. A change carries
 * its operands as text; evaluation looks each one up as a variable name first and otherwise parses
 * it as a number. An operand that is neither is logged and counts as 0. Storing reads just the
 * name and value, so a change built from parameters has to be evaluated before it is stored.
 */
#include "story/game_variable.h"

#include "platform/debug_log.h"
#include "story/story_runtime.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

const GameVariable* FindFirst(const GameVariableList& variables, const std::string& name) {
    for (const auto& v : variables) {
        if (v && v->name == name) return v.get();
    }
    return nullptr;
}

// With duplicate names the later entry wins here, while FindFirst takes the earlier one.
const GameVariable* FindLast(const GameVariableList& variables, const std::string& name) {
    const GameVariable* found = nullptr;
    for (const auto& v : variables) {
        if (v && v->name == name) found = v.get();
    }
    return found;
}

}  // namespace

GameVariable::GameVariable(std::string name_, int32_t value_) : name(std::move(name_)), value(value_) {}

GameVariable::GameVariable(std::vector<std::string> parameters_) : parameters(std::move(parameters_)) {
    if (parameters.size() != 2 && parameters.size() != 4) {
        DebugLog::Error(JoinText(parameters, ",") + " - ошибка с количеством аргументов в этой строке");
    }
}

void GameVariable::UpdateValueFromParameters() { UpdateValueFromParameters(StoryRuntime::CurrentVariables()); }

void GameVariable::UpdateValueFromParameters(const GameVariableList& variables) {
    // The constructor keeps a list of the wrong size, so this check is what keeps the indexing
    // below in bounds.
    if (parameters.size() != 2 && parameters.size() != 4) return;
    // The list may hold this very object (the first change of a variable becomes it).
    const std::vector<std::string> params = parameters;
    name = params[0];
    if (params.size() == 2) {
        if (const GameVariable* source = FindFirst(variables, params[1])) {
            value = source->value;
            return;
        }
        // Reached only when no variable has this name, so a variable named 7 would hide the number
        // 7.
        if (auto parsed = ParseInt32(params[1])) {
            value = *parsed;
        } else {
            value = 0;
            DebugLog::Error(JoinText(params, ",") +
                            " - эта строчка вызвала проблему. Скорее всего число не валидно на данном этапе");
        }
        return;
    }
    const GameVariable* leftVar = FindLast(variables, params[1]);
    const GameVariable* rightVar = FindLast(variables, params[2]);
    // Both operands are copied before value is written, since either may come from this very
    // object. With an unknown left name, 3 on the right and "+", the result is 0 + 3 = 3.
    int32_t left = 0, right = 0;
    if (leftVar) {
        left = leftVar->value;
    } else if (auto parsed = ParseInt32(params[1])) {
        left = *parsed;
    } else {
        DebugLog::Error(JoinText(params, ",") +
                        " - эта строчка вызвала проблему. Скорее всего второе число не валидно на данном этапе");
    }
    if (rightVar) {
        right = rightVar->value;
    } else if (auto parsed = ParseInt32(params[2])) {
        right = *parsed;
    } else {
        DebugLog::Error(JoinText(params, ",") +
                        " - эта строчка вызвала проблему. Скорее всего третье число не валидно на данном этапе");
    }
    // Story numbers are 32-bit; sums wrap rather than overflow.
    if (params[3] == "+")
        value = int32_t(uint32_t(left) + uint32_t(right));
    else if (params[3] == "-")
        value = int32_t(uint32_t(left) - uint32_t(right));
}

void StoreGameVariable(GameVariableList& variables, const std::shared_ptr<GameVariable>& change,
                       const std::function<void(const std::shared_ptr<GameVariable>&, int32_t)>& onChanged) {
    if (!change) return;
    for (auto& stored : variables) {
        if (stored && stored->name == change->name) {
            // A stored 5 and a change to 3 give -2.
            int32_t difference = int32_t(uint32_t(change->value) - uint32_t(stored->value));
            // The callback must not resize the list, because stored refers into it.
            if (onChanged) onChanged(change, difference);
            stored->value = change->value;
            return;
        }
    }
    if (onChanged) onChanged(change, change->value);
    // The list shares the object, so evaluating this change again alters the stored variable
    // directly.
    variables.push_back(change);
}

}  // namespace lumen
