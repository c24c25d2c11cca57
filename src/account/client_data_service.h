// The local user data file {data folder}/game_data/user_data.json: the player's client data as
// JSON. Writes run on a worker thread, one at a time, and replace the file atomically (a
// temporary file in the same folder, flushed to disk, renamed over the old one), so a crash
// leaves either the old or the new content. A file that does not parse is set aside, never
// deleted, and the device is treated as having no local file.
#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "platform/result.h"
#include "state/game_client_data.h"

namespace lumen {

class ClientDataService {
public:
    /// The application's persistent data folder (the platform's, see Files::DataFolder).
    static void SetDataFolder(std::filesystem::path folder);
    static std::filesystem::path DataFolder();
    /// {data folder}/game_data
    static std::filesystem::path GameDataFolder();
    /// {data folder}/game_data/user_data.json
    static std::filesystem::path FilePath();

    /// Whether a usable local file exists. A file that is not a JSON object is renamed to
    /// "user_data.json.damaged-<UTC time>", logged, and counts as no file.
    static bool HasClientData();
    /// The client data of the file; defaults when there is no usable file (a damaged one is set
    /// aside as above).
    static GameClientData LoadSaveData();

    /// Queues the text as the whole new content of the file. The text is the state of the moment
    /// of the call; the worker writes the latest text queued (an older text still waiting is
    /// superseded by a newer one, so the file never goes back in time). `onDone` runs on the
    /// worker thread once a write that carries this text (or a later one) has ended.
    static void SaveDataAsync(std::string dataString, std::function<void(const Status&)> onDone = {});
    /// The same for a copy of the record taken at the moment of the change: the worker turns it
    /// into text, which keeps that cost off the main thread.
    static void SaveDataAsync(GameClientData snapshot, std::function<void(const Status&)> onDone = {});
    /// Blocks until every queued write has ended. For shutdown, tests and tools.
    static void WaitForPendingWrites();
    /// Writes at once on the calling thread, under the same lock as the worker.
    static Status SaveDataNow(const std::string& dataString);

    /// Deletes the "game_data" folder with everything in it. Writes queued before the call are
    /// dropped, so they cannot bring the file back afterwards.
    static void DeleteLocalSave();

    /// The one-permit lock that makes writes of the file one at a time.
    static std::mutex& fileSemaphore();
};

}  // namespace lumen
