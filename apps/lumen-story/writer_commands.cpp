// [SECTION] options  [SECTION] assets  [SECTION] routes  [SECTION] saves
#include "writer_commands.h"

#include <iostream>

#include <CLI/CLI.hpp>

#include "asset_check.h"
#include "built_episode.h"
#include "platform/json_record.h"
#include "route_explorer.h"
#include "save_compat.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

// A finding of either severity gives this code. It differs from kExitBadInput so that a calling
// script can tell a finished check from one that could not run.
constexpr int kExitFindings = 1;
constexpr int kExitBadInput = 2;

// Just 1 takes the bare word: "0 errors", "1 error", "2 errors". The plural is made with an "s",
// so the word passed must form its plural that way.
std::string Plural(size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

// A line of 0 or less means the finding belongs to the file as a whole, and the file name then
// stands without a number.
std::string Place(const std::string& file, int line) { return line > 0 ? file + ":" + std::to_string(line) : file; }

void Print(const Json& j) { std::cout << DumpJson(j, 2) << '\n'; }

}  // namespace

std::string CountText(size_t errors, size_t warnings) {
    return Plural(errors, "error") + ", " + Plural(warnings, "warning");
}

// [SECTION] options

WriterCommands::WriterCommands(CLI::App& app) {
    // The options are bound to this object's members, and CLI11 writes to them while it parses the
    // command line. The object must therefore stay alive and in place until parsing is over, and
    // Run is called after that. Commands share members where their options mean the same: files_
    // serves assets and routes, and json_ serves all three.
    assets_ = app.add_subcommand(
        "assets",
        "Check every file the episodes would ask the asset server for against a content folder: missing files "
        "(with the line that names them), files that do not decode, a _d512 picture that is not half its _d1024, "
        "and files of the story folder nothing asks for. Exit 1 on any finding.");
    assets_->add_option("FILE", files_, "episode scripts (.ink)")->required();
    assets_
        ->add_option("--content", content_,
                     "the story folder, or a content folder as the server serves it (release/<root>/<story>/)")
        ->required();
    assets_->add_option("--heroes", heroes_, "the story's heroes.json (default: the story folder's)");
    assets_->add_option("--story", story_, "the story folder's name, when the content folder holds several");
    assets_->add_flag("--json", json_, "print the findings as JSON");

    routes_ = app.add_subcommand(
        "routes",
        "Explore every way through an episode (options, timers running out, stat-locked and paid options, "
        "conditions), merging identical states. Reports endings and the routes to each, dead ends, lines and "
        "sections no route reaches, options no route can open, variables read before any line sets them, coins "
        "spent and the longest route. Exit 1 on any finding.");
    routes_->add_option("FILE", files_, "episode scripts (.ink)")->required();
    routes_->add_option("--set", set_, "a variable an earlier episode set, NAME=VALUE (repeatable)");
    routes_->add_option("--save", save_, "read the variables from a save file (JSON with \"gameVariables\")");
    routes_->add_option("--prices", prices_,
                        "coins of the paid options: JSON {\"choicePrices\": {\"101\": 15}} as the server keeps them");
    routes_->add_option("--max-states", maxStates_, "stop after this many distinct states (default 1000000)");
    routes_->add_flag("--json", json_, "print the report as JSON");
    routes_->add_flag("--dot", dot_, "print the graph as Graphviz DOT, coloured by reach");

    saves_ = app.add_subcommand(
        "saves",
        "For a script edited after release: where a save made on each line of OLD resumes in NEW (the game "
        "resumes at the saved frame number, or the nearest one). Lists every save that would resume at a "
        "different line, with both lines. Exit 1 if any does.");
    saves_->add_option("OLD", oldFile_, "the released script")->required();
    saves_->add_option("NEW", newFile_, "the edited script")->required();
    saves_->add_flag("--json", json_, "print the report as JSON");
}

