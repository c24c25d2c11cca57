// A named 32-bit story variable, or one change of it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/json_record.h"

namespace lumen {

class GameVariable;
using GameVariableList = std::vector<std::shared_ptr<GameVariable>>;

class GameVariable {
public:
    std::string name;
    int32_t value = 0;
    /// For a "~" change: the tokenizer's pieces (name, source) or (name, left, right, "+"/"-").
    /// Empty for a variable made from a name and a value.
    std::vector<std::string> parameters;

    GameVariable() = default;
    /// A variable (or change) with a known value: VAR lines, RAND tags, save files.
    GameVariable(std::string name, int32_t value);
    /// A "~" change; a list of other than 2 or 4 entries is reported and kept as it is.
    explicit GameVariable(std::vector<std::string> parameters);

    /// Computes `name` and `value` from `parameters` against the installed game state's variables.
    void UpdateValueFromParameters();
    /// The same against an explicit variable list.
    void UpdateValueFromParameters(const GameVariableList& variables);
};

LUMEN_RECORD(GameVariable, name, value, parameters)

/// The game state's rule for storing a change: an existing variable of the same name takes the
/// change's value (onChanged gets the difference first); otherwise the change object itself is
/// appended (onChanged gets its full value).
void StoreGameVariable(GameVariableList& variables, const std::shared_ptr<GameVariable>& change,
                       const std::function<void(const std::shared_ptr<GameVariable>&, int32_t)>& onChanged);

}  // namespace lumen
