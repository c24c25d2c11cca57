/*
 * Keeps the player's client data in one JSON file, written by a background thread and read back by
 * the caller's thread. A queued save replaces the one still waiting, and the worker turns it into
 * text and writes it under the file lock. Loading parses the file and moves a damaged one aside,
 * so callers get either a usable record or a default one. Deletion first cancels queued work and
 * then takes the same file lock, so an earlier save cannot bring the folder back.
 */
#include "account/client_data_service.h"

#include <condition_variable>
#include <cstdint>
#include <optional>
#include <thread>
#include <variant>
#include <vector>

#include "platform/debug_log.h"
#include "platform/files.h"
#include "platform/json_record.h"

namespace lumen {
namespace {

namespace fs = std::filesystem;

// Whole-file replacement that a crash cannot tear (temporary file, fsync, rename).
Status WriteFileAtomically(const fs::path& path, const std::string& text) {
    Status written = Files::WriteAtomic(path.string(), text);
    if (!written) return Failure{"user data: " + written.error()};
    return Ok{};
}

// Temporary files of writes that a crash cut short.
void RemoveStaleTemporaries(const fs::path& path) {
    // For user_data.json this is ".user_data.json.tmp-". A folder that does not exist yet sets ec
    // and the loop runs zero times.
    const std::string prefix = "." + path.filename().string() + ".tmp-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
        if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path(), ec);
    }
}

// The queue of the worker: only the latest text waits; callbacks of superseded texts wait
// with it, since the text that replaced theirs carries their change too.
class Writer {
public:
    using Content = std::variant<std::string, GameClientData>;

    // The statics the worker uses must outlive it: make them before this one.
    Writer() { ClientDataService::fileSemaphore(); }
    // Run leaves its loop only when nothing is pending, so a save queued before exit is still
    // written before the join returns.
    ~Writer() {
        {
            std::unique_lock lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

    // If B and then C arrive while A is being written, only C is written next, and the callbacks
    // of both B and C get C's result. The thread starts with the first save.
    void Enqueue(fs::path path, Content content, std::function<void(const Status&)> onDone) {
        {
            std::unique_lock lock(mutex_);
            pending_ = Pending{std::move(path), std::move(content)};
            if (onDone) callbacks_.push_back(std::move(onDone));
            if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
        }
        wake_.notify_all();
    }

    void WaitIdle() {
        std::unique_lock lock(mutex_);
        // busy_ stays set until the callbacks have returned, so waiting here covers them too. A
        // callback must not wait here itself, as it would wait for its own end.
        idle_.wait(lock, [this] { return !pending_ && !busy_; });
    }

    /// Drops what waits, and a write taken but not yet started: it would bring back what the
    /// caller is about to delete. A write already under the file lock ends first.
    std::vector<std::function<void(const Status&)>> DropPending() {
        std::unique_lock lock(mutex_);
        // A job the worker has already taken is no longer in pending_, so the changed number is
        // what tells the worker to drop it.
        ++generation_;
        pending_.reset();
        auto dropped = std::move(callbacks_);
        callbacks_.clear();
        return dropped;
    }

private:
    struct Pending {
        fs::path path;
        Content content;
    };

    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return pending_ || stopping_; });
            if (!pending_) return;  // stopping with nothing left to write
            Pending job = std::move(*pending_);
            pending_.reset();
            auto callbacks = std::move(callbacks_);
            callbacks_.clear();
            busy_ = true;
            // Read under the same lock that took the job, so any later DropPending makes the two
            // numbers differ.
            const uint64_t generation = generation_;
            lock.unlock();
            // A record is turned into text here, off the main thread.
            if (auto* record = std::get_if<GameClientData>(&job.content)) {
                job.content = RecordToJsonText(*record);
            }
            const std::string& text = std::get<std::string>(job.content);
            Status result = Ok{};
            bool dropped = false;
            {
                std::lock_guard file(ClientDataService::fileSemaphore());
                {
                    // Checked with the file lock already held: a deletion either changed the
                    // number before this point, or must wait for the write to end and then removes
                    // its result. The order is file lock, then mutex_; taking them the other way
                    // round elsewhere could deadlock.
                    std::lock_guard check(mutex_);
                    dropped = generation != generation_;
                }
                result = dropped ? Status(Failure{"user data: the local data were deleted before this write"})
                                 : WriteFileAtomically(job.path, text);
            }
            if (!result && !dropped) DebugLog::Error(result.error());
            // Callbacks run on the worker thread with neither lock held, so they may queue another
            // save.
            for (auto& cb : callbacks) cb(result);
            lock.lock();
            busy_ = false;
            idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Pending> pending_;
    std::vector<std::function<void(const Status&)>> callbacks_;
    bool busy_ = false;
    bool stopping_ = false;
    uint64_t generation_ = 0;
    std::thread thread_;
};

