// Links that open the program from outside: a sign-in page's return (lumen://oauth?id=…&type=…)
// and a move to another of the program's servers (lumen://server?link=SERVER, SERVER exactly one
// of the configured servers). Taken from the command line and from later starts
// (`lumen --open-url URL`) over the local socket, checked, and handed to the sign-in components
// and the player-data owner once the menu is on screen. A link that arrives during start-up or a
// story waits until then; a bad one is refused with a log line.
#pragma once

#include <deque>
#include <optional>
#include <string>

#include "platform/link_handover.h"
#include "platform/ui/scene_object.h"

namespace lumen {

class Engine;

class DeepLinkReceiver : public SceneObject {
public:
    /// The scene in which links are delivered.
    static constexpr const char* kDeliveryScene = "Menu";

    explicit DeepLinkReceiver(Engine& engine) : engine_(engine) {}

    /// Why the link is refused; none when it may be delivered.
    static std::optional<std::string> Refusal(const std::string& link);
    /// Checks the link and keeps it for delivery; false (with a log line) when refused.
    bool Accept(const std::string& link);
    /// Listens for later starts' links in the data folder.
    void Listen(const std::filesystem::path& dataFolder);

    void Update(const FrameTime& time) override;
    void OnDestroy() override { Close(); }
    /// Stops listening (the socket file goes).
    void Close() { listener_.Stop(); }

    size_t Pending() const { return pending_.size(); }

private:
    Engine& engine_;
    LinkHandoverListener listener_;
    std::deque<std::string> pending_;
};

}  // namespace lumen
