// The output folder of the generator: clears what an earlier run left (and only that), writes
// files below it with their folders, and keeps the list of what it wrote. Safe to call from
// several threads at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "demo-content/picture_spec.h"

namespace lumen::demo {

class ContentWriter {
public:
    /// The file that marks a folder as made by this generator; it lists the files written.
    static constexpr const char* kMarker = ".lumen-demo-content";

    explicit ContentWriter(std::filesystem::path root);

    /// Makes the folder, or empties one that an earlier run made. A folder that holds anything
    /// else is left alone and the call fails, so a mistyped path never loses files.
    bool Prepare(std::string& error);

    /// Writes bytes at a path relative to the root (forward slashes).
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes);
    void Write(const std::string& relative, const std::string& text);
    /// Draws the picture and writes it in its sizes.
    void WritePicture(const PictureSpec& picture);
    /// Copies every file below `source` (README.md files excepted) to `destination` below the
    /// root; with `lowerCase` the copied paths are lower-cased, as the asset server names them.
    void CopyTree(const std::filesystem::path& source, const std::string& destination, bool lowerCase);

    /// Writes the marker with the list of files. Returns false when any write failed.
    bool Finish();

    const std::vector<std::string>& Errors() const { return errors_; }
    size_t FileCount() const { return files_.size(); }
    uint64_t TotalBytes() const;
    /// Bytes per folder of the given depth below the root (e.g. 4: "release/lumenhall/x/y").
    std::map<std::string, uint64_t> BytesByFolder(int depth) const;
    const std::filesystem::path& Root() const { return root_; }

private:
    void Fail(std::string message);

    std::filesystem::path root_;
    mutable std::mutex mutex_;
    std::map<std::string, uint64_t> files_;
    std::vector<std::string> errors_;
};

}  // namespace lumen::demo
