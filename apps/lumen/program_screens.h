// The screens that outlive every scene, on the engine's persistent canvas: the loading screen
// and the player-data owner's three blocking screens. It also gives the owner in charge its
// first-frame start and its per-frame update (the connection screen's rule).
#pragma once

#include <memory>

#include "platform/ui/scene_object.h"
#include "startup/views/blocking_screen_view.h"
#include "startup/views/loading_screen_view.h"

namespace lumen {

class LoadingView;
class UserDataManager;

class ProgramScreens : public SceneObject {
public:
    /// Builds the screens on `parent` (the persistent canvas); `view` must outlive them.
    ProgramScreens(LoadingView& view, Element& parent);

    void Update(const FrameTime& time) override;
    /// A new owner took charge: it is started on the next frame.
    void OwnerCreated() { startOwner_ = true; }

    std::unique_ptr<LoadingScreenView> loading;
    std::unique_ptr<BlockingScreenView> connection;
    std::unique_ptr<BlockingScreenView> update;
    std::unique_ptr<BlockingScreenView> exception;

private:
    bool startOwner_ = false;
};

}  // namespace lumen
