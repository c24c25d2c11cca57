// The game-server requests the menus send, with their callbacks on the main thread. A callback
// that arrives after its scene went finds its `alive` token expired and does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumen::menu_requests {

using Alive = std::weak_ptr<int>;

/// The fetch of GameServerData; `onDone` runs when it answers, either way.
void FetchGameServer(Alive alive, std::function<void()> onDone = {});
/// The signed earn request (negative amounts spend); `onDone` runs on any answer with whether
/// the server took it.
void AskServerToEarn(Alive alive, int32_t ticket, int32_t gold, std::optional<std::string> slotsStoryTAG,
                     std::optional<std::string> etude_definition, std::function<void(bool taken)> onDone);
/// Spends one ticket: `onSuccess` when paid, then `onResolved` on any answer.
void MakeTicket(Alive alive, std::function<void()> onSuccess, std::function<void()> onResolved);

}  // namespace lumen::menu_requests
