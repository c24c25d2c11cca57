// lumen-story: looks inside episode scripts the way the game reads them.
//   tokens FILE            the token list as JSON
//   graph FILE [--seed N]  the frame graph after all passes as JSON
//   eval EXPR [NAME=VALUE ...]  one branch condition against the given variables, as JSON
//   check FILE...          diagnostics for writers: FILE:LINE: error|warning: TEXT
//   dot FILE               the frame graph as Graphviz DOT
//   play FILE [--heroes F] [--content DIR] [--choose 1,2]  the episode played, one JSON line per frame
//   assets FILE... --content DIR  every file the episodes ask for, checked against a content folder
//   routes FILE...         every way through an episode: endings, dead ends, what no route reaches
//   saves OLD NEW          where saves of the old script resume in the edited one
//   lsp                    the language server for editors, on standard input and output
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <CLI/CLI.hpp>

#ifdef __GLIBC__
#include <malloc.h>
#endif
#if defined(__unix__)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "asset_check.h"
#include "built_episode.h"
#include "lsp_command.h"
#include "platform/debug_log.h"
#include "platform/json_record.h"
#include "platform/random.h"
#include "play_command.h"
#include "story/branch_conditions.h"
#include "story/frame_former_service.h"
#include "story/story_checker.h"
#include "story/story_dot.h"
#include "story/story_json.h"
#include "story/text_utils.h"
#include "story/tokenization_service.h"
#include "writer_commands.h"

namespace {

using namespace lumen;

constexpr int kExitBadInput = 2;

// A file's bytes for reading only: mapped where the system can (a large episode is then never
// copied), read into memory otherwise.
class FileBytes {
public:
    static std::optional<FileBytes> Open(const std::string& path) {
        FileBytes bytes;
#if defined(__unix__)
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
                void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
                if (p != MAP_FAILED) {
                    bytes.mapped_ = p;
                    bytes.size_ = size_t(st.st_size);
                    ::close(fd);
                    return bytes;
                }
            }
            ::close(fd);
        }
#endif
        auto text = ReadWholeFile(path);
        if (!text) return std::nullopt;
        bytes.copy_ = std::move(*text);
        return bytes;
    }
    FileBytes() = default;
    FileBytes(FileBytes&& other) noexcept { *this = std::move(other); }
    FileBytes& operator=(FileBytes&& other) noexcept {
        std::swap(mapped_, other.mapped_);
        std::swap(size_, other.size_);
        std::swap(copy_, other.copy_);
        return *this;
    }
    ~FileBytes() {
#if defined(__unix__)
        if (mapped_) ::munmap(mapped_, size_);
#endif
    }
    /// The text, without a byte order mark at its start.
    std::string_view Text() const {
        std::string_view text =
            mapped_ ? std::string_view(static_cast<const char*>(mapped_), size_) : std::string_view(copy_);
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        return text;
    }

private:
    void* mapped_ = nullptr;
    size_t size_ = 0;
    std::string copy_;
};

std::optional<std::vector<std::string>> ReadLines(const std::string& path) {
    auto text = ReadWholeFile(path);
    if (!text) return std::nullopt;
    // Split at every line feed; a carriage return stays in its line.
    return SplitText(*text, '\n');
}

void PrintJson(const Json& j) { std::cout << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n'; }

int CannotRead(const std::string& path) {
    std::cerr << "lumen-story: cannot read " << path << '\n';
    return kExitBadInput;
}

int RunTokens(const std::string& path) {
    auto lines = ReadLines(path);
    if (!lines) return CannotRead(path);
    LogCapture capture;
    TokenizationService ts;
    ts.strings = std::move(*lines);
    ts.Tokenization();
    Json out = Json::object();
    out["strings"] = ts.strings;
    Json tokens = Json::array();
    for (const auto& t : ts.tokenList) tokens.push_back(TokenEntryToJson(t));
    out["tokens"] = std::move(tokens);
    out["log"] = LogLinesToJson(capture.Lines());
    PrintJson(out);
    return 0;
}

void BuildEpisode(std::vector<std::string> lines) {
    FrameFormerService::CleanAllData();
    TokenizationService ts;
    ts.strings = std::move(lines);
    ts.Tokenization();
    FrameFormerService ff;
    ff.ConstructFrames();
    ff.RunPasses();
}

// `text` with every line after the first indented by `spaces` (for nesting a dumped value).
std::string Indented(const std::string& text, int spaces) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    const std::string pad(size_t(spaces), ' ');
    for (char c : text) {
        out += c;
        if (c == '\n') out += pad;
    }
    return out;
}

