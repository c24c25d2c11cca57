// Shared pieces of the account tests: a fresh data folder per test and a recorder of the
// remote events (the server client's transport is not part of these tests).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "account/client_data_service.h"
#include "server/logs_manager.h"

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
    void SetUp() override {
        folder_ =
            std::filesystem::temp_directory_path() / ("lumen-account-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        ClientDataService::SetDataFolder(folder_);
        events_ = std::make_shared<RecordedEvents>();
        LogsManager::Install(events_);
    }
    void TearDown() override {
        ClientDataService::WaitForPendingWrites();
        LogsManager::Uninstall();
        std::filesystem::remove_all(folder_);
    }

    static std::string ReadText(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void WriteText(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::vector<std::filesystem::path> FilesInGameData() const {
        std::vector<std::filesystem::path> files;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(folder_ / "game_data", ec)) {
            files.push_back(e.path().filename());
        }
        return files;
    }

    std::filesystem::path folder_;
    std::shared_ptr<RecordedEvents> events_;
};

}  // namespace lumen::testing_support
