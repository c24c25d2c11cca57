/*
 * Tells the owner about changed and removed files below watched folders, through inotify where it
 * works and by scanning at intervals otherwise. A single worker thread runs one of the two loops
 * and posts each change to the MainThreadQueue, where the callback is run. WatchTree adds folders
 * while that thread runs, so the two share the folder lists and the snapshot under one mutex. If
 * inotify refuses a folder, the worker is stopped and replaced by a polling one that covers the
 * folders given so far.
 */
#include "platform/file_watcher.h"

// [SECTION] the shared part  [SECTION] inotify  [SECTION] polling  [SECTION] the watcher

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/debug_log.h"

namespace lumen {
namespace fs = std::filesystem;

// [SECTION] the shared part

class FileWatcher::Impl {
public:
    Impl(MainThreadQueue& queue, std::function<void(const FileChange&)> onChange, Options options)
        : queue_(queue),
          onChange_(std::make_shared<std::function<void(const FileChange&)>>(std::move(onChange))),
          options_(options) {
        // When StartInotify fails it leaves backend_ at its default, Polling, and the next line
        // then starts the other loop.
        if (!options_.forcePolling) StartInotify();
        if (backend_ == Backend::Polling) StartPolling();
    }

    ~Impl() {
        // Joins the worker first, because Post reads onChange_ on that thread and must not meet
        // the reset below.
        Stop();
        // Work already posted finds the callback gone.
        onChange_.reset();
    }

    Status WatchTree(const fs::path& folder) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) return Failure{"file watcher: " + folder.string() + " is not a folder"};
        {
            std::lock_guard lock(mutex_);
            for (const fs::path& root : roots_) {
                // Paths are compared as written, so the same folder spelled another way is taken
                // as a new root.
                if (root == folder) return Ok{};
            }
            roots_.push_back(folder);
        }
        if (backend_ == Backend::Inotify) {
            // No list is passed, so files already there are not reported, only what happens to
            // them later.
            if (AddInotifyTree(folder, nullptr)) return Ok{};
            // Out of watches (or refused): every folder is scanned instead.
            DebugLog::Warning("file watcher: inotify refused to watch " + folder.string() + " (" +
                              std::strerror(errno) + "); scanning the folders instead");
            // Stop has to come before the clear and outside the lock: the worker uses watched_
            // until it is joined, and Stop locks mutex_ itself. It also closes the inotify
            // descriptor, which makes the old watch numbers meaningless.
            Stop();
            watched_.clear();
            std::lock_guard lock(mutex_);
            // Every root is recorded again, not just the refused one, since the others lose their
            // watches too. With this done before polling starts, files already there are not told
            // as changed.
            for (const fs::path& root : roots_) Scan(root, snapshot_);
            StartPolling();
            return Ok{};
        }
        std::lock_guard lock(mutex_);
        // Files recorded here count as known; a later round reports what differs from them.
        Scan(folder, snapshot_);
        return Ok{};
    }

    Backend backend() const { return backend_; }

