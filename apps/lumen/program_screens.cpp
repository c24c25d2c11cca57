#include "program_screens.h"

#include "account/user_data_manager.h"
#include "platform/ui/engine.h"
#include "platform/ui/frame_time.h"
#include "server/main_web_server_promise.h"
#include "startup/initialization_manager.h"
#include "startup/program_texts.h"

namespace lumen {
namespace {

UserDataManager* Owner() { return UserDataManager::singleton; }

/// Start-up in charge and finding no game server.
InitializationManager* StartupWithoutServer() {
    InitializationManager* startup = InitializationManager::singleton;
    return startup && startup->IsRunning() && startup->connectionTrouble.shown ? startup : nullptr;
}

}  // namespace

ProgramScreens::ProgramScreens(LoadingView& view, Element& parent) {
    // Later screens draw over earlier ones: the update screen may come while loading is shown.
    loading = std::make_unique<LoadingScreenView>(view, parent);
    // The connection screen serves two cases: start-up finding no server (its explanation, the
    // next attempt at once) and requests failing in play (the owner's problem, a fetch).
    connection = std::make_unique<BlockingScreenView>(
        parent, "connectionScreen",
        BlockingScreenView::Texts{ProgramTexts::kNoConnectionTitle, MainWebServerPromise::kNoConnection,
                                  ProgramTexts::kReconnect, true},
        [] {
            if (InitializationManager* startup = StartupWithoutServer()) {
                startup->RetryNow();
            } else if (UserDataManager* owner = Owner()) {
                owner->TryReconnect();
            }
        });
    // A desktop program can be left from here; nothing else can be done while it is up.
    connection->AddSecondButton(ProgramTexts::kQuit, [this] { GetEngine().RequestQuit(); });
    update = std::make_unique<BlockingScreenView>(
        parent, "updateScreen",
        BlockingScreenView::Texts{ProgramTexts::kUpdateTitle, ProgramTexts::kUpdateMessage,
                                  ProgramTexts::kUpdateButton},
        [] {
            if (UserDataManager* owner = Owner()) owner->OpenAppLink();
        });
    exception = std::make_unique<BlockingScreenView>(
        parent, "exceptionScreen",
        BlockingScreenView::Texts{ProgramTexts::kErrorTitle, ProgramTexts::kErrorMessage,
                                  ProgramTexts::kContactSupport},
        [] {
            if (UserDataManager* owner = Owner()) owner->ContactSupport();
        });
}

void ProgramScreens::Update(const FrameTime& time) {
    UserDataManager* owner = Owner();
    if (owner && startOwner_) {
        startOwner_ = false;
        owner->Start();
    }
    if (owner) owner->Update();
    loading->Refresh(time);
    if (const InitializationManager* startup = StartupWithoutServer()) {
        connection->Refresh(true, startup->ConnectionTroubleText());
    } else {
        connection->Refresh(owner ? &owner->connectionScreen : nullptr);
    }
    update->Refresh(owner ? &owner->updateScreen : nullptr);
    exception->Refresh(owner ? &owner->exceptionScreen : nullptr);
}

}  // namespace lumen
