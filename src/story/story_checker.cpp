/*
 * Runs an episode script through a FrameSkeleton stage by stage and turns the log lines this
 * produces, plus checks of its own, into diagnostics on source lines. While the skeleton forms
 * tokens, a callback notes conditions, open blocks and variable names; then the frame graph is
 * connected, pruned and validated in a fixed order. A sink registered with the debug log collects
 * the messages, and draining it between stages shows which stage a message came from. Both Check
 * overloads lead into this one pass, which ends by sorting the results and dropping duplicates.
 */
#include "story/story_checker.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "platform/debug_log.h"
#include "story/condition_evaluator.h"
#include "story/frame_skeleton.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

using Phase = FrameSkeleton::Phase;

struct CapturedLine {
    LogLine line;
    Phase phase = Phase::Idle;
    // Index from 0 into processedSourceLines(), not a line of the file.
    int processedLine = -1;
    int token = -1;
    std::string lineText;  // the trimmed line being formed
};

// Records every engine line together with where the skeleton was when it was written.
class PositionSink : public LogSink {
public:
    // Keeps a reference, so the skeleton has to live for as long as the sink is registered with
    // the log.
    explicit PositionSink(const FrameSkeleton& skeleton) : skeleton_(skeleton) {}
    void Write(const LogLine& line) override {
        std::lock_guard lock(mutex_);
        // The position is copied at this moment because the skeleton moves on; by the time Take is
        // called its fields describe a later place.
        lines_.push_back(
            {line, skeleton_.phase, skeleton_.currentLine, skeleton_.currentToken, std::string(skeleton_.currentText)});
    }
    std::vector<CapturedLine> Take() {
        std::lock_guard lock(mutex_);
        // Hands over the lines and leaves the list empty, so the next Take returns just what was
        // written since this one.
        return std::exchange(lines_, {});
    }

private:
    const FrameSkeleton& skeleton_;
    std::mutex mutex_;
    std::vector<CapturedLine> lines_;
};