private:
    // What polling compares to see a change. Size and modification time alone would miss a rewrite
    // of equal length whose time was set back; the change time shows that, and the inode shows a
    // file replaced by another.
    struct Stamp {
        int64_t modified = 0;
        int64_t changed = 0;
        int64_t size = 0;
        uint64_t inode = 0;
        bool operator==(const Stamp&) const = default;
    };

    void Post(FileChangeKind kind, fs::path path) {
        // The queued work holds the callback weakly, so it does not outlive the watcher by waiting
        // in the queue. While a call runs, its locked copy keeps the function alive even if the
        // callback destroys the watcher.
        std::weak_ptr<std::function<void(const FileChange&)>> callback = onChange_;
        queue_.Post([callback, change = FileChange{kind, std::move(path)}] {
            if (auto live = callback.lock(); live && *live) (*live)(change);
        });
    }

    void Stop() {
        if (!thread_.joinable()) return;
        {
            // Set under the mutex so that the polling thread cannot test the flag, miss the change
            // and then sleep through the notification.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (stopFd_ >= 0) {
            // Wakes the inotify loop, which sleeps in poll and does not look at stopping_ or
            // wake_.
            const uint64_t one = 1;
            [[maybe_unused]] ssize_t written = ::write(stopFd_, &one, sizeof one);
        }
        thread_.join();
        // Cleared for the fallback in WatchTree: a polling thread started with the flag still set
        // would end at once. The descriptors are closed only now because the joined thread was
        // using them.
        stopping_ = false;
        if (inotifyFd_ >= 0) ::close(inotifyFd_);
        if (stopFd_ >= 0) ::close(stopFd_);
        inotifyFd_ = stopFd_ = -1;
    }

    // [SECTION] inotify

    static constexpr uint32_t kMask =
        IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_ONLYDIR | IN_EXCL_UNLINK;

    void StartInotify() {
        // Non-blocking, since RunInotify reads until nothing is left; a blocking read would hang
        // there and not notice stopFd_.
        inotifyFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        stopFd_ = inotifyFd_ >= 0 ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
        if (inotifyFd_ < 0 || stopFd_ < 0) {
            if (inotifyFd_ >= 0) ::close(inotifyFd_);
            inotifyFd_ = -1;
            return;
        }
        backend_ = Backend::Inotify;
        thread_ = std::thread([this] { RunInotify(); });
    }

    /// Watches `folder` and every folder below it; files already in folders found after the
    /// start (`found` given) are told as changed, since they may have been written before the
    /// watch came. False when inotify refuses the top folder.
    bool AddInotifyTree(const fs::path& folder, std::vector<fs::path>* found) {
        // The watch comes before the listing, so a file that appears between the two is told twice
        // rather than missed.
        const int wd = ::inotify_add_watch(inotifyFd_, folder.c_str(), kMask);
        if (wd < 0) return false;
        {
            std::lock_guard lock(mutex_);
            // inotify gives the same number for a folder already watched, so when a folder is
            // renamed within the tree this replaces its old path with the new one.
            watched_[wd] = folder;
        }
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            std::error_code kind;
            // Links to folders are not entered, which keeps a link to a parent from causing
            // endless recursion.
            if (it->is_directory(kind) && !it->is_symlink(kind)) {
                // A subfolder that is refused costs only its own branch and a warning; the result
                // still says whether the top folder is watched.
                if (!AddInotifyTree(it->path(), found)) {
                    DebugLog::Warning("file watcher: cannot watch " + it->path().string() + " (" +
                                      std::strerror(errno) + ")");
                }
            } else if (found) {
                found->push_back(it->path());
            }
        }
        return true;
    }

    void RunInotify() {
        alignas(inotify_event) char buffer[64 * 1024];
        pollfd fds[2] = {{inotifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        while (true) {
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                DebugLog::Error(std::string("file watcher: poll failed: ") + std::strerror(errno));
                return;
            }
            // Looked at before the events, so a stop request wins over changes still unread.
            if (fds[1].revents) return;
            while (true) {
                const ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
                if (n <= 0) break;
                // Records vary in length: a 16-byte header, then len bytes of name. With len 16
                // the next record starts 32 bytes on.
                for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                    inotify_event event;
                    std::memcpy(&event, buffer + at, sizeof event);
                    const char* name = buffer + at + sizeof(inotify_event);
                    // The name may be padded with nulls, so it is read up to the first one and not
                    // by len.
                    OnInotifyEvent(event, event.len ? std::string(name) : std::string());
                    at += ssize_t(sizeof(inotify_event) + event.len);
                }
            }
        }
    }

    void OnInotifyEvent(const inotify_event& event, const std::string& name) {
        // The kernel's queue ran over and events were dropped. This is tested before the lookup
        // because such an event belongs to no watch; the empty path tells the receiver that
        // anything may have changed.
        if (event.mask & IN_Q_OVERFLOW) {
            Post(FileChangeKind::Lost, {});
            return;
        }
        fs::path dir;
        {
            // Held for the lookup only, with the path copied out: AddInotifyTree below takes the
            // same mutex and would deadlock.
            std::lock_guard lock(mutex_);
            auto it = watched_.find(event.wd);
            if (it == watched_.end()) return;
            // The last event of a watch, sent once the kernel has dropped it, for instance after
            // its folder was deleted.
            if (event.mask & IN_IGNORED) {
                watched_.erase(it);
                return;
            }
            dir = it->second;
        }
        if (name.empty()) return;
        const fs::path path = dir / name;
        if (event.mask & IN_ISDIR) {
            if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
                std::vector<fs::path> found;
                // The new folder gets its own watches, as inotify does not look into subfolders;
                // files written before the watch came are in the list.
                if (!AddInotifyTree(path, &found)) return;
                for (fs::path& file : found) Post(FileChangeKind::Changed, std::move(file));
            } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
                // Told once with the folder's path; for a folder moved away nothing is posted for
                // the files inside it.
                Post(FileChangeKind::Removed, path);
            }
            return;
        }
        // A file's creation alone is not reported; the report comes when a writer closes it or it
        // is moved in, so the receiver does not read a half-written file at its first appearance.
        if (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
            Post(FileChangeKind::Changed, path);
        } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            Post(FileChangeKind::Removed, path);
        }
    }

    // [SECTION] polling

    void StartPolling() {
        backend_ = Backend::Polling;
        thread_ = std::thread([this] { RunPolling(); });
    }

    static std::optional<Stamp> StampOf(const fs::path& path) {
        struct stat st {};
        // Folders, special files and files that vanished since the listing have no stamp and stay
        // out of the snapshot. stat follows links, so a link to a file is judged by its target.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
        Stamp stamp;
        stamp.modified = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.changed = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        stamp.size = int64_t(st.st_size);
        stamp.inode = uint64_t(st.st_ino);
        return stamp;
    }

    // Adds to the map without clearing it, so that several roots can be gathered into one.
    static void Scan(const fs::path& root, std::map<fs::path, Stamp>& into) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            if (auto stamp = StampOf(it->path())) into[it->path()] = *stamp;
        }
    }

    void RunPolling() {
        const auto interval = std::chrono::duration<double>(options_.pollSeconds > 0 ? options_.pollSeconds : 0.25);
        // Held through the whole round and released only while waiting, so WatchTree cannot change
        // roots_ or snapshot_ in the middle of a comparison.
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            wake_.wait_for(lock, interval, [this] { return stopping_; });
            if (stopping_) return;
            std::map<fs::path, Stamp> now;
            for (const fs::path& root : roots_) Scan(root, now);
            // New or differing files are Changed, and those found only in the old snapshot are
            // Removed. A rename thus gives two reports: Changed for the new path and Removed for
            // the old.
            for (const auto& [path, stamp] : now) {
                auto before = snapshot_.find(path);
                if (before == snapshot_.end() || !(before->second == stamp)) Post(FileChangeKind::Changed, path);
            }
            for (const auto& [path, stamp] : snapshot_) {
                if (!now.count(path)) Post(FileChangeKind::Removed, path);
            }
            snapshot_ = std::move(now);
        }
    }

    MainThreadQueue& queue_;
    std::shared_ptr<std::function<void(const FileChange&)>> onChange_;
    Options options_;
    Backend backend_ = Backend::Polling;
    std::thread thread_;
    // Guards stopping_, watched_, roots_ and snapshot_ while a worker runs.
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    int inotifyFd_ = -1;
    int stopFd_ = -1;
    // Folder path by inotify watch number; events carry only the number and a name within the
    // folder.
    std::unordered_map<int, fs::path> watched_;
    std::vector<fs::path> roots_;
    std::map<fs::path, Stamp> snapshot_;
};

// [SECTION] the watcher

FileWatcher::FileWatcher(MainThreadQueue& queue, std::function<void(const FileChange&)> onChange, Options options)
    : impl_(std::make_unique<Impl>(queue, std::move(onChange), options)) {}

FileWatcher::FileWatcher(MainThreadQueue& queue, std::function<void(const FileChange&)> onChange)
    : FileWatcher(queue, std::move(onChange), Options{}) {}

// Defined here because destroying the unique_ptr needs the complete Impl.
FileWatcher::~FileWatcher() = default;

Status FileWatcher::WatchTree(const fs::path& folder) { return impl_->WatchTree(folder); }

FileWatcher::Backend FileWatcher::backend() const { return impl_->backend(); }

}  // namespace lumen
