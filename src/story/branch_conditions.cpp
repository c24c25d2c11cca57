/*
 * Passes the raw text to the condition evaluator and turns a standard exception from it into a
 * logged false, so a malformed condition counts as not met and does not stop the caller.
 */
#include "story/branch_conditions.h"

#include <exception>

#include "platform/debug_log.h"
#include "story/condition_evaluator.h"
#include "story/story_runtime.h"

namespace lumen {

bool BranchConditions::PerformCheck() const { return PerformCheck(StoryRuntime::CurrentVariables()); }

bool BranchConditions::PerformCheck(const GameVariableList& variables) const {
    try {
        return Conditions::ConditionEvaluator::PerformCheck(rawExpression, variables);
    } catch (const std::exception& e) {
        DebugLog::Error("Что то страшное с условиями '" + rawExpression + "': " + e.what());
        return false;
    }
}

}  // namespace lumen