// The composed messages carry an approximate index and the line as the engine saw it; the
// diagnostic gives the real line number and the line as written instead.
std::string CleanEngineText(const std::string& text, std::string_view lineText) {
    const std::string head = "Строчка ";
    const std::string marker = "(примерный номер строки: ";
    std::string out = text;
    size_t start = text.find(marker);
    // The rewrite needs both the opening word and the marker; other messages keep their wording
    // and only lose their line breaks below.
    if (start != std::string::npos && text.compare(0, head.size(), head) == 0) {
        size_t end = text.find(')', start + marker.size());
        // All text up to the bracket that closes the index is replaced. With lineText "x = y",
        // "Строчка x=y (примерный номер строки: 12) ломает токенизацию" becomes "Строчка 'x = y'
        // ломает токенизацию".
        if (end != std::string::npos) out = head + "'" + std::string(lineText) + "'" + text.substr(end + 1);
    }
    // A diagnostic takes one line, so a run of line feeds becomes one space and carriage returns
    // are dropped: "a\r\n\nb" gives "a b".
    std::string single;
    single.reserve(out.size());
    for (char c : out) {
        if (c == '\n') {
            if (!single.empty() && single.back() != ' ') single += ' ';
        } else if (c != '\r') {
            single += c;
        }
    }
    return single;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The engine's own line with its plain-English meaning beside it.
std::string Explained(const std::string& text) {
    const std::string meaning = StoryChecker::Explain(text);
    return meaning.empty() ? text : text + " (" + meaning + ")";
}

// Reads the number after a prefix that the caller has already matched. A missing or oversized
// number gives -1, which the line lookups treat as unknown. Text after the digits is ignored.
int TrailingNumber(const std::string& text, const std::string& prefix) {
    try {
        return std::stoi(text.substr(prefix.size()));
    } catch (...) {
        return -1;
    }
}

// Lines as views, or the whole text (split while it is read).
struct Source {
    // Used instead of text when set; null means that text is to be read.
    const std::vector<std::string_view>* lines = nullptr;
    std::string_view text;
    unsigned threads = 0;
};

std::vector<StoryDiagnostic> CheckSource(const Source& source) {
    std::vector<StoryDiagnostic> out;
    FrameSkeleton skeleton;
    skeleton.logHousekeeping = false;  // pruning and totals are not for writers
    skeleton.scanThreads = source.threads;
    auto sink = std::make_shared<PositionSink>(skeleton);
    DebugLog::AddSink(sink);

    auto processedLine = [&](int i) {
        const auto& sourceLines = skeleton.processedSourceLines();
        return i >= 0 && size_t(i) < sourceLines.size() ? sourceLines[size_t(i)] + 1 : 1;
    };
    auto tokenLine = [&](int k) {
        const auto& lines = skeleton.tokenLines();
        return k >= 0 && size_t(k) < lines.size() ? processedLine(lines[size_t(k)]) : 1;
    };
    auto frameLine = [&](int32_t id) {
        const auto& frames = skeleton.frames();
        return id >= 0 && size_t(id) < frames.size() ? tokenLine(frames[size_t(id)].token) : 1;
    };
    auto add = [&](int line, DiagnosticSeverity severity, std::string text) {
        out.push_back({line, severity, std::move(text)});
    };

    // Token by token: each condition's syntax, and the blocks the engine does not complain about.
    std::vector<uint8_t> kinds;
    // Stack of LOGICIF tokens not yet closed, innermost last; what remains after Form was never
    // closed.
    std::vector<int> openBlocks;
    // Per condition text: its error ("" when it reads), and the names it reads.
    struct Syntax {
        std::string error;
        std::vector<std::string> names;
    };
    // A condition text that occurs again is not parsed again, but its error or its names are still
    // recorded for the line of each use.
    std::unordered_map<std::string, Syntax> syntaxMemo;
    // Variables this episode sets, and the names its conditions and changes read, with lines.
    std::unordered_set<std::string> setNames;
    // Names in the order first read, each with the lines that read it.
    std::vector<std::pair<std::string, std::vector<int>>> readNames;
    // Position of a name in readNames, for quick lookup while the vector keeps the order.
    std::unordered_map<std::string, size_t> readIndex;
    auto read = [&](const std::string& name, int line) {
        auto [it, added] = readIndex.try_emplace(name, readNames.size());
        if (added) readNames.emplace_back(name, std::vector<int>());
        auto& lines = readNames[it->second].second;
        if (lines.empty() || lines.back() != line) lines.push_back(line);
    };
    auto readOperand = [&](const std::string& operand, int line) {
        // A number is not a variable: 'gold = gold + 5' records gold and skips 5.
        if (!ParseInt32(operand)) read(operand, line);
    };
    // Tag and change lines in a row just before the current token, and where conditional parts begin.
    std::vector<int> trailingData;
    auto onToken = [&](const tokenEntry& t, int k) {
        // Pushed once per call, so that kinds[k] is the kind of token k. The lookups by token
        // index below and in the unreachable check depend on this.
        kinds.push_back(uint8_t(t.token));
        // Has to run before trailingData is updated and the block is popped, because it needs the
        // data lines just before this token and the block they stand in.
        if ((t.token == Tokens::LOGICELSE || t.token == Tokens::LOGICEND) && !openBlocks.empty() &&
            !trailingData.empty()) {
            // The wording follows the number of lines: one tag gives "this tag ends", two lines
            // give "this line and the next end", three give "this line and the 2 after it end".
            const bool tag = Tokens(kinds[size_t(trailingData.front())]) == Tokens::MACROS;
            const bool several = trailingData.size() > 1;
            std::string what = tag ? "this tag ends" : "this change ends";
            if (trailingData.size() == 2) what = "this line and the next end";
            if (trailingData.size() > 2)
                what = "this line and the " + std::to_string(trailingData.size() - 1) + " after it end";
            add(tokenLine(trailingData.front()), DiagnosticSeverity::Warning,
                what + " a conditional part, so " + (several ? "they merge" : "it merges") +
                    " into the first line after the block that begins on line " +
                    std::to_string(tokenLine(openBlocks.back())) + " and " + (several ? "run" : "runs") +
                    " on every path, whether its condition holds or not; to keep " + (several ? "them" : "it") +
                    " to this part, put " + (several ? "them" : "it") + " before the part's last line");
        }
        if (t.token == Tokens::LOGICELSE) {
            const std::string squeezed = SqueezeText(skeleton.currentText);
            // A plain else squeezes to one of these two texts. Other text became an else merely
            // through its first characters, so the writer is told what that does to the flow.
            if (squeezed != "-else:" && squeezed != "-else") {
                add(tokenLine(k), DiagnosticSeverity::Warning,
                    "'" + std::string(skeleton.currentText) + "' begins with '-e', so it is read as '- else:'" +
                        (openBlocks.empty() ? std::string(": there is no open conditional block, so it is dropped")
                                            : ": what follows runs when the condition on line " +
                                                  std::to_string(tokenLine(openBlocks.back())) +
                                                  " does not hold; write '-' alone to close options"));
            }
        }
        // Any other kind of token breaks the run, so the list holds just the tags and changes
        // directly before the next token.
        if (t.token == Tokens::MACROS || t.token == Tokens::SETVAR)
            trailingData.push_back(k);
        else
            trailingData.clear();
        const auto& p = t.parameters;
        if (t.token == Tokens::CREATEVAR && !p.empty()) setNames.insert(p[0]);
        // A RAND tag counts as setting a variable too, under the lower-case form of its second
        // parameter: 'Luck' is noted as 'luck'.
        if (t.token == Tokens::MACROS && p.size() >= 2 && p[0] == "RAND") setNames.insert(ToLowerText(p[1]));
        if (t.token == Tokens::SETVAR && !p.empty()) {
            setNames.insert(p[0]);
            // Two parameters are a name and the value it takes. Four are a calculation with its
            // operands in p[1] and p[2]; an empty p[1] means that the expression began with a
            // minus.
            if (p.size() == 2) {
                readOperand(p[1], tokenLine(k));
            } else if (p.size() == 4) {
                if (p[1].empty()) {
                    add(tokenLine(k), DiagnosticSeverity::Warning,
                        "'" + p[0] + " = -" + p[2] +
                            "' has nothing before the minus, which is reported each time the line "
                            "runs: write '" +
                            p[0] + " = 0 - " + p[2] + "'");
                } else {
                    readOperand(p[1], tokenLine(k));
                }
                readOperand(p[2], tokenLine(k));
            }
        }
        if (t.token == Tokens::LOGICIF) {
            openBlocks.push_back(k);
            const std::string expr = t.parameters.empty() ? std::string() : t.parameters[0];
            auto memo = syntaxMemo.find(expr);
            if (memo == syntaxMemo.end()) {
                Syntax syntax;
                try {
                    // A bad condition is reported by an exception, which also skips the collecting
                    // of names.
                    Conditions::ConditionEvaluator::CheckSyntax(expr);
                    for (const auto& token : Conditions::ConditionEvaluator::Tokenize(expr)) {
                        if (token.Type == Conditions::ConditionEvaluator::TokenType::Identifier) {
                            syntax.names.push_back(token.Text);
                        }
                    }
                } catch (const std::exception& e) {
                    syntax.error = e.what();
                    // An empty error marks a condition that reads, so an exception without a
                    // message needs some text here.
                    if (syntax.error.empty()) syntax.error = "invalid";
                }
                memo = syntaxMemo.emplace(expr, std::move(syntax)).first;
            }
            if (!memo->second.error.empty()) {
                add(tokenLine(k), DiagnosticSeverity::Error,
                    "unparsable condition '" + expr + "': " + memo->second.error);
            } else {
                for (const auto& name : memo->second.names) read(name, tokenLine(k));
            }
        } else if (t.token == Tokens::LOGICEND) {
            if (openBlocks.empty()) {
                add(tokenLine(k), DiagnosticSeverity::Warning, "'}' without an open conditional block is ignored");
            } else {
                // Closes the innermost block; the empty case above must be caught first, since
                // there would be nothing to pop.
                openBlocks.pop_back();
            }
        }
    };
    if (source.lines)
        skeleton.Form(*source.lines, onToken);
    else
        skeleton.Form(source.text, onToken);
    for (const CapturedLine& c : sink->Take()) {
        if (c.line.level == LogLevel::Info) continue;
        DiagnosticSeverity severity =
            c.line.level == LogLevel::Error ? DiagnosticSeverity::Error : DiagnosticSeverity::Warning;
        // During Tokenize the message is placed by the processed line being read; in the other
        // phases it is placed by the token being worked on.
        if (c.phase == Phase::Tokenize) {
            add(processedLine(c.processedLine), severity, Explained(CleanEngineText(c.line.text, c.lineText)));
        } else {
            add(tokenLine(c.token), severity, Explained(CleanEngineText(c.line.text, c.lineText)));
        }
    }

    // The sink was emptied just above, so what it holds after this call comes from connecting
    // sections.
    skeleton.ConnectExitSections();
    for (const CapturedLine& c : sink->Take()) {
        const std::string prefix = "Unconnected Frame ";
        if (!StartsWith(c.line.text, prefix)) continue;
        int32_t id = TrailingNumber(c.line.text, prefix);
        // When Find gives null the section name stays empty, and the diagnostic is still added.
        const FrameSkeleton::Frame* f = skeleton.Find(id);
        std::string target = f ? skeleton.Name(f->exitSection) : std::string();
        add(frameLine(id), DiagnosticSeverity::Error,
            "divert to a missing section '" + target + "': the story falls through to what follows (logged as \"" +
                prefix.substr(0, prefix.size() - 1) + "\")");
    }

    // What the first pruning removes was never reachable: nothing has been merged yet.
    const std::vector<int32_t> listed = skeleton.list();
    // The list was copied beforehand because pruning takes frames out of it, while frames() can
    // still be asked for them by id and shows them with alive false.
    skeleton.PruneUnusedFrames();
    // Thrown away so that these lines are not taken for messages of a later stage.
    sink->Take();
    {
        std::set<int> deadTokens;
        std::map<int, int32_t> deadSections;
        for (int32_t id : listed) {
            const FrameSkeleton::Frame& f = skeleton.frames()[size_t(id)];
            if (f.alive || f.token < 0) continue;
            // An empty unconstructed frame means nothing to a writer. A removed frame counts if it
            // was constructed, carries data, starts a section or comes from a divert.
            bool content = f.type != FrameType::NON_CONTSRUCTED || f.hasData ||
                           f.section != FrameSkeleton::kNoSection || Tokens(kinds[size_t(f.token)]) == Tokens::DIVERT;
            if (!content) continue;
            deadTokens.insert(f.token);
            if (f.section != FrameSkeleton::kNoSection) deadSections[f.token] = f.section;
        }
        for (int k : deadTokens) {
            // Neighbouring tokens form one stretch, and its first token is reported: dead tokens
            // 5, 6, 7 and 9 give diagnostics for 5 and 9.
            if (deadTokens.count(k - 1)) continue;
            auto section = deadSections.find(k);
            if (section != deadSections.end()) {
                add(tokenLine(k), DiagnosticSeverity::Warning,
                    "section '" + skeleton.Name(section->second) + "' is never reached: nothing leads to it");
            } else {
                add(tokenLine(k), DiagnosticSeverity::Warning, "unreachable: no line, option or divert leads here");
            }
        }
    }

    // From here on a frame may disappear because it was merged into another, so being removed no
    // longer proves that it was unreachable.
    skeleton.ConnectNCForward();
    skeleton.PruneUnusedFrames();
    sink->Take();  // merging and pruning are the engine's housekeeping
    skeleton.ConnectNCExitSections();
    for (const CapturedLine& c : sink->Take()) {
        const std::string prefix = "Jump loop at frame ";
        if (!StartsWith(c.line.text, prefix)) continue;
        add(frameLine(TrailingNumber(c.line.text, prefix)), DiagnosticSeverity::Error,
            "jump loop: the diverts lead round in a circle with no line, option or condition between (logged as \"" +
                prefix.substr(0, prefix.size() - 1) + "\")");
    }
    skeleton.PruneUnusedFrames();
    skeleton.ConnectTextToChoiceOrBranch();
    skeleton.PruneUnusedFrames();
    sink->Take();

    // Lines already reported as unclosed, so that the check of openBlocks below does not report
    // them again in other words.
    std::set<int> noExitLines;
    skeleton.ValidateViewModels();
    for (const CapturedLine& c : sink->Take()) {
        const std::string prefix = "Строчка с уловием не имеет выхода ";
        if (!StartsWith(c.line.text, prefix)) continue;
        int pos = TrailingNumber(c.line.text, prefix);
        int line = 1;
        // The number is a position in list(), not a frame id, so the list must not change between
        // ValidateViewModels and this lookup. If list() holds 0, 3, 8, position 2 means frame 8.
        if (pos >= 0 && size_t(pos) < skeleton.list().size()) {
            const FrameSkeleton::Frame& f = skeleton.frames()[size_t(skeleton.list()[size_t(pos)])];
            // The first condition shows the writer where the block starts; a frame without one is
            // placed by its own token.
            line = f.firstCondition >= 0 ? tokenLine(f.firstCondition) : frameLine(f.id);
        }
        noExitLines.insert(line);
        add(line, DiagnosticSeverity::Error,
            prefix.substr(0, prefix.size() - 1) + " (" + StoryChecker::Explain(prefix) +
                "): the conditional block is never closed with '}'");
    }
    // The sink refers to the local skeleton, so it has to leave the log before this function
    // returns; the last Take is done by now.
    DebugLog::RemoveSink(sink);
    for (int k : openBlocks) {
        int line = tokenLine(k);
        if (!noExitLines.count(line))
            add(line, DiagnosticSeverity::Error, "the conditional block is never closed with '}'");
    }

    // Timers: the default option must be one of the frame's options.
    for (int32_t id : skeleton.list()) {
        const FrameSkeleton::Frame& f = skeleton.frames()[size_t(id)];
        // A negative lastTimer means that the frame has no timer; otherwise it is an index into
        // timers().
        if (f.lastTimer < 0) continue;
        const FrameSkeleton::Timer& timer = skeleton.timers()[size_t(f.lastTimer)];
        int line = tokenLine(timer.token);
        if (f.type != FrameType::CHOICE) {
            add(line, DiagnosticSeverity::Warning, "timer on a frame without options");
        } else if (timer.defaultChoice < 0 || size_t(timer.defaultChoice) >= skeleton.ChoiceCount(f)) {
            // The default is stored from 0 but shown from 1: with three options, a stored 3 is
            // reported as option 4, not one of the 3.
            add(line, DiagnosticSeverity::Warning,
                "timer's default option " + std::to_string(timer.defaultChoice + 1) + " is not one of the " +
                    std::to_string(skeleton.ChoiceCount(f)) + " options");
        }
    }

    // Names read but never set here count as 0 unless an earlier episode set them: worth a look.
    {
        std::unordered_map<std::string, std::string> lowerSet;
        // Set names by their lower-case form, for the spelling hint below. If two of them differ
        // just by case, the first one inserted is suggested.
        for (const auto& name : setNames) lowerSet.emplace(ToLowerText(name), name);
        for (const auto& [name, lines] : readNames) {
            // The comparison waits until the whole script has been read, so a name that is set
            // further down than it is read gives no warning.
            if (setNames.count(name)) continue;
            size_t dot = name.rfind('.');
            // A dotted name also passes when its last part is set: 'hero.gold' is accepted if
            // 'gold' is.
            if (dot != std::string::npos && setNames.count(name.substr(dot + 1))) continue;
            std::string text =
                "'" + name + "' is not set in this episode: it counts as 0 unless an earlier episode set it";
            auto similar = lowerSet.find(ToLowerText(name));
            if (similar != lowerSet.end())
                text += " (names are case-sensitive: did you mean '" + similar->second + "'?)";
            std::set<int> unique(lines.begin(), lines.end());
            for (int line : unique) add(line, DiagnosticSeverity::Warning, text);
        }
    }

    // Error precedes Warning in the enum, so comparing severities puts errors first. The sort must
    // be stable to keep the order of finding among equals.
    std::stable_sort(out.begin(), out.end(), [](const StoryDiagnostic& a, const StoryDiagnostic& b) {
        return std::tie(a.line, a.severity) < std::tie(b.line, b.severity);
    });
    std::vector<StoryDiagnostic> unique;
    std::set<std::tuple<int, int, std::string>> seen;
    for (auto& d : out) {
        // The first of several equal diagnostics stays. The key holds its own copy of the text, so
        // d can be moved from afterwards.
        if (seen.insert({d.line, int(d.severity), d.text}).second) unique.push_back(std::move(d));
    }
    return unique;
}

}  // namespace

