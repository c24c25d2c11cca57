// Files on the device, under the persistent data folder ($XDG_DATA_HOME/lumen,
// ~/.local/share/lumen, or the folder the program sets with --data-dir).
//
// Paths are UTF-8 texts: relative ones are taken under the data folder (and may not climb out
// of it), absolute ones are used as they are. Whole-file writes are atomic: the data goes to a
// temporary file in the same folder, is flushed to disk and renamed over the old file, so a
// crash leaves either the old or the new content, never a part. Safe from any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lumen {

/// Who may read a file written by Files.
enum class FileAccess {
    Default,    // as the user's umask allows
    OwnerOnly,  // 0600: secrets
};

struct FolderEntry {
    std::string name;
    bool isFolder = false;
    uint64_t size = 0;  // bytes, for files
};

class Files {
public:
    /// $XDG_DATA_HOME/lumen when that is an absolute path, else $HOME/.local/share/lumen, else
    /// lumen-data in the working folder.
    static std::filesystem::path DefaultDataFolder();
    /// The folder relative paths are taken under; DefaultDataFolder() until set.
    static std::filesystem::path DataFolder();
    static void SetDataFolder(std::filesystem::path folder);

    /// The full path a text names; fails when a relative path climbs out of the data folder.
    static Result<std::filesystem::path> Resolve(std::string_view path);

    static Result<std::string> ReadText(std::string_view path);
    static Result<std::vector<uint8_t>> ReadBytes(std::string_view path);

    /// Replaces the whole file atomically, making its folders first.
    static Status WriteAtomic(std::string_view path, std::string_view data, FileAccess access = FileAccess::Default);
    static Status WriteAtomic(std::string_view path, std::span<const uint8_t> data,
                              FileAccess access = FileAccess::Default);
    /// Adds to the end of the file, making it (and its folders) when missing.
    static Status Append(std::string_view path, std::string_view data);

    /// Renames a damaged file to "{name}.damaged-<UTC time>" beside it (never over an earlier
    /// one: "-1", "-2", ... are added then) and returns the new file name.
    static Result<std::string> SetAside(std::string_view path);

    static bool Exists(std::string_view path);
    static bool IsFolder(std::string_view path);
    /// A missing file is not an error.
    static Status DeleteFile(std::string_view path);
    /// Deletes the folder with everything in it; a missing folder is not an error. The data
    /// folder itself is never deleted this way.
    static Status DeleteFolder(std::string_view path);
    static Status MakeFolders(std::string_view path);
    /// Entries of a folder sorted by name.
    static Result<std::vector<FolderEntry>> List(std::string_view path);
    static Result<uint64_t> Size(std::string_view path);
    /// Bytes of all files in the folder and below; 0 when it does not exist.
    static Result<uint64_t> FolderSize(std::string_view path);
};

}  // namespace lumen