// CLI11 marks a subcommand as parsed when it appears on the command line, so before parsing this
// returns -1. The tool's other commands can be tried when it does.
int WriterCommands::Run() {
    if (assets_->parsed()) return RunAssets();
    if (routes_->parsed()) return RunRoutes();
    if (saves_->parsed()) return RunSaves();
    return -1;
}

// [SECTION] assets

int WriterCommands::RunAssets() {
    AssetCheckOptions options;
    options.scripts = files_;
    options.content = content_;
    options.heroes = heroes_;
    options.story = story_;
    AssetCheckResult result = CheckAssets(options);
    // Input that cannot be checked at all is told apart from findings: the problem goes to the
    // error stream, nothing goes to standard output, and the exit code is 2.
    if (!result.usable) {
        std::cerr << "lumen-story: " << result.problem << '\n';
        return kExitBadInput;
    }
    size_t errors = 0, warnings = 0;
    // The conditional picks which of the two counters is incremented.
    for (const auto& f : result.findings) (f.error ? errors : warnings)++;
    if (json_) {
        Json out = Json::object();
        out["story"] = result.storyFolder;
        out["requests"] = result.requests;
        out["filesChecked"] = result.filesChecked;
        Json findings = Json::array();
        for (const auto& f : result.findings) {
            Json j = Json::object();
            j["file"] = f.file;
            j["line"] = f.line;
            j["severity"] = f.error ? "error" : "warning";
            j["text"] = f.text;
            findings.push_back(std::move(j));
        }
        out["findings"] = std::move(findings);
        Print(out);
    } else {
        for (const auto& f : result.findings)
            std::cout << Place(f.file, f.line) << (f.error ? ": error: " : ": warning: ") << f.text << '\n';
        std::cout << result.storyFolder << ": " << Plural(result.requests, "request") << ", "
                  << Plural(result.filesChecked, "file") << " read, " << CountText(errors, warnings) << '\n';
    }
    // Warnings count as much as errors here: a run with 0 errors and 1 warning exits with 1.
    return result.findings.empty() ? 0 : kExitFindings;
}

// [SECTION] routes

