/*
 * Opens the sign-in page for an outside identity and links the identity that comes back. While
 * enabled, an OAuth object listens to the shared deep-link event; a link whose type matches its
 * kind writes the id into the private profile and sends the linking request. If that request
 * fails, the earlier id is put back. AppleOAuth takes a different route: it needs Start first,
 * then Update to drive the platform object, and gets its identifier through a callback.
 */
#include "server/o_auth.h"

#include "platform/debug_log.h"
#include "platform/http_client.h"
#include "server/account_requests.h"
#include "server/link_manager.h"
#include "server/server_data_owner.h"

namespace lumen {
namespace {

std::string PercentDecode(std::string_view text) { return *UrlDecode(text); }

}  // namespace

// [SECTION] Deep links

Event<const std::string&>& DeepLinks::Activated() {
    // Built on first use and shared by all callers, so it does not depend on the initialisation
    // order of other statics.
    static Event<const std::string&> event;
    return event;
}

std::map<std::string, std::string> DeepLinks::QueryParameters(std::string_view link) {
    std::map<std::string, std::string> parameters;
    size_t question = link.find('?');
    if (question == std::string_view::npos) return parameters;
    std::string_view query = link.substr(question + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        if (!pair.empty()) {
            size_t eq = pair.find('=');
            // Splitting comes before decoding, so an encoded "%26" or "%3D" inside a value stays
            // part of it and does not act as a separator.
            std::string name = PercentDecode(pair.substr(0, eq));
            std::string value = eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
            parameters.emplace(std::move(name), std::move(value));
        }
        if (amp == std::string_view::npos) break;
        query = query.substr(amp + 1);
    }
    return parameters;
}

// [SECTION] OAuth

OAuth::OAuth(loginType kind_) : kind(kind_) {}

// The subscribed handler holds a bare this, so it must be removed before the object goes.
OAuth::~OAuth() { OnDisable(); }

std::string OAuth::vkAuthUrl() { return LinkManager::serverLink + "/login/vkauth.html"; }

std::string OAuth::gpAuthUrl() { return LinkManager::serverLink + "/login/gplayauth.html"; }

void OAuth::StartOAuth() {
    if (kind == loginType::GPLAY)
        LinkManager::OpenLinkExternal(gpAuthUrl());
    else if (kind == loginType::VK)
        LinkManager::OpenLinkExternal(vkAuthUrl());
}

void OAuth::OnEnable() {
    // Zero stands for not subscribed. Without this check a second call would overwrite the id, and
    // the first handler could no longer be removed.
    if (subscription_ != 0) return;
    subscription_ = DeepLinks::Activated().Subscribe([this](const std::string& link) { HandleDeepLink(link); });
}

void OAuth::OnDisable() {
    if (subscription_ == 0) return;
    DeepLinks::Activated().Unsubscribe(subscription_);
    subscription_ = 0;
}

void OAuth::HandleDeepLink(const std::string& deepLink) {
    if (deepLink.empty()) return;
    ParseOAuthCallback(deepLink);
}

void OAuth::ParseOAuthCallback(const std::string& deepLink) {
    if (deepLink.size() > kMaxDeepLinkLength) {
        DebugLog::Warning("sign-in: a deep link of " + std::to_string(deepLink.size()) + " bytes refused");
        return;
    }
    auto parameters = DeepLinks::QueryParameters(deepLink);
    std::string id = parameters.count("id") ? parameters["id"] : std::string();
    std::string type = parameters.count("type") ? parameters["type"] : std::string();
    DebugLog::Info("User ID: " + id);
    // Both the component's kind and the link's type must agree, so when several components listen,
    // a "vk" link is taken up only by those of kind VK.
    const bool vk = kind == loginType::VK && type == "vk";
    const bool gplay = kind == loginType::GPLAY && type == "gplay";
    if (!vk && !gplay) return;
    if (id.empty()) {
        // Nothing to link: the server would only refuse it.
        DebugLog::Warning("sign-in: a deep link without an id refused");
        return;
    }
    ServerDataOwner* owner = ServerDataOwner::Installed();
    // A pointer to the member lets the single failure callback below restore whichever of the two
    // ids was changed.
    std::string ProfilePrivateData::*field = vk ? &ProfilePrivateData::vk_id : &ProfilePrivateData::gp_id;
    const std::string before = owner ? owner->ProfilePrivate().*field : std::string();
    std::shared_ptr<MainWebServerPromise> request;
    if (vk) {
        if (owner) owner->ProfilePrivate().vk_id = id;
        request = NewRequest<AddVkLogin>();
    } else {
        if (owner) owner->ProfilePrivate().gp_id = id;
        request = NewRequest<AddGPLogin>();
    }
    std::weak_ptr<int> alive = alive_;
    // The callback may outlive this component. Putting the id back touches only the installed
    // owner, so it happens first; onRefused belongs to the component and is reached only while
    // alive_ still exists.
    request->OnFail([this, alive, field, before](const std::string& error) {
        // A refused identity is not linked: the button must not read "signed in".
        if (ServerDataOwner* now = ServerDataOwner::Installed()) now->ProfilePrivate().*field = before;
        if (alive.expired()) return;
        DebugLog::Warning("sign-in: refused by the server: " + error);
        if (onRefused) onRefused(error);
    });
}

// [SECTION] AppleOAuth

AppleOAuth::AppleOAuth(loginType kind_, std::shared_ptr<AppleSignIn> platform)
    : OAuth(kind_), platform_(std::move(platform)) {}

void AppleOAuth::Start() {
    // Until this has run with kind APPLE and a platform object, _appleAuthManager stays empty, and
    // both Update and SignInWithApple do nothing.
    if (kind == loginType::APPLE && platform_) _appleAuthManager = platform_;
}

void AppleOAuth::Update() {
    if (_appleAuthManager) _appleAuthManager->Update();
}

void AppleOAuth::StartOAuth() {
    if (kind == loginType::APPLE) SignInWithApple();
}

void AppleOAuth::SignInWithApple() {
    if (!_appleAuthManager) return;
    _appleAuthManager->SignIn(
        [](const std::string& userIdentifier) {
            if (ServerDataOwner* owner = ServerDataOwner::Installed())
                owner->ProfilePrivate().apple_id = userIdentifier;
            NewRequest<AddAppleLogin>();
        },
        [](const std::string& error) { DebugLog::Error("Sign in with Apple failed " + error); });
}

}  // namespace lumen
