// The game server in use (`serverLink`), the choice of the fastest candidate by timed HEAD
// requests, its memory in the settings store ("SERVER_LINK_v2"), the switch to another server,
// and the opening of web pages in an in-app browser tab.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/install_point.h"
#include "server/background_task.h"

namespace lumen {

class SettingsStore;

class LinkManager {
public:
    static std::string serverLink;
    static constexpr int32_t VersionOfLinks = 1;
    /// Index 0: the primary server; index 1: the global server. From the configuration.
    static std::vector<std::string> possibleServerLinks;
    static constexpr int32_t samplesPerServer = 3;
    static int32_t timeoutSeconds;
    static constexpr const char* SERVER_KEY = "SERVER_LINK_v2";

    /// serverLink + "/assets".
    static std::string assetsLink() { return serverLink + "/assets"; }

    /// Takes the remembered link, if the settings store has one that IsUsableLink accepts;
    /// anything else (a number, a text that is no server address) counts as none.
    static bool RecoverLinks();
    /// An absolute "http://" or "https://" address of a server: a host (a name, an IPv4
    /// address or a bracketed IPv6 one), an optional port from 1 to 65535 and an optional
    /// path, nothing else (no user, query, fragment, trailing "/", blank or control byte).
    static bool IsUsableLink(std::string_view link);
    /// Measures every candidate and takes the best: limit 1 s from then on. When none
    /// answers, the next measurement allows one second more per sample. Blocks the caller.
    static bool InitializeLinks();
    /// The candidate with the smallest median of three timed HEAD requests (to
    /// "/api/health.php" when hasHealth); ties keep the earlier one; none when all fail.
    /// Blocks the caller.
    static std::optional<std::string> CheckLatency(const std::vector<std::string>& possibleLinks, bool hasHealth);

    /// InitializeLinks for a routine: the measurement runs on a worker thread,
    ///   auto measuring = LinkManager::MeasureInBackground();
    ///   co_await measuring.Wait();
    ///   bool found = LinkManager::ApplyFirstChoice(measuring.Result());
    static BackgroundTask<std::optional<std::string>> MeasureInBackground();
    /// The second half of InitializeLinks: takes the measured server (limit 1 s) or, with
    /// none, allows one second more next time.
    static bool ApplyFirstChoice(const std::optional<std::string>& best);
    static void SaveLinks();
    static void DeleteLinks();

    /// Moves to another server: saves it, forgets the account and the local data, and
    /// restarts from the start-up scene, where a new account is registered.
    static void SetLink(const std::string& link);
    static void SetLinkByID(int32_t id);

    /// "b" for candidate 0, "g" for candidate 1, "r" otherwise.
    static std::string GetServerShard();
    /// The shard letter followed by "1".
    static std::string GetServerID();

    static void OpenURLInCustomTab(const std::string& url);
    static void OpenLinkExternal(const std::string& url);
    static void DismissBrowser() {}

    /// Where SERVER_LINK_v2 is kept while this lives; none: a store in memory for the run.
    using SettingsInstallation = InstallPoint<SettingsStore, LinkManager>::Installation;

    /// How pages are opened (the platform's in-app browser tab) while this lives; nothing is
    /// opened without one.
    using UrlOpener = std::function<void(const std::string&)>;
    using UrlOpenerInstallation = InstallPoint<UrlOpener, LinkManager>::Installation;

    /// One timed sample: elapsed whole milliseconds, or none for a failure (infinite).
    using Sample = std::optional<int64_t>;
    /// The middle of three samples, failures counting as infinite.
    static Sample Median(std::vector<Sample> samples);
    /// The index of the smallest median; ties keep the earlier; none when all are infinite.
    static std::optional<size_t> BestCandidate(const std::vector<Sample>& medians);
    /// "40", or "∞" for a failed sample.
    static std::string FormatSample(const Sample& sample);

private:
    static std::optional<std::string> Measure(const std::vector<std::string>& possibleLinks, bool hasHealth,
                                              int32_t timeout);
};

}  // namespace lumen