int WriterCommands::RunRoutes() {
    RouteOptions options;
    // A limit of 0 is raised to 1, so the search may hold at least one state.
    options.maxStates = std::max<size_t>(maxStates_, 1);
    if (!save_.empty()) {
        auto text = ReadWholeFile(save_);
        // A file that cannot be read and one that does not parse both end up as an empty optional,
        // so the single test below reports either.
        auto json = text ? ParseJson(*text) : std::nullopt;
        if (!json || !json->is_object() || !json->contains("gameVariables")) {
            std::cerr << "lumen-story: " << save_ << ": not a save file with \"gameVariables\"\n";
            return kExitBadInput;
        }
        for (const Json& v : (*json)["gameVariables"]) {
            // The tests run from left to right and guard the reads after them: `v` is const, and
            // operator[] on a const Json needs the key to exist. A missing "value" becomes null,
            // which is not a number, so that entry is skipped without failing the whole save. A
            // fractional number loses its fraction.
            if (v.is_object() && v.contains("name") && v["name"].is_string() && v.value("value", Json()).is_number())
                options.initial[v["name"].get<std::string>()] = int32_t(v["value"].get<int64_t>());
        }
    }
    // Runs after the save file is read, so a --set replaces the saved value of the same name. When
    // a name is given twice, the later one counts.
    for (const auto& a : set_) {
        size_t eq = a.find('=');
        // Splits at the first '='. "gold=5" gives eq 4, the name "gold" and the value 5. "gold"
        // has no '=', and "=5" has it at 0 and so no name; both are refused.
        auto value = eq == std::string::npos ? std::nullopt : ParseInt32(a.substr(eq + 1));
        if (!value || eq == 0) {
            std::cerr << "lumen-story: --set expects NAME=VALUE with an integer value, got '" << a << "'\n";
            return kExitBadInput;
        }
        options.initial[a.substr(0, eq)] = *value;
    }
    if (!prices_.empty()) {
        auto text = ReadWholeFile(prices_);
        auto json = text ? ParseJson(*text) : std::nullopt;
        // Points into `json`, which lives until the end of this block, so the table is not copied.
        const Json* table = json && json->is_object() ? &*json : nullptr;
        // Both forms are accepted: the prices inside "choicePrices", or the bare table.
        // {"choicePrices": {"101": 15}} and {"101": 15} both give prices[101] = 15.
        if (table && table->contains("choicePrices")) table = &(*table)["choicePrices"];
        if (!table || !table->is_object()) {
            std::cerr << "lumen-story: " << prices_ << ": not a price table\n";
            return kExitBadInput;
        }
        for (auto it = table->begin(); it != table->end(); ++it) {
            // JSON keys are strings, so the option number has to be parsed. Entries whose key is
            // no integer or whose price is no number are passed over silently.
            auto id = ParseInt32(it.key());
            if (id && it.value().is_number()) options.prices[*id] = int32_t(it.value().get<int64_t>());
        }
    }
    bool anyFinding = false;
    Json all = Json::array();
    for (const auto& path : files_) {
        auto text = ReadWholeFile(path);
        // One unreadable file ends the whole run. Text or DOT for the files before it has already
        // been printed, but JSON gathered so far is dropped, since it is printed after the loop.
        if (!text) {
            std::cerr << "lumen-story: cannot read " << path << '\n';
            return kExitBadInput;
        }
        BuiltEpisode episode = BuildEpisodeWithLines(SplitScriptLines(*text));
        RouteReport report = ExploreRoutes(episode, options);
        // Holds pointers into `report`, so the report must stay unchanged for the rest of this
        // pass. The separate lists are kept because JSON prints them one by one, while the text
        // output needs them merged.
        std::vector<const RouteReport::Finding*> findings;
        for (const auto* list : {&report.deadEnds, &report.unreachedSections, &report.unreachedLines,
                                 &report.neverOpenOptions, &report.readBeforeSet}) {
            for (const auto& f : *list) findings.push_back(&f);
        }
        // Orders the findings by line as a writer reads the script. The stable sort keeps the
        // order of the lists above for findings on one line, so a dead end comes before an
        // unreached line.
        std::stable_sort(findings.begin(), findings.end(), [](auto* a, auto* b) { return a->line < b->line; });
        // Set before the DOT and JSON branches leave this pass, so these findings reach the exit
        // code whatever the output form.
        anyFinding = anyFinding || !findings.empty();
        // Tested before JSON, so with both flags the graph is printed and the JSON is not.
        if (dot_) {
            std::cout << RoutesToDot(episode, report);
            continue;
        }
        if (json_) {
            Json j = Json::object();
            j["file"] = path;
            j["states"] = report.states;
            j["transitions"] = report.transitions;
            j["exhaustive"] = report.complete;
            Json endings = Json::array();
            for (const auto& e : report.endings) {
                Json je = Json::object();
                je["line"] = e.line;
                je["routes"] = e.routes;
                je["loops"] = e.loops;
                je["leastCoins"] = e.leastCoins;
                je["mostCoins"] = e.mostCoins;
                je["paidOptionLines"] = e.paidOptionLines;
                endings.push_back(std::move(je));
            }
            j["endings"] = std::move(endings);
            auto list = [](const std::vector<RouteReport::Finding>& items) {
                Json a = Json::array();
                // Braces holding pairs that begin with a string make a JSON object, so each item
                // becomes {"line": ..., "text": ...}. An empty list is written as [] and its key
                // is still present.
                for (const auto& f : items) a.push_back(Json{{"line", f.line}, {"text", f.text}});
                return a;
            };
            j["deadEnds"] = list(report.deadEnds);
            j["unreachedSections"] = list(report.unreachedSections);
            j["unreachedLines"] = list(report.unreachedLines);
            j["neverOpenOptions"] = list(report.neverOpenOptions);
            j["readBeforeSet"] = list(report.readBeforeSet);
            j["longestRouteLines"] = report.longestLines;
            j["longestRouteLoops"] = report.longestHasLoop;
            all.push_back(std::move(j));
            continue;
        }
        std::cout << path << ": " << Plural(report.states, "state") << ", " << Plural(report.transitions, "move")
                  << (report.complete ? ", every route explored"
                                      : ", stopped at --max-states: the routes below are only those explored")
                  << '\n';
        if (report.endings.empty()) std::cout << path << ": warning: no route reaches an end ('#X, 1')\n";
        for (const auto& e : report.endings) {
            // A count at UINT64_MAX is taken as having hit the ceiling, so it is worded as "more
            // than" and not given as exact.
            std::cout << Place(path, e.line) << ": note: ending reached by "
                      << (e.routes == UINT64_MAX ? std::string("more than 18446744073709551615")
                                                 : std::to_string(e.routes))
                      << (e.routes == 1 ? " route" : " routes") << (e.loops ? " (and more round a loop)" : "");
            if (!e.paidOptionLines.empty()) {
                std::cout << "; coins " << e.leastCoins << " to " << e.mostCoins << "; paid options on lines ";
                for (size_t i = 0; i < e.paidOptionLines.size(); ++i)
                    std::cout << (i ? ", " : "") << e.paidOptionLines[i];
            } else {
                std::cout << "; no paid option on the way";
            }
            std::cout << '\n';
        }
        for (const auto* f : findings) std::cout << Place(path, f->line) << ": warning: " << f->text << '\n';
        std::cout << path << ": longest route " << Plural(size_t(report.longestLines), "line")
                  << (report.longestHasLoop ? " without going round a loop" : "") << '\n';
        // Route findings are all warnings, hence the 0. A script without any ending adds one for
        // the warning printed above: 3 findings and no ending give "0 errors, 4 warnings".
        std::cout << path << ": " << CountText(0, findings.size() + (report.endings.empty() ? 1 : 0)) << '\n';
        anyFinding = anyFinding || report.endings.empty();
    }
    // One script gives a single object, several give an array in the order of the command line. A
    // reader of the output has to handle both shapes.
    if (json_ && !dot_) Print(all.size() == 1 ? all[0] : all);
    return anyFinding ? kExitFindings : 0;
}

