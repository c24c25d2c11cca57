// lumen-loc STORY_TEXT_FOLDER...: for every story text folder, builds or updates the sheet of
// each "*.ink" episode and the story's "wardrobe.tsv", keeping the translations already there.
// Script errors are shown as FILE:LINE: error: TEXT, as lumen-story check shows them.
// Exit codes: 0 done, 1 a script has errors (its sheet is still written), 2 a folder is unusable.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/debug_log.h"
#include "startup/localization_creator.h"
#include "story/story_checker.h"

namespace {

constexpr int kExitErrors = 1;
constexpr int kExitBadInput = 2;

// The errors of every script of the folder, with their real lines; the number of errors.
size_t ReportScriptErrors(const std::filesystem::path& folder, bool warningsToo) {
    namespace fs = std::filesystem;
    std::vector<fs::path> scripts;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".ink" && it->is_regular_file(error)) scripts.push_back(it->path());
    }
    std::sort(scripts.begin(), scripts.end());
    size_t errors = 0;
    for (const fs::path& script : scripts) {
        std::ifstream in(script, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        for (const auto& d : lumen::StoryChecker::Check(text)) {
            const bool isError = d.severity == lumen::DiagnosticSeverity::Error;
            if (isError) ++errors;
            if (isError || warningsToo)
                std::fprintf(stderr, "%s\n", lumen::StoryChecker::Format(script.string(), d).c_str());
        }
    }
    return errors;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Builds or updates the translation sheets of stories.\n"
        "For each story text folder, every \"*.ink\" script gets a sheet of the same name ending\n"
        "in \".tsv\" with one row per text the player can see, and \"wardrobe.tsv\" lists the\n"
        "clothes the scripts unlock. Existing rows keep their translations; new texts are added\n"
        "as rows with five empty cells (en, de, es, tr, pt).\n"
        "Errors in the scripts are shown as FILE:LINE: error: TEXT.\n"
        "Exit codes: 0 done, 1 a script has errors (the sheets are still written), 2 a folder that\n"
        "cannot be used or bad arguments.",
        "lumen-loc"};
    std::vector<std::string> folders;
    bool verbose = false;
    app.add_option("STORY_TEXT_FOLDER", folders, "a story's text folder (holding the *.ink scripts)")->required();
    app.add_flag("-v,--verbose", verbose, "also show the scripts' warnings");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitBadInput;
    }

    // The scripts' problems are reported with their lines below; the engine's own log would
    // repeat them with approximate numbers.
    lumen::DebugLog::SetStderrEnabled(false);

    int status = 0;
    for (const std::string& folder : folders) {
        std::error_code error;
        if (!std::filesystem::is_directory(folder, error)) {
            std::fprintf(stderr, "lumen-loc: %s: not a folder\n", folder.c_str());
            status = kExitBadInput;
            continue;
        }
        if (ReportScriptErrors(folder, verbose) > 0 && status == 0) status = kExitErrors;
        auto updates = lumen::LocalizationCreator::LocalizeStory(folder);
        if (!updates) {
            std::fprintf(stderr, "lumen-loc: %s\n", updates.error().c_str());
            status = kExitBadInput;
            continue;
        }
        for (const lumen::SheetUpdate& update : *updates) {
            std::printf("%s: %zu rows kept, %zu rows added\n", update.path.string().c_str(), update.rowsKept,
                        update.rowsAdded);
        }
    }
    return status;
}
