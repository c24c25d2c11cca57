// Any path after "/assets/": what it resolves to is a regular file inside the content folder
// (after links are followed), never in the server's private "server" folder in any case of
// its name, never outside.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "backend/http_frontend.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return text;
}

// content/ with public files, the private server/ folder, and links that lead inside, into the
// private folder and out of the content folder; outside/ beside it.
const fs::path& ContentFolder() {
    static const fs::path content = [] {
        const fs::path root = lumen::fuzz::ScratchFolder();
        const fs::path dir = root / "content";
        for (const char* file : {"release/lumenhall/menu.json", "release/lumenhall/Story/Background/Forest.png",
                                 "server/prices.json", "server/promocodes.json", "Servers/readme.txt"}) {
            fs::create_directories((dir / file).parent_path());
            std::ofstream(dir / file) << "x";
        }
        fs::create_directories(root / "outside");
        std::ofstream(root / "outside" / "secret.txt") << "secret";
        fs::create_directory_symlink("../outside", dir / "out");
        fs::create_symlink("../../outside/secret.txt", dir / "release" / "secret.txt");
        fs::create_directory_symlink("release", dir / "public");
        fs::create_directory_symlink("../server", dir / "release" / "private");
        fs::create_symlink("../server/prices.json", dir / "release" / "prices.json");
        return dir;
    }();
    return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace lumen;
    const fs::path& content = ContentFolder();
    auto resolved = backend::HttpFrontend::ResolveAsset(content, fuzz::Text(data, size));
    if (!resolved) return 0;
    std::error_code ec;
    const fs::path target = fs::canonical(*resolved, ec);
    fuzz::Expect(!ec && fs::is_regular_file(target), "resolved to something that is not a file");
    const fs::path inside = target.lexically_relative(fs::canonical(content));
    fuzz::Expect(!inside.empty() && *inside.begin() != "..", "resolved outside the content folder: " + target.string());
    fuzz::Expect(Lower(inside.begin()->string()) != "server", "resolved into the private folder: " + target.string());
    return 0;
}