// [SECTION] saves

int WriterCommands::RunSaves() {
    auto before = ReadWholeFile(oldFile_);
    auto after = ReadWholeFile(newFile_);
    // Both files are read before the test. If neither can be read, the message names the old one.
    if (!before || !after) {
        std::cerr << "lumen-story: cannot read " << (before ? newFile_ : oldFile_) << '\n';
        return kExitBadInput;
    }
    SaveCompatReport report = CompareSaves(*before, *after);
    if (json_) {
        Json out = Json::object();
        out["framesCompared"] = report.framesCompared;
        Json moves = Json::array();
        for (const auto& m : report.moves) {
            Json j = Json::object();
            j["frame"] = m.frame;
            j["oldLine"] = m.oldLine;
            j["oldText"] = m.oldText;
            j["resumeLine"] = m.resumeLine;
            j["resumeText"] = m.resumeText;
            // Passed on as it is; the text output below takes a value above 0 as the line's new
            // place and 0 as a line that is gone.
            j["sameLineNow"] = m.meantLine;
            moves.push_back(std::move(j));
        }
        out["moves"] = std::move(moves);
        Print(out);
    } else {
        for (const auto& m : report.moves) {
            std::cout << Place(oldFile_, m.oldLine) << ": warning: a save on this line (" << m.oldText
                      << ") resumes at " << Place(newFile_, m.resumeLine) << " (" << m.resumeText << ")";
            if (m.meantLine > 0)
                std::cout << "; the same line is now " << Place(newFile_, m.meantLine);
            else
                std::cout << "; the line is gone from the new version";
            std::cout << '\n';
        }
        std::cout << newFile_ << ": " << Plural(report.framesCompared, "saved line") << " compared, "
                  << Plural(report.moves.size(), "save") << " would resume elsewhere\n";
    }
    // A single save that resumes elsewhere is enough for exit code 1, in text and JSON alike.
    return report.moves.empty() ? 0 : kExitFindings;
}

}  // namespace lumen