// The text is read through a view and has to stay valid during the call; the diagnostics own their
// strings.
std::vector<StoryDiagnostic> StoryChecker::Check(std::string_view text, unsigned threads) {
    Source source;
    source.text = text;
    source.threads = threads;
    return CheckSource(source);
}

std::vector<StoryDiagnostic> StoryChecker::Check(const std::vector<std::string>& lines) {
    // Views onto the caller's strings; Source points at this vector, so both have to last until
    // CheckSource returns.
    std::vector<std::string_view> views(lines.begin(), lines.end());
    Source source;
    source.lines = &views;
    return CheckSource(source);
}

// Looks for known fragments anywhere in the text, and the first row that matches decides. A
// message with both "ошибка с количеством аргументов" and "ломает создание фреймов" is therefore
// explained as a wrong number of parameters. The fragments have to equal the log's wording letter
// for letter, unusual spelling included.
std::string StoryChecker::Explain(const std::string& text) {
    static const std::pair<const char*, const char*> kMeanings[] = {
        {"несуществующий макрос", "no tag of that name: the line does nothing"},
        {"ошибка с количеством аргументов", "the tag has the wrong number of parameters"},
        {"ломает создание фреймов", "the line is skipped"},
        {"ломает токенизацию", "the line cannot be read and is skipped"},
        {"Строчка с уловием не имеет выхода", "a condition line without a way out"},
        {"Что то страшное с условиями", "the condition cannot be worked out, so it counts as false"},
        {"не сущетсвует - обнуляем", "the variable is not set yet, so it counts as 0"},
        {"число не валидно", "neither a number nor a variable: 0 is used"},
    };
    for (const auto& [marker, meaning] : kMeanings) {
        if (text.find(marker) != std::string::npos) return meaning;
    }
    return {};
}

std::string StoryChecker::Format(const std::string& file, const StoryDiagnostic& d) {
    return file + ":" + std::to_string(d.line) +
           (d.severity == DiagnosticSeverity::Error ? ": error: " : ": warning: ") + d.text;
}

}  // namespace lumen
