#include "start_scene.h"

#include "account/user_data_manager.h"
#include "lumen_program.h"
#include "platform/ui/image_element.h"
#include "platform/ui/scene.h"
#include "platform/ui/scene_registry.h"
#include "startup/initialization_manager.h"

namespace lumen {

void RegisterStartScene(LumenProgram& program) {
    RegisterScene(LumenProgram::kStartScene, [&program](Scene& scene) {
        auto& background = scene.Root().Add<ImageElement>();
        background.SetName("startBackground");
        background.Stretch();
        background.SetColor(Color::FromRgba8(22, 17, 36, 255));

        // An owner made afresh (first start, full reload, or a server switch, which destroys
        // the old one) has empty records, so the sequence must run again to fill them, also
        // when the start-up manager of an earlier run is still in charge.
        const bool freshOwner = !UserDataManager::singleton || UserDataManager::fullReload;
        UserDataManager::CreateInStartScene(program.OwnerServices());
        if (freshOwner) program.OwnerCreated();
        if (freshOwner && InitializationManager::singleton) InitializationManager::fullReload = true;
        InitializationManager::CreateInStartScene(program.StartupEnvironment());
    });
}

}  // namespace lumen