Writer& TheWriter() {
    static Writer writer;
    return writer;
}

enum class FileState { Missing, Usable, Damaged };

// Reads and checks the file; a damaged one is moved aside.
FileState Inspect(std::optional<GameClientData>* out) {
    const fs::path path = ClientDataService::FilePath();
    {
        // The lock keeps the sweep from removing the temporary file of a write in progress.
        std::lock_guard file(ClientDataService::fileSemaphore());
        RemoveStaleTemporaries(path);
    }
    if (!Files::Exists(path.string())) return FileState::Missing;
    std::string reason = "cannot be read";
    if (Result<std::string> text = Files::ReadText(path.string())) {
        Result<GameClientData> data = ReadRecord<GameClientData>(*text);
        if (data) {
            if (out) *out = std::move(*data);
            return FileState::Usable;
        }
        reason = data.error();
    }
    // The mutex is not recursive; this works because the earlier guard ended with its block.
    std::lock_guard file(ClientDataService::fileSemaphore());
    Result<std::string> aside = Files::SetAside(path.string());
    if (!aside) {
        DebugLog::Error("user data: " + path.string() + " does not parse (" + reason + ") and cannot be set aside (" +
                        aside.error() + "); the client data are restored from the server");
    } else {
        DebugLog::Error("user data: " + path.string() + " does not parse (" + reason + "); kept as " + *aside +
                        ", the client data are restored from the server");
    }
    return FileState::Damaged;
}

}  // namespace

void ClientDataService::SetDataFolder(std::filesystem::path folder) { Files::SetDataFolder(std::move(folder)); }

std::filesystem::path ClientDataService::DataFolder() { return Files::DataFolder(); }

std::filesystem::path ClientDataService::GameDataFolder() { return DataFolder() / "game_data"; }

std::filesystem::path ClientDataService::FilePath() { return GameDataFolder() / "user_data.json"; }

std::mutex& ClientDataService::fileSemaphore() {
    static std::mutex semaphore;
    return semaphore;
}

// Parses the whole file and has the side effect of moving a damaged one aside, after which the
// next call finds it missing.
bool ClientDataService::HasClientData() { return Inspect(nullptr) == FileState::Usable; }

// Saves still queued are not seen; call WaitForPendingWrites first when they matter.
GameClientData ClientDataService::LoadSaveData() {
    std::optional<GameClientData> data;
    if (Inspect(&data) == FileState::Usable && data) return std::move(*data);
    return GameClientData{};
}

void ClientDataService::SaveDataAsync(std::string dataString, std::function<void(const Status&)> onDone) {
    // The path is fixed here, at the call, so a later SetDataFolder does not redirect a queued
    // save.
    TheWriter().Enqueue(FilePath(), std::move(dataString), std::move(onDone));
}

void ClientDataService::SaveDataAsync(GameClientData snapshot, std::function<void(const Status&)> onDone) {
    TheWriter().Enqueue(FilePath(), std::move(snapshot), std::move(onDone));
}

void ClientDataService::WaitForPendingWrites() { TheWriter().WaitIdle(); }

// Bypasses the queue and blocks the caller. A save still waiting there is written afterwards and
// replaces this text.
Status ClientDataService::SaveDataNow(const std::string& dataString) {
    std::lock_guard file(fileSemaphore());
    Status result = WriteFileAtomically(FilePath(), dataString);
    if (!result) DebugLog::Error(result.error());
    return result;
}

void ClientDataService::DeleteLocalSave() {
    auto dropped = TheWriter().DropPending();
    {
        std::lock_guard file(fileSemaphore());
        Status deleted = Files::DeleteFolder(GameDataFolder().string());
        if (!deleted) DebugLog::Error("user data: cannot delete the local data: " + deleted.error());
    }
    const Status cancelled = Failure{"user data: the local data were deleted before this write"};
    // Called on the deleting thread after the file lock is released, so a callback may save again.
    for (auto& cb : dropped) cb(cancelled);
}

}  // namespace lumen
