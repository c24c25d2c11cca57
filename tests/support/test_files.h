// Files for tests: a temporary folder removed with everything in it, and whole-file reads and
// writes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumen::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it when the
/// object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    /// Writes a file below the folder, making its folders.
    void Write(const std::filesystem::path& relative, const std::string& content) const;

private:
    std::filesystem::path path_;
};

/// The whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
/// The whole file; none when it cannot be opened.
std::optional<std::string> ReadFileIfAny(const std::filesystem::path& path);
std::vector<uint8_t> ReadBytes(const std::filesystem::path& path);
/// Replaces the file, making its folders.
void WriteFile(const std::filesystem::path& path, const std::string& content);

}  // namespace lumen::testing
