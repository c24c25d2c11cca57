#include "story/story_checker.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/debug_log.h"
#include "story/condition_evaluator.h"
#include "story/frame_former_service.h"
#include "story/macros.h"
#include "story/tokenization_service.h"

namespace lumen {
namespace {

enum class Phase { Tokenize, Construct, ExitSections, FirstPrune, NCExitSections, Validate, Other };

struct CapturedLine {
    LogLine line;
    Phase phase = Phase::Other;
    int stringIndex = -1;
    int tokenIndex = -1;
};

// Records every engine line together with where the engine was when it wrote it.
class PositionSink : public LogSink {
public:
    Phase phase = Phase::Other;
    std::vector<CapturedLine> lines;
    std::mutex mutex;

    void Write(const LogLine& line) override {
        std::lock_guard lock(mutex);
        lines.push_back({line, phase, TokenizationService::CurrentLineIndex(), FrameFormerService::CurrentTokenIndex()});
    }
};

// The composed messages carry an approximate index and the line as the engine saw it; the
// diagnostic gives the real line number and the line as written instead.
std::string CleanEngineText(std::string text, const std::string& lineText) {
    const std::string head = "Строчка ";
    const std::string marker = "(примерный номер строки: ";
    size_t start = text.find(marker);
    if (start != std::string::npos && text.compare(0, head.size(), head) == 0) {
        size_t end = text.find(')', start + marker.size());
        if (end != std::string::npos) text = head + "'" + lineText + "'" + text.substr(end + 1);
    }
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else if (c != '\r') {
            out += c;
        }
    }
    return out;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

int TrailingNumber(const std::string& text, const std::string& prefix) {
    try {
        return std::stoi(text.substr(prefix.size()));
    } catch (...) {
        return -1;
    }
}

bool HasContent(const StoryFrame& f) {
    return f.type != FrameType::NON_CONTSRUCTED || !f.macroses.empty() || !f.variableChanges.empty() ||
           f.section != "NoSection";
}

}  // namespace

std::vector<StoryDiagnostic> StoryChecker::Check(const std::vector<std::string>& lines) {
    std::vector<StoryDiagnostic> out;
    auto sink = std::make_shared<PositionSink>();
    DebugLog::AddSink(sink);

    FrameFormerService::CleanAllData();
    TokenizationService ts;
    FrameFormerService ff;
    ts.strings = lines;
    sink->phase = Phase::Tokenize;
    ts.Tokenization();

    auto tokenLine = [&](int k) {
        if (k < 0 || size_t(k) >= ts.tokenStringIndex.size()) return 1;
        return ts.stringSourceLines[size_t(ts.tokenStringIndex[size_t(k)])] + 1;
    };
    auto frameLine = [&](int32_t id) {
        int k = FrameFormerService::TokenOfFrame(id);
        return k < 0 ? 1 : tokenLine(k);
    };
    auto add = [&](int line, DiagnosticSeverity severity, std::string text) {
        out.push_back({line, severity, std::move(text)});
    };

    sink->phase = Phase::Construct;
    ff.ConstructFrames();
    sink->phase = Phase::Other;

    // Where the objects that later move between frames came from.
    std::unordered_map<const void*, int> origin;
    for (const auto& f : FrameFormerService::frames) {
        int k = FrameFormerService::TokenOfFrame(f->id);
        for (const auto& m : f->macroses) origin[m.get()] = k;
        for (const auto& b : f->branchConditions) origin[b.get()] = k;
    }

    // Conditional blocks: what the engine lets through silently, and each condition's syntax.
    std::vector<int> openBlocks;
    for (size_t k = 0; k < ts.tokenList.size(); ++k) {
        const tokenEntry& t = ts.tokenList[k];
        if (t.token == Tokens::LOGICIF) {
            openBlocks.push_back(int(k));
            const std::string expr = t.parameters.empty() ? std::string() : t.parameters[0];
            try {
                Conditions::ConditionEvaluator::CheckSyntax(expr);
            } catch (const std::exception& e) {
                add(tokenLine(int(k)), DiagnosticSeverity::Error, "unparsable condition '" + expr + "': " + e.what());
            }
        } else if (t.token == Tokens::LOGICEND) {
            if (openBlocks.empty()) {
                add(tokenLine(int(k)), DiagnosticSeverity::Warning, "'}' without an open conditional block is ignored");
            } else {
                openBlocks.pop_back();
            }
        }
    }
    std::set<int> unclosedLines;
    for (int k : openBlocks) unclosedLines.insert(tokenLine(k));

    sink->phase = Phase::ExitSections;
    ff.ConnectExitSections();
    const FrameList beforePrune = FrameFormerService::frames;
    // Later passes copy exits between frames: keep each jump's own target name.
    std::unordered_map<int32_t, std::string> jumpTargets;
    for (const auto& f : beforePrune) {
        if (f->exitSection != "NoExitSection") jumpTargets[f->id] = f->exitSection;
    }
    sink->phase = Phase::FirstPrune;
    ff.PruneUnusedFrames();
    {
        std::unordered_set<int32_t> kept;
        for (const auto& f : FrameFormerService::frames) kept.insert(f->id);
        std::set<int> deadTokens;
        std::unordered_map<int, std::string> deadSections;
        for (const auto& f : beforePrune) {
            if (kept.count(f->id)) continue;
            int k = FrameFormerService::TokenOfFrame(f->id);
            if (k < 0) continue;
            if (!HasContent(*f) && ts.tokenList[size_t(k)].token != Tokens::DIVERT) continue;
            deadTokens.insert(k);
            if (f->section != "NoSection") deadSections[k] = f->section;
        }
        for (int k : deadTokens) {
            if (deadTokens.count(k - 1)) continue;
            auto s = deadSections.find(k);
            if (s != deadSections.end()) {
                add(tokenLine(k), DiagnosticSeverity::Warning, "section '" + s->second + "' is never reached: nothing leads to it");
            } else {
                add(tokenLine(k), DiagnosticSeverity::Warning, "unreachable: no line, option or divert leads here");
            }
        }
    }
    sink->phase = Phase::Other;
    ff.ConnectNCForward();
    ff.PruneUnusedFrames();
    sink->phase = Phase::NCExitSections;
    ff.ConnectNCExitSections();
    sink->phase = Phase::Other;
    ff.PruneUnusedFrames();
    ff.ConnectTextToChoiceOrBranch();
    ff.PruneUnusedFrames();
    ff.NotifyMacroses();
    sink->phase = Phase::Validate;
    ff.ValidateViewModels();
    sink->phase = Phase::Other;
    DebugLog::RemoveSink(sink);

    // Timers: the default option must be one of the frame's options.
    for (const auto& f : FrameFormerService::frames) {
        if (!f->sfvm.isTimedChoice) continue;
        int line = frameLine(f->id);
        for (const auto& m : f->macroses) {
            if (dynamic_cast<TimerMacros*>(m.get()) && origin.count(m.get())) line = tokenLine(origin[m.get()]);
        }
        if (f->type != FrameType::CHOICE) {
            add(line, DiagnosticSeverity::Warning, "timer on a frame without options");
        } else if (f->sfvm.defaultTimerChoice < 0 || size_t(f->sfvm.defaultTimerChoice) >= f->choices.size()) {
            add(line, DiagnosticSeverity::Warning,
                "timer's default option " + std::to_string(f->sfvm.defaultTimerChoice + 1) + " is not one of the " +
                    std::to_string(f->choices.size()) + " options");
        }
    }

    std::set<int> noExitLines;
    for (const CapturedLine& c : sink->lines) {
        const std::string& text = c.line.text;
        DiagnosticSeverity severity =
            c.line.level == LogLevel::Error ? DiagnosticSeverity::Error : DiagnosticSeverity::Warning;
        if (c.line.level == LogLevel::Info) continue;
        switch (c.phase) {
            case Phase::Tokenize: {
                bool known = c.stringIndex >= 0 && size_t(c.stringIndex) < ts.stringSourceLines.size();
                int line = known ? ts.stringSourceLines[size_t(c.stringIndex)] + 1 : 1;
                add(line, severity, CleanEngineText(text, known ? ts.strings[size_t(c.stringIndex)] : std::string()));
                break;
            }
            case Phase::Construct: {
                bool known = c.tokenIndex >= 0 && size_t(c.tokenIndex) < ts.tokenStringIndex.size();
                add(tokenLine(c.tokenIndex), severity,
                    CleanEngineText(text, known ? ts.strings[size_t(ts.tokenStringIndex[size_t(c.tokenIndex)])] : std::string()));
                break;
            }
            case Phase::ExitSections: {
                const std::string prefix = "Unconnected Frame ";
                if (!StartsWith(text, prefix)) break;
                int32_t id = TrailingNumber(text, prefix);
                const std::string target = jumpTargets.count(id) ? jumpTargets[id] : std::string();
                add(frameLine(id), DiagnosticSeverity::Error,
                    "divert to a missing section '" + target + "': the story falls through to what follows (" + text + ")");
                break;
            }
            case Phase::NCExitSections: {
                const std::string prefix = "Jump loop at frame ";
                if (!StartsWith(text, prefix)) break;
                add(frameLine(TrailingNumber(text, prefix)), DiagnosticSeverity::Error,
                    "jump loop: the diverts lead round in a circle with no line, option or condition between (" + text + ")");
                break;
            }
            case Phase::Validate: {
                const std::string prefix = "Строчка с уловием не имеет выхода ";
                if (!StartsWith(text, prefix)) break;
                int pos = TrailingNumber(text, prefix);
                int line = 1;
                if (pos >= 0 && size_t(pos) < FrameFormerService::frames.size()) {
                    const StoryFrame& f = *FrameFormerService::frames[size_t(pos)];
                    line = frameLine(f.id);
                    if (!f.branchConditions.empty() && origin.count(f.branchConditions.front().get())) {
                        line = tokenLine(origin[f.branchConditions.front().get()]);
                    }
                }
                noExitLines.insert(line);
                add(line, DiagnosticSeverity::Error, text + ": the conditional block is never closed with '}'");
                break;
            }
            case Phase::FirstPrune:
            case Phase::Other:
                // Pruning and the passes' totals are the engine's housekeeping.
                break;
        }
    }
    for (int line : unclosedLines) {
        if (!noExitLines.count(line)) add(line, DiagnosticSeverity::Error, "the conditional block is never closed with '}'");
    }

    std::stable_sort(out.begin(), out.end(), [](const StoryDiagnostic& a, const StoryDiagnostic& b) { return a.line < b.line; });
    std::vector<StoryDiagnostic> unique;
    std::set<std::tuple<int, int, std::string>> seen;
    for (auto& d : out) {
        if (seen.insert({d.line, int(d.severity), d.text}).second) unique.push_back(std::move(d));
    }
    FrameFormerService::CleanAllData();
    return unique;
}

std::string StoryChecker::Format(const std::string& file, const StoryDiagnostic& d) {
    return file + ":" + std::to_string(d.line) + (d.severity == DiagnosticSeverity::Error ? ": error: " : ": warning: ") +
           d.text;
}

}  // namespace lumen
