// What other players may see of the player: name, registration time, chosen profile elements
// and the cut-scenes saved per story.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/json_record.h"
#include "state/time_text.h"

namespace lumen {

struct Cutscene {
    std::string Name;
    std::string Action;
    std::string storyPath;
};

/// The cut-scenes saved from one story; a group is removed with its last cut-scene.
struct CutscenesData {
    std::string Category;
    std::vector<Cutscene> Cutscenes;
};

struct ProfilePublicData {
    std::string username;
    std::string registrationDate;
    std::string SelectedIcon;
    std::string SelectedBorder;
    std::string SelectedTicket;
    std::vector<CutscenesData> UserCutscenes;

    /// The record a new account is registered with.
    static ProfilePublicData ForNewAccount(TimeText::TimePoint now = TimeText::Now());

    /// Time from `registrationDate` to now (UTC); zero when the date cannot be read.
    std::chrono::seconds SinceRegistration(TimeText::TimePoint now = TimeText::Now()) const;
};

LUMEN_RECORD(Cutscene, Name, Action, storyPath)
LUMEN_RECORD(CutscenesData, Category, Cutscenes)
LUMEN_RECORD(ProfilePublicData, username, registrationDate, SelectedIcon, SelectedBorder, SelectedTicket, UserCutscenes)

}  // namespace lumen
