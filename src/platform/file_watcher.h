// Changes of the files under a folder, told on the main thread: through inotify where the
// system has it, otherwise by scanning the folder every so often. Editors save in many ways
// (written in place, a temporary renamed over the file, the old file deleted and a new one
// made); each ends in a Changed of the file's path, or a Removed when it is gone for good.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/main_thread_queue.h"
#include "platform/result.h"

namespace lumen {

enum class FileChangeKind {
    /// Written, made, or moved into the watched tree.
    Changed,
    /// Deleted, or moved out of the watched tree.
    Removed,
    /// The system dropped events (its queue overflowed): anything may have changed.
    Lost,
};

struct FileChange {
    FileChangeKind kind = FileChangeKind::Changed;
    /// The file, under the watched folder as given to WatchTree; empty for Lost.
    std::filesystem::path path;
};

class FileWatcher {
public:
    enum class Backend { Inotify, Polling };

    struct Options {
        /// Scan even where inotify works (file systems that send no events, tests of the fallback).
        bool forcePolling = false;
        /// Seconds between two scans of the polling back end.
        double pollSeconds = 0.25;
    };

    /// `onChange` runs on the main thread, from `queue`, once per change, never after the
    /// watcher is gone.
    FileWatcher(MainThreadQueue& queue, std::function<void(const FileChange&)> onChange, Options options);
    FileWatcher(MainThreadQueue& queue, std::function<void(const FileChange&)> onChange);
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

    /// Watches every file under `folder`, in sub-folders too (also those made later). Fails
    /// when the folder cannot be read; changes before the call are not told.
    Status WatchTree(const std::filesystem::path& folder);

    /// Inotify, or polling when it is not there, when it ran out of watches or when asked.
    Backend backend() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumen
