/*
 * Keeps the player's saved cut-scenes as groups inside the public profile. Finding, saving and
 * removing all start from the profile that the access struct leads to, and stop early without one.
 * Saving and removing change the lists in memory, then upload the whole profile, and raise their
 * event last, so a listener already sees the new lists. A story's group is recognised by the story
 * path of the cut-scenes in it, not by its own title, so an empty group could not be found again.
 */
#include "gameplay/cutscene_save_service.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "story/text_utils.h"

namespace lumen {
namespace {

ProfilePublicData* Profile(const CutsceneProfileAccess& access) {
    return access.playerData ? access.playerData->ProfilePublic() : nullptr;
}

// Without a server only the sending is skipped: the change in the local profile stands and the
// callers still raise their event.
void Upload(const CutsceneProfileAccess& access, const ProfilePublicData& profile) {
    if (access.server) access.server->UpdateProfilePublicData(profile);
}

}  // namespace

// The function-local static is built on first use, so a subscriber in another source file gets a
// ready event whatever the order of start-up.
Event<const Cutscene&>& CutsceneSaveService::OnCutsceneSaved() {
    static Event<const Cutscene&> event;
    return event;
}

Event<const Cutscene&>& CutsceneSaveService::OnCutsceneRemoved() {
    static Event<const Cutscene&> event;
    return event;
}

// The result points into the profile's own vector: adding or erasing groups can leave it dangling,
// so look it up again after such a change.
CutscenesData* CutsceneSaveService::FindCategory(const CutsceneProfileAccess& access, const std::string& storyPath) {
    ProfilePublicData* profile = Profile(access);
    if (!profile) return nullptr;
    const std::string wanted = ToLowerText(storyPath);
    for (CutscenesData& group : profile->UserCutscenes) {
        for (const Cutscene& cutscene : group.Cutscenes) {
            if (ToLowerText(cutscene.storyPath) == wanted) return &group;
        }
    }
    return nullptr;
}

// Gives a new group its title. Without a text service the story's untranslated storyShowName is
// returned; without a matching story, the path itself.
std::string CutsceneSaveService::ResolveCategoria(const CutsceneProfileAccess& access, const std::string& storyPath) {
    const MenuData* menu = access.playerData ? access.playerData->Menu() : nullptr;
    if (menu) {
        const std::string wanted = ToLowerText(storyPath);
        for (const StoryData& story : menu->StoryData) {
            if (ToLowerText(story.storyPathName) != wanted) continue;
            return access.texts ? access.texts->GetText(story.storyShowName) : story.storyShowName;
        }
    }
    return storyPath;
}

// The path is matched in any letter case, the name exactly.
bool CutsceneSaveService::IsCutsceneSaved(const CutsceneProfileAccess& access, const std::string& name,
                                          const std::string& storyPath) {
    const CutscenesData* group = FindCategory(access, storyPath);
    if (!group) return false;
    return std::any_of(group->Cutscenes.begin(), group->Cutscenes.end(),
                       [&](const Cutscene& cutscene) { return cutscene.Name == name; });
}

bool CutsceneSaveService::TrySaveCutscene(const CutsceneProfileAccess& access, const std::string& name,
                                          const std::string& action, const std::string& storyPath) {
    ProfilePublicData* profile = Profile(access);
    if (!profile) {
        DebugLog::Warning("[CutsceneSaveService] profilePublicData == null, сохранение невозможно");
        return false;
    }
    CutscenesData* group = FindCategory(access, storyPath);
    if (!group) {
        // A new group is found again by the cut-scene appended to it below.
        profile->UserCutscenes.push_back(CutscenesData{ResolveCategoria(access, storyPath), {}});
        // Taken after the push_back, because growing the vector may move the groups.
        group = &profile->UserCutscenes.back();
    }
    // Within a group the name alone decides, so saving a known name with another action keeps the
    // stored action.
    for (const Cutscene& saved : group->Cutscenes) {
        if (saved.Name == name) return true;
    }
    Cutscene cutscene{name, action, storyPath};
    group->Cutscenes.push_back(cutscene);
    Upload(access, *profile);
    OnCutsceneSaved().Raise(cutscene);
    return true;
}

void CutsceneSaveService::RemoveLiked(const CutsceneProfileAccess& access, const Cutscene* cutscene) {
    ProfilePublicData* profile = Profile(access);
    if (!cutscene || !profile) return;
    const Cutscene removed = *cutscene;  // the pointer may point into the group
    CutscenesData* group = FindCategory(access, removed.storyPath);
    if (!group) return;
    auto& list = group->Cutscenes;
    list.erase(
        std::remove_if(list.begin(), list.end(),
                       [&](const Cutscene& c) { return c.Name == removed.Name && c.storyPath == removed.storyPath; }),
        list.end());
    // This may destroy the group that `group` and `list` refer to, so neither may be used below.
    // Empty groups of any story go in the same sweep.
    auto& groups = profile->UserCutscenes;
    groups.erase(
        std::remove_if(groups.begin(), groups.end(), [](const CutscenesData& g) { return g.Cutscenes.empty(); }),
        groups.end());
    Upload(access, *profile);
    OnCutsceneRemoved().Raise(removed);
}

}  // namespace lumen
