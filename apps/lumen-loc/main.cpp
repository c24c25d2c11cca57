// lumen-loc STORY_TEXT_FOLDER...: for every story text folder, builds or updates the sheet of
// each "*.ink" episode and the story's "wardrobe.tsv", keeping the translations already there.
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "platform/debug_log.h"
#include "startup/localization_creator.h"

int main(int argc, char** argv) {
    CLI::App app{
        "Builds or updates the translation sheets of stories.\n"
        "For each story text folder, every \"*.ink\" script gets a sheet of the same name ending\n"
        "in \".tsv\" with one row per text the player can see, and \"wardrobe.tsv\" lists the\n"
        "clothes the scripts unlock. Existing rows keep their translations; new texts are added\n"
        "as rows with five empty cells (en, de, es, tr, pt).",
        "lumen-loc"};
    std::vector<std::string> folders;
    bool verbose = false;
    app.add_option("STORY_TEXT_FOLDER", folders, "a story's text folder (holding the *.ink scripts)")
        ->required()
        ->check(CLI::ExistingDirectory);
    app.add_flag("-v,--verbose", verbose, "also show the story engine's warnings and notes");
    CLI11_PARSE(app, argc, argv);

    lumen::DebugLog::SetStderrLevel(verbose ? lumen::LogLevel::Info : lumen::LogLevel::Error);

    int status = 0;
    for (const std::string& folder : folders) {
        auto updates = lumen::LocalizationCreator::LocalizeStory(folder);
        if (!updates) {
            std::fprintf(stderr, "%s\n", updates.error().c_str());
            status = 1;
            continue;
        }
        for (const lumen::SheetUpdate& update : *updates) {
            std::printf("%s: %zu rows kept, %zu rows added\n", update.path.string().c_str(), update.rowsKept,
                        update.rowsAdded);
        }
    }
    return status;
}
