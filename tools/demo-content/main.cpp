// lumen-demo-content: writes the content folder of the demo story "Nightchime" in the layout
// that lumen-backend serves under /assets and the game loads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "demo-content/content_writer.h"
#include "demo-content/demo_content_generator.h"

#ifndef LUMEN_DEMO_SOURCE_DIR
// The fallback paths are relative, so they resolve against the directory the tool is started from.
#define LUMEN_DEMO_SOURCE_DIR "tools/demo-content/story"
#endif
#ifndef LUMEN_DEMO_RESOURCE_DIR
#define LUMEN_DEMO_RESOURCE_DIR "resources"
#endif

int main(int argc, char** argv) {
    using namespace lumen::demo;
    CLI::App app{
        "lumen-demo-content: writes the content folder of the demo story \"Nightchime\" (two episodes, S1E1 and\n"
        "S1E2) for lumen-backend and the game. The scripts, sheets and data files are copied from the source\n"
        "folder; pictures (both sizes, _d1024 and _d512), music, sounds and the video are made here.\n\n"
        "Layout of OUT:\n"
        "  release/lumenhall/                global files: menu.json, version.json, menu_loc_sheet.tsv,\n"
        "                                    profile/ (catalogue, sheet, pictures), promo/\n"
        "  release/lumenhall/nightchime/     the story: heroes.json, text/, background/, characters/,\n"
        "                                    items/, music/, sound/, video/, sprites/ (stat icons)\n"
        "  server/                           prices.json and promocodes.json for lumen-backend\n"
        "  Configs/Cutscenes/                the cut-scene moves (a copy of the program's resources/Configs)\n\n"
        "Serve it with:  lumen-backend serve --content OUT --client-word WORD\n"};
    GeneratorOptions options;
    // These defaults are set before the options are registered, because capture_default_str()
    // copies the value held at that moment into the help text.
    options.source = LUMEN_DEMO_SOURCE_DIR;
    options.resources = LUMEN_DEMO_RESOURCE_DIR;
    std::string out;
    bool quiet = false;
    // hardware_concurrency() may return 0 when the count is unknown; the lower bound of 1 still
    // leaves one thread to do the work.
    unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
    // The cap of 8 applies to the default only: 4 hardware threads give 4, 16 give 8, while
    // --threads accepts anything from 1 to 64.
    options.threads = int(std::min(8u, hardware));
    app.add_option("--out,-o", out,
                   "Folder to write. It is made when missing; a folder written by an earlier run is emptied first; "
                   "any other non-empty folder is refused.")
        ->required();
    app.add_option("--source", options.source, "Folder of the text sources.")->capture_default_str();
    app.add_option("--resources", options.resources, "The program's resource folder (its Configs/ are copied).")
        ->capture_default_str();
    app.add_option("--threads,-j", options.threads, "Threads that draw and encode.")
        ->capture_default_str()
        ->check(CLI::Range(1, 64));
    app.add_flag("--quiet,-q", quiet, "Print nothing on success.");
    // The macro returns from main on a parse error and on --help, so nothing below it, including
    // the preparation of the output folder, runs in those cases.
    CLI11_PARSE(app, argc, argv);

    options.output = out;
    auto started = std::chrono::steady_clock::now();
    ContentWriter writer(options.output);
    std::string error;
    // Prepare has to succeed before the generator is handed the writer. Its failure exits with 2
    // and a failed generation with 1, so a calling script can tell a refused folder from a broken
    // run.
    if (!writer.Prepare(error)) {
        std::cerr << "lumen-demo-content: " << error << "\n";
        return 2;
    }
    if (!DemoContentGenerator::Run(options, writer, error)) {
        std::cerr << "lumen-demo-content: failed:\n" << error;
        return 1;
    }
    if (!quiet) {
        // The clock was started before Prepare, so the time covers readying the folder as well as
        // generating. Sizes are decimal: 1 MB is 1,000,000 bytes.
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("lumen-demo-content: wrote %zu files, %.1f MB, to %s in %.2f s\n", writer.FileCount(),
                    double(writer.TotalBytes()) / 1e6, out.c_str(), seconds);
        for (const auto& [folder, bytes] : writer.BytesByFolder(4)) {
            std::printf("  %10.1f kB  %s\n", double(bytes) / 1e3, folder.c_str());
        }
    }
    return 0;
}
