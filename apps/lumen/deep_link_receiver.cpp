/*
 * Takes links handed to the game through a local socket, checks them, and passes them on when the
 * game is ready. Listen opens the socket, and Update, called with the frame time, polls it and
 * runs each link through Accept. Accept queues those for which Refusal finds no reason. Update
 * then raises at most one waiting link per call, oldest first, through DeepLinks::Activated.
 */
#include "deep_link_receiver.h"

#include <algorithm>

#include "account/user_data_manager.h"
#include "platform/debug_log.h"
#include "platform/ui/engine.h"
#include "platform/ui/scene.h"
#include "server/link_manager.h"
#include "server/o_auth.h"

namespace lumen {
namespace {

// Compared with text that has gone through Lower, so this and the host below must stay in lower
// case.
constexpr std::string_view kScheme = "lumen://";
constexpr std::string_view kSignInHost = "oauth";
/// At most this many links wait; more in a row is someone flooding the socket.
constexpr size_t kMaxPending = 8;

// Changes ASCII letters only, independent of the locale; other bytes, such as UTF-8 sequences,
// pass through unchanged.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

/// The start of a link for the log, without control characters.
std::string Shown(const std::string& link) {
    std::string out;
    for (char c : link.substr(0, 120)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return link.size() > 120 ? out + "..." : out;
}

}  // namespace

// Returns the reason for the log, or nullopt when the link may be queued.
std::optional<std::string> DeepLinkReceiver::Refusal(const std::string& link) {
    if (link.empty()) return "empty";
    if (link.size() > LinkHandoverListener::kMaxLinkBytes) return "longer than 4096 bytes";
    for (char c : link) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "control characters";
    }
    if (Lower(link.substr(0, kScheme.size())) != kScheme) return "not a lumen: link";
    auto parameters = DeepLinks::QueryParameters(link);
    if (parameters.count("link")) {
        // A move to another of our servers; the owner of the player's data carries it out.
        if (parameters.count("id") || parameters.count("type")) return "a sign-in and a server move at once";
        const std::optional<std::string> server = UrlQueryParameter(link, "link");
        if (!server || server->empty()) return "no server";
        const auto& known = LinkManager::possibleServerLinks;
        if (std::find(known.begin(), known.end(), *server) == known.end()) {
            return "not one of our servers: \"" + Shown(*server) + "\"";
        }
        return std::nullopt;
    }
    const std::string rest = link.substr(kScheme.size());
    // The host ends at the first '/', '?' or '#', or with the link if there is none: "OAuth?id=5"
    // gives "oauth".
    const std::string host = Lower(rest.substr(0, rest.find_first_of("/?#")));
    if (host != kSignInHost) return "unknown host \"" + host + "\"";
    // operator[] adds an empty entry for a missing key, so an absent id and an empty one are
    // refused alike.
    if (parameters["id"].empty()) return "no id";
    const std::string& type = parameters["type"];
    if (type != "vk" && type != "gplay") return "unknown type \"" + type.substr(0, 16) + "\"";
    return std::nullopt;
}

bool DeepLinkReceiver::Accept(const std::string& link) {
    if (auto why = Refusal(link)) {
        DebugLog::Warning("links: refused (" + *why + "): " + Shown(link));
        return false;
    }
    // With 8 links waiting, the ninth is dropped and the earlier ones keep their places.
    if (pending_.size() >= kMaxPending) {
        DebugLog::Warning("links: refused (too many waiting): " + Shown(link));
        return false;
    }
    DebugLog::Info("links: received " + Shown(link));
    pending_.push_back(link);
    return true;
}

void DeepLinkReceiver::Listen(const std::filesystem::path& dataFolder) {
    // A failed start is only logged; the game runs on without receiving links this way.
    if (Status started = listener_.Start(LinkHandoverListener::SocketPath(dataFolder)); !started) {
        DebugLog::Warning(started.error());
    }
}

void DeepLinkReceiver::Update(const FrameTime&) {
    // Polled before the tests below, so links are collected even while delivery has to wait.
    for (const std::string& link : listener_.Poll()) Accept(link);
    if (pending_.empty()) return;
    // Delivered only where the sign-in components listen, with the player's data in place:
    // during start-up or a story the link waits.
    Scene* active = engine_.Scenes().Active();
    if (!active || active->Name() != kDeliveryScene || !UserDataManager::singleton) return;
    // Copied and removed before the event is raised, so a handler that leads back here does not
    // meet the same link again.
    const std::string link = pending_.front();
    pending_.pop_front();
    DebugLog::Info("links: delivering " + Shown(link));
    DeepLinks::Activated().Raise(link);
}

}  // namespace lumen
