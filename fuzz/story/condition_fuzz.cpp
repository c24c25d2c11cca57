// Any text as a branch condition: false or true, never a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/debug_log.h"
#include "story/branch_conditions.h"
#include "story/condition_evaluator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        lumen::DebugLog::SetStderrEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string expr(reinterpret_cast<const char*>(data), size);
    // One plain name and one dotted name, holding 1 and 0, let an input reach real lookups.
    lumen::GameVariableList variables = {std::make_shared<lumen::GameVariable>("a", 1),
                                         std::make_shared<lumen::GameVariable>("b.c", 0)};
    lumen::BranchConditions(expr).PerformCheck(variables);
    // A ConditionError is an accepted answer to malformed text. PerformCheck stands outside the
    // try, so whatever it throws ends the run as a finding.
    try {
        lumen::Conditions::ConditionEvaluator::CheckSyntax(expr);
    } catch (const lumen::Conditions::ConditionError&) {}
    return 0;
}
