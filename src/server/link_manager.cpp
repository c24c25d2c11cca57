/*
 * Keeps the server in use as static state, chooses it by timing the candidates and remembers it in
 * the settings store. RecoverLinks returns false without touching serverLink, which leaves the
 * caller free to measure instead. Both the blocking and the background path run Measure and hand
 * its result to ApplyFirstChoice, which sets serverLink and the next time limit. Neither path
 * saves the choice: that takes SaveLinks, which SetLink calls itself before it drops the account
 * and restarts.
 */
#include "server/link_manager.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "platform/debug_log.h"
#include "platform/memory_settings_store.h"
#include "server/account_credentials.h"
#include "server/server_data_owner.h"
#include "server/server_environment.h"

namespace lumen {
namespace {

// The installed store is looked up on every call, so installing or removing one takes effect at
// once. The fallback is a single static object, so a link saved there can be read back until the
// process ends.
SettingsStore& Settings() {
    static MemorySettingsStore fallback;
    SettingsStore* installed = InstallPoint<SettingsStore, LinkManager>::Get();
    return installed ? *installed : fallback;
}

void SaveSettings() {
    Status saved = Settings().Save();
    // A failed save is only logged: serverLink keeps its value for this run.
    if (!saved) DebugLog::Error("[Latency] Cannot save the server link: " + saved.error());
}

// Gives a failed sample a place in the ordering, behind every real time.
double AsMilliseconds(const LinkManager::Sample& sample) {
    return sample ? double(*sample) : std::numeric_limits<double>::infinity();
}

}  // namespace

std::string LinkManager::serverLink;
std::vector<std::string> LinkManager::possibleServerLinks;
int32_t LinkManager::timeoutSeconds = 3;

// [SECTION] Measuring

LinkManager::Sample LinkManager::Median(std::vector<Sample> samples) {
    if (samples.empty()) return std::nullopt;
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return AsMilliseconds(a) < AsMilliseconds(b); });
    // Samples 60, none and 40 sort to 40, 60, ∞ and give 60, so one failure is tolerated; two
    // failures out of three make the median itself a failure.
    return samples[samples.size() / 2];
}

std::string LinkManager::FormatSample(const Sample& sample) { return sample ? std::to_string(*sample) : "∞"; }

std::optional<size_t> LinkManager::BestCandidate(const std::vector<Sample>& medians) {
    std::optional<size_t> best;
    double bestMedian = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < medians.size(); ++i) {
        // The strict comparison keeps the earlier of equal medians: 80, 45, 45 gives index 1. An
        // infinite median is not below the initial infinity, so when all fail the result stays
        // empty.
        if (AsMilliseconds(medians[i]) < bestMedian) {
            bestMedian = AsMilliseconds(medians[i]);
            best = i;
        }
    }
    return best;
}

std::optional<std::string> LinkManager::CheckLatency(const std::vector<std::string>& possibleLinks, bool hasHealth) {
    return Measure(possibleLinks, hasHealth, timeoutSeconds);
}

// Requests go out one after another, so the waits add up: two candidates with three samples each
// and a 3 s limit can take about 18 s when neither answers. The limit is a parameter so that a
// worker thread need not read timeoutSeconds.
std::optional<std::string> LinkManager::Measure(const std::vector<std::string>& possibleLinks, bool hasHealth,
                                                int32_t timeout) {
    std::shared_ptr<HttpClient> http = ServerEnvironment::Http();
    std::vector<Sample> medians;
    for (const std::string& link : possibleLinks) {
        std::vector<Sample> samples;
        for (int32_t i = 0; i < samplesPerServer; ++i) {
            // Starts as a failure and stays one without an HTTP client, so every candidate then
            // ends with an infinite median.
            Sample sample;
            if (http) {
                HttpRequest request;
                request.method = HttpMethod::Head;
                request.url = hasHealth ? link + "/api/health.php" : link;
                request.timeout = std::chrono::seconds(timeout);
                auto start = std::chrono::steady_clock::now();
                HttpResponse response = http->SendBlocking(request);
                auto elapsed = std::chrono::steady_clock::now() - start;
                // A connection error or an error status (4xx, 5xx) counts as infinite.
                if (response.status != 0 && response.status < 400) {
                    sample = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
                }
            }
            samples.push_back(sample);
        }
        Sample median = Median(samples);
        std::string list;
        for (const Sample& s : samples) {
            if (!list.empty()) list += ", ";
            list += FormatSample(s);
        }
        DebugLog::Info("[Latency] " + link + " median=" + FormatSample(median) + " ms, samples=[" + list + "]");
        // One median per link, failures included, keeps the indexes equal to those of
        // possibleLinks, which the choice below relies on.
        medians.push_back(median);
    }
    std::optional<size_t> best = BestCandidate(medians);
    std::string bestLink = best ? possibleLinks[*best] : std::string();
    DebugLog::Info("[Latency] Selected " + bestLink + " with latency " +
                   FormatSample(best ? medians[*best] : Sample()));
    if (!best) return std::nullopt;
    return bestLink;
}

bool LinkManager::InitializeLinks() { return ApplyFirstChoice(CheckLatency(possibleServerLinks, true)); }

BackgroundTask<std::optional<std::string>> LinkManager::MeasureInBackground() {
    // The worker gets its own copies, because the main thread may change both statics while the
    // measurement runs.
    std::vector<std::string> links = possibleServerLinks;
    int32_t timeout = timeoutSeconds;
    return BackgroundTask<std::optional<std::string>>::Run(
        [links, timeout](std::stop_token) { return Measure(links, true, timeout); });
}

