// The server panel of the settings: the current server, every candidate's response time, and
// a button per other candidate that switches to it (which costs the local progress).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumen {

/// What the panel shows; the screen draws it and reports presses to SelectServer.
struct ChooseServerView {
    struct ServerButton {
        std::string label;
        bool active = false;
    };
    std::string descriptionText;
    std::vector<ServerButton> serverButtons;
};

class ChooseServerViewModel {
public:
    using TextLookup = std::function<std::string(const std::string& key)>;

    static constexpr float kFailedPing = 9999.0f;
    static constexpr int64_t kMeasureEveryFrames = 250;
    /// The panel's own measurements are bounded: one that runs out counts as failed.
    static constexpr std::chrono::seconds kPingTimeout{5};

    // The panel's texts (localization keys).
    static constexpr const char* kCurrentServer = "Текущий сервер:";
    static constexpr const char* kStatus = "Статус:";
    static constexpr const char* kConnectTo = "Подключится к";
    static constexpr const char* kSwitchWarning = "Внимание. Смена сервера может привести к потере прогресса.";

    /// serverNames: one display-name key per candidate (LinkManager::possibleServerLinks).
    ChooseServerViewModel(std::vector<std::string> serverNames, TextLookup getText = {});
    ~ChooseServerViewModel();

    ChooseServerView chooseServerView;
    /// Milliseconds per candidate; infinite until measured.
    std::vector<float> pingToServers;
    std::vector<std::string> serverNames;

    /// When the panel opens: every ping unknown, then measured.
    void Start();
    /// Every frame: names, buttons and text; measures again on every 250th frame.
    void Update(int64_t frameCount);
    /// Bound to the measure button.
    void SendPing();
    /// Bound to the server buttons.
    void SelectServer(int32_t serverID);
    /// One HEAD to each candidate's health check; results arrive on the main thread.
    void CheckLatency();

    /// The display name of the current server, or its link when it is none of the candidates.
    std::string CurrentServerName() const;

private:
    void RefreshView();
    std::string Text(const std::string& key) const;

    TextLookup getText_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace lumen
