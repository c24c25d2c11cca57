// Any text as a downloaded "version.json" (optionally "local\n---\nremote"): the record reads
// and writes back unchanged, and clearing the changed folders of a cache deletes nothing but
// the seven kinds of folder inside it: never the cache itself, a story folder, or anything
// outside.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "content/version_data.h"
#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using namespace lumen;

// Files of the scratch tree: "outside" is a sibling of the cache, the rest is inside it.
const std::vector<std::string> kTree = {
    "outside/keep.txt",
    "outside/background/keep.txt",
    "cache/keep.txt",
    "cache/background/keep.txt",
    "cache/nightchime/keep.txt",
    "cache/nightchime/background/a.png",
    "cache/nightchime/text/s1e1.ink",
    "cache/nightchime/notes/keep.txt",
    "cache/story/sub/characters/x.png",
    "cache/story/sub/keep.txt",
};

const fs::path kFolders[] = {"background", "characters", "items", "music", "sound", "text", "video"};

bool IsVersionedFolder(const fs::path& name) {
    for (const fs::path& folder : kFolders) {
        if (name == folder) return true;
    }
    return false;
}

void MakeTree(const fs::path& root) {
    std::error_code ec;
    fs::remove_all(root, ec);
    for (const std::string& file : kTree) {
        fs::create_directories((root / file).parent_path());
        std::ofstream(root / file) << "x";
    }
}

// A file may go only when it lies in one of the seven folders below a story folder of the cache.
bool MayBeDeleted(const std::string& file) {
    fs::path path(file);
    auto part = path.begin();
    if (part == path.end() || *part != "cache") return false;
    std::vector<fs::path> parts(++part, path.end());
    for (size_t i = 1; i + 1 < parts.size(); ++i) {
        if (IsVersionedFolder(parts[i])) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    const std::string_view input = fuzz::Text(data, size);
    const size_t cut = input.find("\n---\n");
    const std::string_view remoteText = cut == std::string_view::npos ? input : input.substr(cut + 5);
    auto remote = fuzz::CheckRecordRoundTrip<VersionData>(remoteText, "version.json");
    std::optional<VersionData> local;
    if (cut != std::string_view::npos) {
        local = fuzz::CheckRecordRoundTrip<VersionData>(input.substr(0, cut), "version.json");
    } else if (remote) {
        // Every number one higher: every folder of every story counts as changed.
        local = remote;
        for (StoryVersionData& story : local->StoryVersionData) {
            for (int32_t* n : {&story.background, &story.characters, &story.items, &story.music, &story.sound,
                               &story.text, &story.video}) {
                *n = *n == INT32_MAX ? 0 : *n + 1;
            }
        }
    }
    if (!local || !remote) return 0;

    const fs::path root = fuzz::ScratchFolder() / "tree";
    MakeTree(root);
    VersionData::ClearDataWithWrongLocalVersion(local, remote, root / "cache");
    for (const std::string& file : kTree) {
        if (!fs::exists(root / file) && !MayBeDeleted(file)) fuzz::Fail("clearing the cache deleted " + file);
    }
    return 0;
}
