/*
 * Turns scripts into built frames and renders frames and log lines as short strings that tests can
 * compare. A build clears the service's static state, splits and tokenizes the text, constructs
 * the frames and then, in BuildScript only, runs the passes. The frames stay in that static state
 * until the next build clears them, while the strings returned by BuildScript are independent
 * copies. Describe leaves out parts that hold their default, so expected strings stay short.
 */
#include "story_test_util.h"

#include "story/macros.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"

namespace lumen::test {

std::vector<std::string> SplitLines(const std::string& text) { return SplitText(text, '\n'); }

// Every level other than error and warning is shown as "I: ".
std::string DescribeLog(const LogLine& line) {
    const char* level = line.level == LogLevel::Error ? "E: " : line.level == LogLevel::Warning ? "W: " : "I: ";
    return level + line.text;
}

std::vector<std::string> DescribeLog(const std::vector<LogLine>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(DescribeLog(l));
    return out;
}

namespace {

// Emotion and clothes macros are described from their own fields, the rest from their parameters.
// The casts come first because those two would otherwise take the general form.
std::string DescribeMacro(const Macros& m) {
    if (auto* e = dynamic_cast<const EmotionMacros*>(&m)) return "E:" + e->newData + "@" + e->hero;
    if (auto* c = dynamic_cast<const ClothesChangeMacros*>(&m))
        return "C:" + c->hero + "," + c->layer + "," + c->newData;
    // The first parameter is left out, so {F, room} with type F gives "F:room". Without parameters
    // the start stays at begin(), since one step on would pass the end.
    std::vector<std::string> rest(m.referencedParams.begin() + (m.referencedParams.empty() ? 0 : 1),
                                  m.referencedParams.end());
    // A leading question mark shows a macro that reports the base class name, which sets it apart
    // from one of the same type with a class of its own.
    std::string name = m.ClassName() == std::string("Macros") ? "?" + m.type : m.type;
    return name + ":" + JoinText(rest, ",");
}

}  // namespace

std::string Describe(const StoryFrame& f) {
    std::string s = std::to_string(f.id) + " " + std::string(FrameTypeName(f.type));
    if (!f.actor.empty() || !f.line.empty()) s += " " + f.actor + ":" + f.line;
    s += " ->" + std::to_string(f.exitFrame);
    if (f.negativeBranchFrame != -1) s += " !->" + std::to_string(f.negativeBranchFrame);
    if (f.section != "NoSection") s += " @" + f.section;
    if (f.exitSection != "NoExitSection") s += " =>" + f.exitSection;
    if (f.needsPositiveConnect) s += " +pc";
    if (!f.choices.empty()) {
        std::vector<std::string> parts;
        for (const auto& c : f.choices) parts.push_back(c->choiceText + "->" + std::to_string(c->exitFrame));
        s += " [" + JoinText(parts, ",") + "]";
    }
    if (!f.branchConditions.empty()) {
        std::vector<std::string> parts;
        for (const auto& b : f.branchConditions) parts.push_back(b->rawExpression);
        s += " {" + JoinText(parts, ",") + "}";
    }
    for (const auto& v : f.variableChanges) {
        // A change without parameters shows its name and number, as in "~gold=5"; otherwise the
        // parameters are shown joined by bars.
        s += " ~" + (v->parameters.empty() ? v->name + "=" + std::to_string(v->value) : JoinText(v->parameters, "|"));
    }
    if (!f.macroses.empty()) {
        std::vector<std::string> parts;
        for (const auto& m : f.macroses) parts.push_back(DescribeMacro(*m));
        s += " #" + JoinText(parts, " #");
    }
    return s;
}

void ConstructOnly(const std::string& text) {
    FrameFormerService::CleanAllData();
    TokenizationService ts;
    ts.strings = SplitLines(text);
    ts.Tokenization();
    FrameFormerService ff;
    ff.ConstructFrames();
}

Built BuildScript(const std::string& text) {
    // Opened first, so the returned log covers every stage of the build.
    LogCapture capture;
    FrameFormerService::CleanAllData();
    TokenizationService ts;
    ts.strings = SplitLines(text);
    ts.Tokenization();
    FrameFormerService ff;
    ff.ConstructFrames();
    ff.RunPasses();
    Built built;
    for (const auto& f : FrameFormerService::frames) built.frames.push_back(Describe(*f));
    built.log = DescribeLog(capture.Lines());
    return built;
}

}  // namespace lumen::test

namespace {
// The suite checks log lines through captures; echoing them to stderr only hides failures.
const bool kQuietLog = [] {
    // Runs while static objects are initialized, so no test has to call it.
    lumen::DebugLog::SetStderrEnabled(false);
    return true;
}();
}  // namespace