// Writes the shared statics, so the background path calls it after the wait and not on the worker.
// From the initial 3 s, two failures in a row raise the limit to 5 s; a success then sets it to 1
// s.
bool LinkManager::ApplyFirstChoice(const std::optional<std::string>& best) {
    if (best) {
        serverLink = *best;
        timeoutSeconds = 1;
        return true;
    }
    timeoutSeconds += 1;
    return false;
}

// [SECTION] Memory and switching

bool LinkManager::RecoverLinks() {
    if (!Settings().HasKey(SERVER_KEY)) return false;
    std::string link = Settings().GetString(SERVER_KEY);
    if (!IsUsableLink(link)) {
        // Requests to it could never succeed: measure the candidates as on a first run.
        DebugLog::Warning("[Latency] The remembered server link is not a server address; measuring again");
        return false;
    }
    serverLink = std::move(link);
    return true;
}

// Splits the link into scheme, authority and path and checks each against the characters it may
// hold. Only the form is judged; no request is made.
bool LinkManager::IsUsableLink(std::string_view link) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    auto startsWith = [&](std::string_view prefix) {
        if (link.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            // Only the link's side is lowercased, so the prefixes must be written in lower case.
            if (lower(link[i]) != prefix[i]) return false;
        }
        return true;
    };
    std::string_view rest;
    if (startsWith("https://")) {
        rest = link.substr(8);
    } else if (startsWith("http://")) {
        rest = link.substr(7);
    } else {
        return false;
    }
    const size_t slash = rest.find('/');
    // Without a slash the whole remainder is the authority. A "?", "#" or "@" ahead of the first
    // slash also lands here and fails the host or port checks.
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    auto isAlnum = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };

    std::string_view host = authority;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        // A position of 1 means empty brackets, "[]".
        if (close == std::string_view::npos || close == 1) return false;
        for (char c : host.substr(1, close - 1)) {
            if (!(isAlnum(c) || c == ':' || c == '.')) return false;
        }
        std::string_view after = host.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':' || after.size() == 1) return false;
            port = after.substr(1);
        }
    } else {
        // Cuts at the first colon. An IPv6 address without brackets is refused, since what follows
        // that colon holds another one and is no number.
        const size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
            if (port.empty()) return false;
        }
        if (host.empty() || host.front() == '.' || host.front() == '-') return false;
        for (char c : host) {
            if (!(isAlnum(c) || c == '-' || c == '.' || c == '_')) return false;
        }
    }
    if (!port.empty()) {
        // Five digits reach at most 99999, so the sum cannot overflow. "00080" passes as 80; "0"
        // and "65536" fail the range check.
        if (port.size() > 5) return false;
        int32_t number = 0;
        for (char c : port) {
            if (c < '0' || c > '9') return false;
            number = number * 10 + (c - '0');
        }
        if (number < 1 || number > 65535) return false;
    }
    // Request paths are appended to the link: a trailing "/", a query or a fragment would
    // spoil every one of them.
    if (!path.empty() && path.back() == '/') return false;
    for (char c : path) {
        // The path may hold printable ASCII only; as an unsigned value, a UTF-8 byte counts as
        // 0x80 or more and is refused.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == '?' || c == '#' || c == '\\') return false;
    }
    return true;
}

void LinkManager::SaveLinks() {
    Settings().SetString(SERVER_KEY, serverLink);
    SaveSettings();
}

void LinkManager::DeleteLinks() {
    Settings().DeleteKey(SERVER_KEY);
    SaveSettings();
}

void LinkManager::SetLink(const std::string& link) {
    serverLink = link;
    // Saved before the restart, so that RecoverLinks finds the new server afterwards and not the
    // old one.
    SaveLinks();
    // The account lives on the old server: forget it, and the progress kept for it.
    AccountCredentials::Current().Reset();
    if (ServerDataOwner* owner = ServerDataOwner::Installed()) {
        owner->DeleteLocalUserData();
        owner->RemoveOwnerAndRestart();
    } else {
        DebugLog::Warning("[Latency] Server switched without a player-data owner; nothing restarted");
    }
}

void LinkManager::SetLinkByID(int32_t id) {
    // An id outside the list changes nothing: the account and the local data are dropped only once
    // a candidate is found.
    if (id < 0 || size_t(id) >= possibleServerLinks.size()) {
        DebugLog::Error("No server with id " + std::to_string(id));
        return;
    }
    SetLink(possibleServerLinks[size_t(id)]);
}

std::string LinkManager::GetServerShard() {
    // The size checks come first because the list may be empty or hold one entry; a link outside
    // the first two gets "r".
    if (possibleServerLinks.size() > 0 && serverLink == possibleServerLinks[0]) return "b";
    if (possibleServerLinks.size() > 1 && serverLink == possibleServerLinks[1]) return "g";
    return "r";
}

std::string LinkManager::GetServerID() { return GetServerShard() + "1"; }

// [SECTION] Browser

void LinkManager::OpenURLInCustomTab(const std::string& url) {
    // The shared pointer keeps the opener alive during the call even if its installation ends
    // meanwhile. The second test skips an empty std::function, whose call would throw.
    std::shared_ptr<UrlOpener> opener = InstallPoint<UrlOpener, LinkManager>::Shared();
    if (opener && *opener) (*opener)(url);
}

void LinkManager::OpenLinkExternal(const std::string& url) { OpenURLInCustomTab(url); }

}  // namespace lumen
