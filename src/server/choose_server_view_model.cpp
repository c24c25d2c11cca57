/*
 * Turns the candidate list, the current server link and one response time per candidate into the
 * panel's text and buttons. Start resets the times and sends the first round of requests; their
 * callbacks fill pingToServers later, and Update rebuilds the whole view from it each time it
 * runs. One index ties possibleServerLinks, serverNames, pingToServers and serverButtons together,
 * and it is also the id that SelectServer takes.
 */
#include "server/choose_server_view_model.h"

#include <cmath>
#include <limits>

#include "server/link_manager.h"
#include "server/server_environment.h"

namespace lumen {

ChooseServerViewModel::ChooseServerViewModel(std::vector<std::string> names, TextLookup getText)
    : serverNames(std::move(names)), getText_(std::move(getText)) {}

ChooseServerViewModel::~ChooseServerViewModel() = default;

std::string ChooseServerViewModel::Text(const std::string& key) const { return getText_ ? getText_(key) : key; }

void ChooseServerViewModel::Start() {
    pingToServers.assign(LinkManager::possibleServerLinks.size(), std::numeric_limits<float>::infinity());
    CheckLatency();
}

void ChooseServerViewModel::SendPing() { CheckLatency(); }

void ChooseServerViewModel::CheckLatency() {
    std::shared_ptr<HttpClient> http = ServerEnvironment::Http();
    const auto& links = LinkManager::possibleServerLinks;
    // The candidate list may have changed length since Start: resize keeps the times already
    // measured and gives new slots infinity, the mark for not measured yet.
    if (pingToServers.size() != links.size()) {
        pingToServers.resize(links.size(), std::numeric_limits<float>::infinity());
    }
    for (size_t i = 0; i < links.size(); ++i) {
        if (!http) {
            pingToServers[i] = kFailedPing;
            continue;
        }
        HttpRequest request;
        request.method = HttpMethod::Head;
        request.url = links[i] + "/api/health.php";
        request.timeout = kPingTimeout;
        auto start = std::chrono::steady_clock::now();
        // The weak pointer expires with the view model, so a late answer is dropped before any
        // member is touched.
        std::weak_ptr<int> life = life_;
        http->Send(std::move(request), [this, life, i, start](HttpResponse response) {
            if (life.expired() || i >= pingToServers.size()) return;
            auto elapsed = std::chrono::steady_clock::now() - start;
            // Status 0 stands for no answer at all. A quick 404 still stores kFailedPing, while a
            // 200 after 83.6 ms stores 83.
            bool failed = response.status == 0 || response.status >= 400;
            pingToServers[i] =
                failed ? kFailedPing : float(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
        });
    }
}

std::string ChooseServerViewModel::CurrentServerName() const {
    const auto& links = LinkManager::possibleServerLinks;
    // Stops at the shorter list, so a current server without a name falls through to its link.
    for (size_t i = 0; i < links.size() && i < serverNames.size(); ++i) {
        if (links[i] == LinkManager::serverLink) return serverNames[i];
    }
    return LinkManager::serverLink;
}

void ChooseServerViewModel::Update(int64_t frameCount) {
    RefreshView();
    // Frames 0, 250 and 500 measure; between them the last stored times stay on view.
    if (frameCount % kMeasureEveryFrames == 0) CheckLatency();
}

void ChooseServerViewModel::RefreshView() {
    const auto& links = LinkManager::possibleServerLinks;
    std::string text = Text(kCurrentServer) + " " + Text(CurrentServerName()) + "\n\n" + Text(kStatus) + "\n";
    chooseServerView.serverButtons.resize(links.size());
    for (size_t i = 0; i < links.size(); ++i) {
        std::string name = i < serverNames.size() ? serverNames[i] : links[i];
        float ping = i < pingToServers.size() ? pingToServers[i] : std::numeric_limits<float>::infinity();
        // Not measured yet: shown as the log shows an infinite sample.
        std::string pingText = std::isinf(ping) ? "∞" : std::to_string(int64_t(ping));
        text += Text(name) + " - " + pingText + " ms\n";
        chooseServerView.serverButtons[i].label = Text(kConnectTo) + " " + Text(name);
        chooseServerView.serverButtons[i].active = links[i] != LinkManager::serverLink;
    }
    text += "\n" + Text(kSwitchWarning);
    chooseServerView.descriptionText = std::move(text);
}

void ChooseServerViewModel::SelectServer(int32_t serverID) { LinkManager::SetLinkByID(serverID); }

}  // namespace lumen
