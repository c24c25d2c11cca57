// The story scene's requests sent to the game server through the request layer.
#pragma once

#include "gameplay/scene_server.h"

namespace lumen {

class GameServerRequests : public ISceneServer {
public:
    void MakeChoice(int32_t pricedID, RequestCallbacks callbacks) override;
    void MakeTicket(RequestCallbacks callbacks) override;
    void FetchGameServer(std::function<void()> onDone = {}) override;
    void UpdateProfilePublicData(const ProfilePublicData& profile, RequestCallbacks callbacks = {}) override;
};

}  // namespace lumen
