/*
 * Carries out each file operation in two stages: a text path is turned into a full path, then
 * POSIX calls or std::filesystem act on it. Failures come back as a Failure whose message names
 * the action and the path as the caller wrote it. Both whole-file writes share one routine built
 * on a temporary file and a rename, while byte reads go through the text read. The one piece of
 * state that calls share is the data folder, kept behind a mutex. It is looked up anew for each
 * relative path, so setting it affects later calls only.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace lumen {
namespace fs = std::filesystem;
namespace {

// `set` tells whether `folder` holds a value yet. Both are read and written only with `mutex`
// held.
struct DataFolderState {
    std::mutex mutex;
    bool set = false;
    fs::path folder;
};

// A function-local static is built on first use, and its initialisation is thread-safe, so this
// also works when called during the start-up of other statics.
DataFolderState& State() {
    static DataFolderState state;
    return state;
}

// `err` is an errno value the caller has already saved, since a close or unlink on the way here
// could have changed errno.
Failure Fail(const char* action, std::string_view path, int err) {
    return Failure{"files: cannot " + std::string(action) + " " + std::string(path) + ": " + std::strerror(err)};
}

Failure Fail(const char* action, std::string_view path, const std::error_code& ec) {
    return Failure{"files: cannot " + std::string(action) + " " + std::string(path) + ": " + ec.message()};
}

// One write may accept fewer bytes than asked: of 10 bytes, 4 may go out, and the loop then offers
// the remaining 6. On false, errno still holds the reason, so callers must read it before any
// other system call.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Makes the rename itself durable.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened is passed over without an error, because the rename has
    // already taken place by then.
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// For "save.json" in process 812 the first name is ".save.json.tmp-812-0". The process id keeps
// two programs apart, the counter two threads or calls of one program.
std::string TempName(const fs::path& target) {
    static std::atomic<uint64_t> counter{0};
    return "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

// The order matters: the data is written and flushed before the rename, so the target's name never
// points at content that is still on its way to disk. Every failure before the rename removes the
// temporary file and leaves the old target untouched.
Status WriteWhole(std::string_view path, const char* data, size_t size, FileAccess access) {
    auto full = Files::Resolve(path);
    if (!full) return Failure{full.error()};
    const fs::path target = *full;
    fs::path folder = target.parent_path();
    std::error_code ec;
    if (!folder.empty()) {
        fs::create_directories(folder, ec);
        if (ec) return Fail("write", path, ec);
    }
    // The temporary sits in the target's own folder because rename cannot cross file systems.
    const fs::path temp = folder / TempName(target);
    // The mode is applied when the temporary is created, so an OwnerOnly file is never readable by
    // others, not even while it is being filled. The rename brings this new file's mode along;
    // that of the replaced file is not kept.
    const mode_t mode = access == FileAccess::OwnerOnly ? 0600 : 0666;
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return Fail("write", path, errno);
    if (!WriteAll(fd, data, size) || ::fsync(fd) != 0) {
        // Saved first, as close and unlink may overwrite errno.
        int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return Fail("write", path, err);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail("write", path, err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return Fail("write", path, err);
    }
    SyncFolder(folder.empty() ? fs::path(".") : folder);
    return Ok{};
}

}  // namespace

fs::path Files::DefaultDataFolder() {
    // An unset, empty or relative value is ignored and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / "lumen";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return fs::path(home) / ".local" / "share" / "lumen";
    }
    std::error_code ec;
    return fs::current_path(ec) / "lumen-data";
}

// The default is worked out on the first call and then kept, so later changes to the environment
// have no effect. The result is a copy, which stays valid after the lock is released.
fs::path Files::DataFolder() {
    DataFolderState& s = State();
    std::lock_guard lock(s.mutex);
    if (!s.set) {
        s.folder = DefaultDataFolder();
        s.set = true;
    }
    return s.folder;
}

void Files::SetDataFolder(fs::path folder) {
    std::error_code ec;
    // Made absolute now, so a later change of working folder does not move the data folder. If
    // that fails, the folder is kept as given.
    fs::path absolute = fs::absolute(folder, ec);
    DataFolderState& s = State();
    std::lock_guard lock(s.mutex);
    s.folder = (ec ? folder : absolute).lexically_normal();
    s.set = true;
}

Result<fs::path> Files::Resolve(std::string_view path) {
    fs::path p{std::string(path)};
    if (p.is_absolute()) return p.lexically_normal();
    // Normalising first makes a look at the front element enough: "a/../b" becomes "b" and passes,
    // while "a/../../b" becomes "../b" and is refused.
    fs::path inside = p.lexically_normal();
    if (!inside.empty() && *inside.begin() == "..") {
        return Failure{"files: path leaves the data folder: " + std::string(path)};
    }
    fs::path full = DataFolder();
    // An empty path, "." and "a/.." all stand for the data folder itself.
    if (!inside.empty() && inside != ".") full /= inside;
    return full;
}

Result<std::string> Files::ReadText(std::string_view path) {
    auto full = Resolve(path);
    if (!full) return Failure{full.error()};
    int fd = ::open(full->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail("read", path, errno);
    std::string out;
    struct stat st {};
    // Opening a folder read-only succeeds, so folders are turned away here, before the first read.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Fail("read", path, EISDIR);
    }
    // The size is only a hint that saves reallocations. The loop below reads until the end of the
    // file, so one that grows or reports size 0 is still read whole.
    if (st.st_size > 0) out.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            return Fail("read", path, err);
        }
        if (n == 0) break;
        out.append(buffer, size_t(n));
    }
    ::close(fd);
    return out;
}

Result<std::vector<uint8_t>> Files::ReadBytes(std::string_view path) {
    auto text = ReadText(path);
    if (!text) return Failure{text.error()};
    return std::vector<uint8_t>(text->begin(), text->end());
}

Status Files::WriteAtomic(std::string_view path, std::string_view data, FileAccess access) {
    return WriteWhole(path, data.data(), data.size(), access);
}

Status Files::WriteAtomic(std::string_view path, std::span<const uint8_t> data, FileAccess access) {
    return WriteWhole(path, reinterpret_cast<const char*>(data.data()), data.size(), access);
}

// Writes straight into the file, with no temporary and no flush, so a failure halfway leaves the
// part already written.
Status Files::Append(std::string_view path, std::string_view data) {
    auto full = Resolve(path);
    if (!full) return Failure{full.error()};
    std::error_code ec;
    if (full->has_parent_path()) {
        fs::create_directories(full->parent_path(), ec);
        if (ec) return Fail("append to", path, ec);
    }
    int fd = ::open(full->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return Fail("append to", path, errno);
    bool ok = WriteAll(fd, data.data(), data.size());
    int err = errno;
    // A close error counts only when the write went well; otherwise the earlier error is the one
    // reported.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok) return Fail("append to", path, err);
    return Ok{};
}

Result<std::string> Files::SetAside(std::string_view path) {
    auto full = Resolve(path);
    if (!full) return Failure{full.error()};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    const std::string base = full->string() + ".damaged-" + stamp;
    fs::path aside = base;
    std::error_code ec;
    // The stamp counts whole seconds, so two files set aside in the same second need a number.
    // symlink_status also sees a dangling link as a taken name, which the rename would otherwise
    // replace.
    for (int n = 1; fs::exists(fs::symlink_status(aside, ec)); ++n) aside = base + "-" + std::to_string(n);
    if (::rename(full->c_str(), aside.c_str()) != 0) return Fail("set aside", path, errno);
    SyncFolder(full->parent_path());
    return aside.filename().string();
}

// False also when the path does not resolve or its status cannot be read.
bool Files::Exists(std::string_view path) {
    auto full = Resolve(path);
    std::error_code ec;
    return full && fs::exists(*full, ec);
}

bool Files::IsFolder(std::string_view path) {
    auto full = Resolve(path);
    std::error_code ec;
    return full && fs::is_directory(*full, ec);
}

Status Files::DeleteFile(std::string_view path) {
    auto full = Resolve(path);
    if (!full) return Failure{full.error()};
    if (::unlink(full->c_str()) != 0 && errno != ENOENT) return Fail("delete", path, errno);
    return Ok{};
}

Status Files::DeleteFolder(std::string_view path) {
    auto full = Resolve(path);
    if (!full) return Failure{full.error()};
    // "." or an empty path resolves to the data folder, and remove_all would then empty it.
    if (full->lexically_normal() == DataFolder().lexically_normal()) {
        return Failure{"files: will not delete the data folder itself: " + std::string(path)};
    }
    std::error_code ec;
    fs::remove_all(*full, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return Fail("delete", path, ec);
    return Ok{};
}

Status Files::MakeFolders(std::string_view path) {
    auto full = Resolve(path);
    if (!full) return Failure{full.error()};
    std::error_code ec;
    fs::create_directories(*full, ec);
    if (ec) return Fail("make folder", path, ec);
    return Ok{};
}

Result<std::vector<FolderEntry>> Files::List(std::string_view path) {
    auto full = Resolve(path);
    if (!full) return Failure{full.error()};
    std::error_code ec;
    fs::directory_iterator it(*full, ec);
    if (ec) return Fail("list", path, ec);
    std::vector<FolderEntry> out;
    for (const fs::directory_entry& e : it) {
        FolderEntry entry;
        entry.name = e.path().filename().string();
        // Errors are kept per entry: a file that vanishes during the listing is still listed, with
        // size 0.
        std::error_code entryError;
        entry.isFolder = e.is_directory(entryError);
        if (!entry.isFolder) {
            auto size = e.file_size(entryError);
            entry.size = entryError ? 0 : size;
        }
        out.push_back(std::move(entry));
    }
    // Directory order is unspecified. Names compare byte by byte, so "B" comes before "a".
    std::sort(out.begin(), out.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return out;
}

Result<uint64_t> Files::Size(std::string_view path) {
    auto full = Resolve(path);
    if (!full) return Failure{full.error()};
    std::error_code ec;
    auto size = fs::file_size(*full, ec);
    if (ec) return Fail("measure", path, ec);
    return uint64_t(size);
}

Result<uint64_t> Files::FolderSize(std::string_view path) {
    auto full = Resolve(path);
    if (!full) return Failure{full.error()};
    std::error_code ec;
    if (!fs::exists(*full, ec)) return uint64_t(0);
    uint64_t total = 0;
    // Sub-folders that may not be opened are left out of the sum, as are files whose size cannot
    // be read.
    fs::recursive_directory_iterator it(*full, fs::directory_options::skip_permission_denied, ec);
    if (ec) return Fail("measure", path, ec);
    for (auto end = fs::recursive_directory_iterator(); it != end; it.increment(ec)) {
        if (ec) return Fail("measure", path, ec);
        std::error_code entryError;
        if (it->is_regular_file(entryError)) {
            auto size = it->file_size(entryError);
            if (!entryError) total += size;
        }
    }
    return total;
}

}  // namespace lumen
