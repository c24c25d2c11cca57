// A loader on a temporary data folder, fetching from a loopback asset server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/content_settings.h"
#include "content/loading_service.h"
#include "platform/curl/curl_http_client.h"
#include "test_asset_server.h"
#include "test_support.h"

namespace lumen::test {

class LoadingFixture : public ::testing::Test {
protected:
    void TearDown() override {
        loader.reset();
        PumpUntil(queue, [] { return AssetDownloaderService::InFlight() == 0; });
    }

    std::unique_ptr<LoadingService> MakeLoader(std::chrono::milliseconds retryDelay = std::chrono::milliseconds(20)) {
        LoadingServiceOptions options;
        options.persistentDataPath = data.path();
        options.serverLink = [this] { return server.BaseUrl(); };
        options.downloader.retryDelay = retryDelay;
        options.downloader.attemptStallLimit = std::chrono::milliseconds(500);
        return std::make_unique<LoadingService>(http, queue, options);
    }

    /// URL path of a story file of "Nightchime" at the server.
    static std::string Story(const std::string& path) { return "/assets/release/lumenhall/nightchime/" + path; }
    static std::string Global(const std::string& path) { return "/assets/release/lumenhall/" + path; }
    std::filesystem::path Cached(const std::string& path) const { return data.path() / "game_cache" / path; }

    bool Pump(const std::function<bool()>& done) { return PumpUntil(queue, done); }

    // The server goes last, after the client has closed its kept-alive connections.
    TestAssetServer server;
    MainThreadQueue queue;
    std::shared_ptr<HttpClient> http = std::make_shared<CurlHttpClient>(queue);
    TempFolder data;
    std::unique_ptr<LoadingService> loader;
};

}  // namespace lumen::test