int RunGraph(const std::string& path, std::optional<uint64_t> seed) {
    auto lines = ReadLines(path);
    if (!lines) return CannotRead(path);
    if (seed) Random::Seed(*seed);
    LogCapture capture;
    BuildEpisode(std::move(*lines));
    // Written frame by frame: the JSON of a large episode never has to exist whole.
    const auto dump = [](const Json& j) { return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace); };
    const FrameList& frames = FrameFormerService::frames;
    std::string out = "{\n  \"frames\": [";
    for (size_t i = 0; i < frames.size(); ++i) {
        out += i ? ",\n    " : "\n    ";
        out += Indented(dump(StoryFrameToJson(*frames[i])), 4);
        if (out.size() > (size_t(1) << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    out += frames.empty() ? "]" : "\n  ]";
    out += ",\n  \"log\": " + Indented(dump(LogLinesToJson(capture.Lines())), 2) + "\n}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int RunDot(const std::string& path, std::optional<uint64_t> seed) {
    auto lines = ReadLines(path);
    if (!lines) return CannotRead(path);
    if (seed) Random::Seed(*seed);
    BuildEpisode(std::move(*lines));
    std::cout << FramesToDot(FrameFormerService::frames);
    return 0;
}

int RunEval(const std::string& expr, const std::vector<std::string>& assignments) {
    GameVariableList variables;
    for (const auto& a : assignments) {
        size_t eq = a.find('=');
        std::optional<int32_t> value = eq == std::string::npos ? std::nullopt : ParseInt32(a.substr(eq + 1));
        if (!value) {
            std::cerr << "lumen-story: expected NAME=VALUE with an integer value, got '" << a << "'\n";
            return kExitBadInput;
        }
        variables.push_back(std::make_shared<GameVariable>(a.substr(0, eq), *value));
    }
    LogCapture capture;
    bool result = BranchConditions(expr).PerformCheck(variables);
    Json out = Json::object();
    out["result"] = result;
    out["log"] = LogLinesToJson(capture.Lines());
    PrintJson(out);
    return 0;
}

struct CheckContent {
    std::string heroes;   // heroes.json: unknown speakers
    std::string content;  // a content folder: backgrounds, faces and other files the lines name
};

int RunCheck(const std::vector<std::string>& paths, unsigned jobs, const CheckContent& with) {
    bool anyError = false;
    bool anyMissing = false;
    std::optional<std::string> heroes;
    if (!with.heroes.empty()) {
        heroes = ReadWholeFile(with.heroes);
        if (!heroes) return CannotRead(with.heroes);
    }
    for (const auto& path : paths) {
        auto bytes = FileBytes::Open(path);
        if (!bytes) {
            CannotRead(path);
            anyMissing = true;
            continue;
        }
        std::vector<StoryDiagnostic> diagnostics = StoryChecker::Check(bytes->Text(), jobs);
        if (heroes) {
            for (const auto& f : FindUnknownSpeakers(std::string(bytes->Text()), *heroes))
                diagnostics.push_back({f.line, DiagnosticSeverity::Error, f.text});
        }
        if (!with.content.empty()) {
            AssetCheckOptions options;
            options.scripts = {path};
            options.content = with.content;
            options.heroes = with.heroes;
            options.missingOnly = true;
            AssetCheckResult assets = CheckAssets(options);
            if (!assets.usable) {
                std::cerr << "lumen-story: " << assets.problem << '\n';
                return kExitBadInput;
            }
            for (const auto& f : assets.findings) {
                // Findings on heroes.json's own looks belong to `assets`; here only what lines name.
                if (f.line > 0) diagnostics.push_back({f.line, DiagnosticSeverity::Error, f.text});
            }
        }
        std::stable_sort(diagnostics.begin(), diagnostics.end(), [](const auto& a, const auto& b) {
            return std::tie(a.line, a.severity) < std::tie(b.line, b.severity);
        });
        size_t errors = 0, warnings = 0;
        for (const auto& d : diagnostics) {
            std::cout << StoryChecker::Format(path, d) << '\n';
            (d.severity == DiagnosticSeverity::Error ? errors : warnings)++;
        }
        if (errors) anyError = true;
        std::cout << path << ": " << CountText(errors, warnings) << '\n';
    }
    std::cout.flush();
    if (anyMissing) return kExitBadInput;
    return anyError ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // A short run: memory freed by one pass is kept for the next instead of going back to the
    // system and being faulted in again.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_TOP_PAD, 16 << 20);
#endif
    // Only our own output: JSON or diagnostics on stdout, never the raw debug log.
    lumen::DebugLog::SetStderrEnabled(false);

    CLI::App app{
        "lumen-story: reads episode scripts the way the game does.\n"
        "Exit codes: 0 done or clean, 1 findings (check: errors; play: the episode did not reach its end), 2 "
        "missing file or bad arguments."};
    app.require_subcommand(1);

    std::string file;
    std::vector<std::string> files;
    std::string expr;
    std::vector<std::string> assignments;
    std::optional<uint64_t> seed;

    auto* tokens = app.add_subcommand("tokens", "Print the pre-processed lines, the tokens and the log as JSON.");
    tokens->add_option("FILE", file, "episode script (.ink)")->required();

    auto* graph =
        app.add_subcommand("graph", "Print the frame graph after all building passes, with every log line, as JSON.");
    graph->add_option("FILE", file, "episode script (.ink)")->required();
    graph->add_option("--seed", seed, "seed for the RAND tags, so the output repeats");

    auto* eval =
        app.add_subcommand("eval",
                           "Evaluate EXPR as a branch condition against variables NAME=VALUE (in the order given); "
                           "prints {\"result\", \"log\"}.");
    eval->add_option("EXPR", expr, "condition, e.g. 'trust>2&&met_alex'")->required();
    eval->add_option("VARS", assignments, "variables as NAME=VALUE");

    auto* check =
        app.add_subcommand("check",
                           "Report errors and warnings as FILE:LINE: error|warning: TEXT with real line numbers. "
                           "Exit 1 when there is any error.");
    check->add_option("FILE", files, "episode scripts")->required();
    unsigned jobs = 1;
    CheckContent checkWith;
    check->add_option("--heroes", checkWith.heroes, "the story's heroes.json: report speakers it does not know");
    check->add_option("--content", checkWith.content,
                      "the story folder (or content folder): report backgrounds, emotions and other files the lines "
                      "name that are not there");
    check->add_option(
        "-j,--jobs", jobs,
        "threads that read a large file (default 1: the main one alone; 0: as the machine has cores, up to 2)");

    auto* dot = app.add_subcommand("dot", "Print the frame graph as Graphviz DOT (render with: dot -Tsvg).");
    dot->add_option("FILE", file, "episode script (.ink)")->required();
    dot->add_option("--seed", seed, "seed for the RAND tags");

    lumen::PlayCommand play(app);
    lumen::WriterCommands writer(app);
    lumen::LspCommand lsp(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitBadInput;
    }

    int code = kExitBadInput;
    if (*tokens)
        code = RunTokens(file);
    else if (*graph)
        code = RunGraph(file, seed);
    else if (*eval)
        code = RunEval(expr, assignments);
    else if (*check)
        code = RunCheck(files, jobs, checkWith);
    else if (*dot)
        code = RunDot(file, seed);
    else if (play.Chosen())
        code = play.Run();
    else if (lsp.Chosen())
        code = lsp.Run();
    else if (int written = writer.Run(); written >= 0)
        code = written;
    // A large episode's graph is many small objects: the process ends without taking it apart.
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}
