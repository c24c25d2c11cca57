// The player's gallery of saved cut-scenes, one group per story, in the public profile: is a
// cut-scene saved, save one (uploading the profile), remove one. Shared by the story's save
// button and the profile gallery; the two events tell views that listen.
#pragma once

#include <string>

#include "gameplay/scene_player_data.h"
#include "gameplay/scene_server.h"
#include "gameplay/scene_texts.h"
#include "platform/event.h"
#include "state/profile_public_data.h"

namespace lumen {

/// What the gallery is reached through; pointers may be null (then nothing can be saved).
struct CutsceneProfileAccess {
    IScenePlayerData* playerData = nullptr;
    ISceneServer* server = nullptr;
    const ISceneTexts* texts = nullptr;
};

class CutsceneSaveService {
public:
    static Event<const Cutscene&>& OnCutsceneSaved();
    static Event<const Cutscene&>& OnCutsceneRemoved();

    static bool IsCutsceneSaved(const CutsceneProfileAccess& access, const std::string& name,
                                const std::string& storyPath);
    /// Adds the cut-scene to its story's group (made when missing) and uploads the profile;
    /// true also when it was saved already (then nothing is sent). False without a profile.
    static bool TrySaveCutscene(const CutsceneProfileAccess& access, const std::string& name, const std::string& action,
                                const std::string& storyPath);
    /// Removes it (and its group once empty) and uploads the profile.
    static void RemoveLiked(const CutsceneProfileAccess& access, const Cutscene* cutscene);
    /// The first group holding a cut-scene of that story folder (any letter case); none when
    /// there is no such group or no profile.
    static CutscenesData* FindCategory(const CutsceneProfileAccess& access, const std::string& storyPath);
    /// The localized display name of the story whose folder is `storyPath` (the folder itself
    /// when the menu does not know it).
    static std::string ResolveCategoria(const CutsceneProfileAccess& access, const std::string& storyPath);
};

}  // namespace lumen
