#include "program_screens.h"

#include "account/user_data_manager.h"
#include "platform/ui/frame_time.h"

namespace lumen {
namespace {

UserDataManager* Owner() { return UserDataManager::singleton; }

}  // namespace

ProgramScreens::ProgramScreens(LoadingView& view, Element& parent) {
    // Later screens draw over earlier ones: the update screen may come while loading is shown.
    loading = std::make_unique<LoadingScreenView>(view, parent);
    connection = std::make_unique<BlockingScreenView>(
        parent, "connectionScreen",
        BlockingScreenView::Texts{"Нет соединения", "Нет связи с сервером", "Переподключиться"}, [] {
            if (UserDataManager* owner = Owner()) owner->TryReconnect();
        });
    update = std::make_unique<BlockingScreenView>(
        parent, "updateScreen",
        BlockingScreenView::Texts{"Доступно обновление",
                                  "Вышла новая версия игры. Обновите приложение, чтобы продолжить.", "Обновить"},
        [] {
            if (UserDataManager* owner = Owner()) owner->OpenAppLink();
        });
    exception = std::make_unique<BlockingScreenView>(
        parent, "exceptionScreen",
        BlockingScreenView::Texts{"Что-то пошло не так", "Произошла непредвиденная ошибка.", "Написать в поддержку"},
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
    connection->Refresh(owner ? &owner->connectionScreen : nullptr);
    update->Refresh(owner ? &owner->updateScreen : nullptr);
    exception->Refresh(owner ? &owner->exceptionScreen : nullptr);
}

}  // namespace lumen
