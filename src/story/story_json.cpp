/*
 * Turns frames, tokens and log lines into JSON, with StoryFrameToJson calling the smaller
 * converters for its nested parts. Enumerations are written as names instead of numbers, and links
 * between frames stay plain ids. Lists keep their order. Pointers in the lists are followed
 * without a check, so the entries must not be null.
 */
#include "story/story_json.h"

namespace lumen {

Json TokenEntryToJson(const tokenEntry& token) {
    Json j = Json::object();
    j["token"] = std::string(TokensName(token.token));
    j["parameters"] = token.parameters;
    return j;
}

Json ExtraScreenToJson(const ExtraScreen& screen) {
    Json j = Json::object();
    j["type"] = std::string(ScreenTypeName(screen.type));
    j["subType"] = screen.subType;
    j["action"] = screen.action;
    return j;
}

// The values are written as they stand, so "None" and an empty string remain different in the
// output.
Json ViewModelToJson(const StoryFrameViewModel& m) {
    Json j = Json::object();
    j["background"] = m.background;
    j["music"] = m.music;
    j["sound"] = m.sound;
    j["addInfo"] = m.addInfo;
    j["postProcessLayer"] = m.postProcessLayer;
    j["particles"] = m.particles;
    // Starting from an array, not a default value, makes an empty list come out as [] instead of
    // null; the other lists are built the same way.
    Json screens = Json::array();
    for (const auto& s : m.extraScreens) screens.push_back(ExtraScreenToJson(s));
    j["extraScreens"] = std::move(screens);
    j["isTimedChoice"] = m.isTimedChoice;
    j["defaultTimerChoice"] = m.defaultTimerChoice;
    j["timerDuration"] = m.timerDuration;
    return j;
}

Json ChoiceToJson(const StoryFrameChoice& c) {
    Json j = Json::object();
    j["type"] = std::string(ChoiceTypeName(c.type));
    j["choiceText"] = c.choiceText;
    j["exitFrame"] = c.exitFrame;
    j["choiceVariableSave"] = c.choiceVariableSave;
    j["isOnceChoice"] = c.isOnceChoice;
    j["character"] = c.character;
    j["layer"] = c.layer;
    j["updatedLook"] = c.updatedLook;
    j["pricedID"] = c.pricedID;
    j["price"] = c.price;
    j["itemTexture"] = c.itemTexture;
    j["statName"] = c.statName;
    j["statLevel"] = c.statLevel;
    return j;
}

// The class name tells a reader which fields to expect. WriteFields adds to the same object, so a
// macro must not use the key "class" for a field of its own.
Json MacrosToJson(const Macros& macro) {
    Json j = Json::object();
    j["class"] = macro.ClassName();
    macro.WriteFields(j);
    return j;
}

Json StoryFrameToJson(const StoryFrame& f) {
    Json j = Json::object();
    j["id"] = f.id;
    j["type"] = std::string(FrameTypeName(f.type));
    j["actor"] = f.actor;
    j["line"] = f.line;
    j["sfvm"] = ViewModelToJson(f.sfvm);
    j["section"] = f.section;
    Json choices = Json::array();
    for (const auto& c : f.choices) choices.push_back(ChoiceToJson(*c));
    j["choices"] = std::move(choices);
    Json macroses = Json::array();
    for (const auto& m : f.macroses) macroses.push_back(MacrosToJson(*m));
    j["macroses"] = std::move(macroses);
    Json changes = Json::array();
    // Relies on the conversion that GameVariable has to Json, so its fields are decided there.
    for (const auto& v : f.variableChanges) changes.push_back(Json(*v));
    j["variableChanges"] = std::move(changes);
    Json conditions = Json::array();
    // Just the text of the condition is kept, not its parsed form.
    for (const auto& b : f.branchConditions) conditions.push_back(b->rawExpression);
    j["branchConditions"] = std::move(conditions);
    j["negativeBranchFrame"] = f.negativeBranchFrame;
    j["needsPositiveConnect"] = f.needsPositiveConnect;
    j["exitSection"] = f.exitSection;
    j["exitFrame"] = f.exitFrame;
    return j;
}

// Frames appear in list order, which need not match their ids; a reader should follow exitFrame
// through "id" and not through the array position.
Json FramesToJson(const FrameList& frames) {
    Json j = Json::array();
    for (const auto& f : frames) j.push_back(StoryFrameToJson(*f));
    return j;
}

// Keeps the order in which the lines were given, with the level as a name beside the text.
Json LogLinesToJson(const std::vector<LogLine>& lines) {
    Json j = Json::array();
    for (const auto& l : lines) {
        Json e = Json::object();
        e["level"] = std::string(LogLevelName(l.level));
        e["text"] = l.text;
        j.push_back(std::move(e));
    }
    return j;
}

}  // namespace lumen
