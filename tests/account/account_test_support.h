// Shared pieces of the account tests: a fresh data folder per test and a recorder of the
// remote events (the server client's transport is not part of these tests).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "account/client_data_service.h"
#include "server/logs_manager.h"
#include "test_files.h"

namespace lumen::testing_support {

class RecordedEvents : public LogTransport {
public:
    void SendPostRequest(LogType type, const std::string& dataJson) override { events.emplace_back(type, dataJson); }
    size_t Count(LogType type) const {
        size_t n = 0;
        for (const auto& e : events) n += e.first == type;
        return n;
    }
    Json Last(LogType type) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->first == type) return Json::parse(it->second);
        }
        return nullptr;
    }
    std::vector<std::pair<LogType, std::string>> events;
};

class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override { ClientDataService::SetDataFolder(folder_); }
    void TearDown() override { ClientDataService::WaitForPendingWrites(); }

    std::vector<std::filesystem::path> FilesInGameData() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder_ / "game_data", ec)) {
            files.push_back(e.path().filename());
        }
        return files;
    }

    testing::TempFolder temp_;
    std::filesystem::path folder_ = temp_.path() / "data";  // made by the service
    std::shared_ptr<RecordedEvents> events_ = std::make_shared<RecordedEvents>();
    LogsManager::Installation eventsInstalled_{events_};
};

}  // namespace lumen::testing_support
