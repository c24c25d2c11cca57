// Sign-in with an outside identity. VK and Google Play open the game server's sign-in page in
// an in-app browser tab; the page returns through a deep link whose query carries "id" and
// "type", and the component links the identity (AddVkLogin, AddGPLogin). Sign in with Apple
// uses the platform's own facility where there is one.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/event.h"

namespace lumen {

enum class loginType : int32_t { VK = 0, GPLAY = 1, APPLE = 2 };

/// Deep links that opened (or reached) the application, raised on the main thread.
class DeepLinks {
public:
    static Event<const std::string&>& Activated();
    /// The query parameters of a link ("lumen://oauth?id=1&type=vk"), percent-decoded; a
    /// name given twice keeps its first value. Empty when the link has no query.
    static std::map<std::string, std::string> QueryParameters(std::string_view link);
};

class OAuth {
public:
    explicit OAuth(loginType kind);
    virtual ~OAuth();

    loginType kind;

    /// serverLink + "/login/vkauth.html" and "/login/gplayauth.html".
    static std::string vkAuthUrl();
    static std::string gpAuthUrl();

    /// Bound to the sign-in button.
    virtual void StartOAuth();
    /// Listening for deep links while enabled.
    void OnEnable();
    void OnDisable();
    void HandleDeepLink(const std::string& deepLink);
    void ParseOAuthCallback(const std::string& deepLink);

    /// Links longer than this are refused unread.
    static constexpr size_t kMaxDeepLinkLength = 4096;
    /// Told when the server refused the identity (a forged, expired or used sign-in), with its
    /// error; the account stays as it is.
    std::function<void(const std::string& error)> onRefused;

private:
    SubscriptionId subscription_ = 0;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

/// The platform's Sign in with Apple, where it exists.
class AppleSignIn {
public:
    virtual ~AppleSignIn() = default;
    /// Asks for the e-mail address and the full name; exactly one callback runs later.
    virtual void SignIn(std::function<void(const std::string& userIdentifier)> onSuccess,
                        std::function<void(const std::string& error)> onFailure) = 0;
    /// Lets the manager process pending platform callbacks (every frame).
    virtual void Update() {}
};

class AppleOAuth : public OAuth {
public:
    /// `platform`: none where Sign in with Apple is not supported (then the button does nothing).
    AppleOAuth(loginType kind, std::shared_ptr<AppleSignIn> platform);

    void Start();
    void Update();
    void StartOAuth() override;
    void SignInWithApple();

private:
    std::shared_ptr<AppleSignIn> platform_;
    std::shared_ptr<AppleSignIn> _appleAuthManager;
};

}  // namespace lumen
