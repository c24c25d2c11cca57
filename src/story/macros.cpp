/*
 * Builds the effect objects behind tag lines and applies them. Macros::Create looks the tag up in
 * a table of factories, and the chosen constructor reads its parameters into typed fields at once.
 * Later, OnFinishedForming writes those fields into the frame, while OnEnter acts through the game
 * state, presenter or server that StoryRuntime hands out, doing nothing when it gets null.
 * WriteFields exports the same fields as JSON, with the shared ones first.
 */
#include "story/macros.h"

#include <functional>
#include <unordered_map>

#include "platform/debug_log.h"
#include "platform/random.h"
#include "story/story_frame.h"
#include "story/story_runtime.h"
#include "story/text_utils.h"

namespace lumen {

// [SECTION] Base

Macros::Macros(std::vector<std::string> parameters)
    : type(parameters.empty() ? std::string() : parameters[0]), referencedParams(std::move(parameters)) {}

// Only logs; construction goes on. With surplus parameters the macro is still made, while for a
// missing one that is needed the later Param call throws.
void Macros::CheckCount(size_t least, size_t most) const {
    size_t n = referencedParams.size();
    if (n < least || n > most) {
        DebugLog::Error(JoinText(referencedParams, ",") + " - ошибка с количеством аргументов в этой строке");
    }
}

// Returns a reference into referencedParams, so it must not be kept beyond the macro or a change
// to that vector.
const std::string& Macros::Param(size_t i) const {
    if (i >= referencedParams.size()) {
        throw MacroError("parameter " + std::to_string(i) + " of '" + type + "' is missing");
    }
    return referencedParams[i];
}

std::string Macros::LowerParam(size_t i) const { return ToLowerText(Param(i)); }

int32_t Macros::IntParam(size_t i) const {
    const std::string& text = Param(i);
    auto parsed = ParseInt32(text);
    if (!parsed) throw MacroError("'" + text + "' is not an integer");
    return *parsed;
}

// Overrides call this before adding their own keys, which keeps the shared keys in front.
void Macros::WriteFields(Json& out) const {
    out["type"] = type;
    out["referencedParams"] = referencedParams;
}

namespace {

// The largest size_t, so as an upper limit in CheckCount it can never be exceeded.
constexpr size_t kMany = static_cast<size_t>(-1);

using Factory = std::function<std::shared_ptr<Macros>(const std::vector<std::string>&)>;

// Wraps the constructor of one kind in a common signature, so the table can hold them all. T must
// derive from Macros and be constructible from the parameter list.
template <class T>
Factory Make() {
    return [](const std::vector<std::string>& p) { return std::make_shared<T>(p); };
}

const std::unordered_map<std::string, Factory>& Factories() {
    // Built on the first call and kept for the rest of the run. Keys are matched whole and
    // case-sensitively: "T" and "TITR" are separate tags, and "f" does not find "F".
    static const std::unordered_map<std::string, Factory> table = {
        {"TITR", Make<TitleMacros>()},        {"AP", Make<AchievementProposedMacros>()},
        {"PPL", Make<PPLMacros>()},           {"RAND", Make<RandomVariableMacros>()},
        {"E", Make<EmotionMacros>()},         {"G", Make<MiniGameMacros>()},
        {"F", Make<BackgroundMacros>()},      {"A", Make<AchievementMacros>()},
        {"C", Make<ClothesChangeMacros>()},   {"M", Make<MusicMacros>()},
        {"O", Make<OpenClothesMacros>()},     {"K", Make<CutSceneMacros>()},
        {"T", Make<TimerMacros>()},           {"W", Make<RestoreCharStateMacros>()},
        {"V", Make<AddInfoMacros>()},         {"MOVECAM", Make<MoveCameraMacros>()},
        {"S", Make<SaveCharStateMacros>()},   {"X", Make<SpecialCodeActionMacros>()},
        {"Z", Make<SoundMacros>()},           {"VID", Make<VideoMacros>()},
        {"PARTICLE", Make<ParticleMacros>()},
    };
    return table;
}

// Appends, so several screen macros on one frame queue up in the order they are applied. The plain
// view-model fields, such as background or music, are overwritten instead, and the last macro
// wins.
void AddScreen(StoryFrame& holder, ScreenType type, std::string subType, std::string action) {
    holder.sfvm.extraScreens.push_back(ExtraScreen{type, std::move(subType), std::move(action)});
}

}  // namespace

std::shared_ptr<Macros> Macros::Create(const std::vector<std::string>& parameters) {
    // An empty list must not be indexed; it gets an empty tag, which the table lacks, and takes
    // the unknown-tag path.
    const std::string tag = parameters.empty() ? std::string() : parameters[0];
    const auto& table = Factories();
    auto it = table.find(tag);
    if (it == table.end()) {
        // The hint in the message concerns Cyrillic letters: a Cyrillic "С" looks like the Latin
        // "C" but is a different key. The plain Macros returned has empty hooks, so the story
        // carries on without the effect.
        DebugLog::Error("Внимание, вы пытаетесь создать несуществующий макрос " + JoinText(parameters, ",") +
                        ". (Возможно он написан русской буквой)");
        return std::make_shared<Macros>(parameters);
    }
    return it->second(parameters);
}

// [SECTION] View-model kinds

BackgroundMacros::BackgroundMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    // "#F, Room" arrives as "F", "Room" and is stored as "room". For a bare "#F" the count error
    // is logged first and then LowerParam throws.
    CheckCount(2, 2);
    background = LowerParam(1);
}
void BackgroundMacros::OnFinishedForming(StoryFrame& holder) { holder.sfvm.background = background; }
void BackgroundMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["background"] = background;
}

MusicMacros::MusicMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(1, 2);
    // The name is optional. A bare "#M" stores an empty string, and OnFinishedForming still writes
    // it to the frame, replacing whatever music was set there before.
    music = referencedParams.size() > 1 ? LowerParam(1) : std::string();
}
void MusicMacros::OnFinishedForming(StoryFrame& holder) { holder.sfvm.music = music; }
void MusicMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["music"] = music;
}

SoundMacros::SoundMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(2, 2);
    sound = LowerParam(1);
}
void SoundMacros::OnFinishedForming(StoryFrame& holder) { holder.sfvm.sound = sound; }
void SoundMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["sound"] = sound;
}

PPLMacros::PPLMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(1, 2);
    // Optional in the same way as the music name: a bare "#PPL" writes an empty layer to the
    // frame.
    layer = referencedParams.size() > 1 ? LowerParam(1) : std::string();
}
void PPLMacros::OnFinishedForming(StoryFrame& holder) { holder.sfvm.postProcessLayer = layer; }
void PPLMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["layer"] = layer;
}

ParticleMacros::ParticleMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(2, 2);
    _particleType = LowerParam(1);
}
void ParticleMacros::OnFinishedForming(StoryFrame& holder) { holder.sfvm.particles = _particleType; }
void ParticleMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["_particleType"] = _particleType;
}

AddInfoMacros::AddInfoMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(2, kMany);
    // The commas the tokenizer split at come back, each followed by one space.
    addInfo = Param(1);
    // "#V, a,b , c" was split into "V", "a", "b", "c" and becomes "a, b, c". The spacing around
    // commas is therefore normalised, while the letter case is kept.
    for (size_t i = 2; i < referencedParams.size(); ++i) addInfo += ", " + referencedParams[i];
}
void AddInfoMacros::OnFinishedForming(StoryFrame& holder) { holder.sfvm.addInfo = addInfo; }
void AddInfoMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["addInfo"] = addInfo;
}

CutSceneMacros::CutSceneMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(3, 3);
    cutsceneName = LowerParam(1);
    action = LowerParam(2);
}
void CutSceneMacros::OnFinishedForming(StoryFrame& holder) {
    AddScreen(holder, ScreenType::CUT_SCENE, cutsceneName, action);
}
void CutSceneMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["cutsceneName"] = cutsceneName;
    out["action"] = action;
}

MiniGameMacros::MiniGameMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(2, 2);
    miniGameName = LowerParam(1);
}
void MiniGameMacros::OnFinishedForming(StoryFrame& holder) {
    AddScreen(holder, ScreenType::MINI_GAME, miniGameName, "");
}
void MiniGameMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["miniGameName"] = miniGameName;
}

TitleMacros::TitleMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(3, 3);
    background = LowerParam(1);
    // The text is fetched once, while the macro is being built, so the screen and the JSON show
    // the same string. The parameter is passed on in its written case, unlike the background name.
    text = StoryRuntime::GetText(Param(2));
}
// The title text travels in the action slot of the extra screen, and the background in the subType
// slot.
void TitleMacros::OnFinishedForming(StoryFrame& holder) { AddScreen(holder, ScreenType::TITLE, background, text); }
void TitleMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["background"] = background;
    out["text"] = text;
}

VideoMacros::VideoMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(2, 2);
    videoLink = LowerParam(1);
}
void VideoMacros::OnFinishedForming(StoryFrame& holder) { AddScreen(holder, ScreenType::VIDEO, videoLink, ""); }
void VideoMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["videoLink"] = videoLink;
}

SpecialCodeActionMacros::SpecialCodeActionMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(2, 2);
    specialCode = IntParam(1);
}
void SpecialCodeActionMacros::OnFinishedForming(StoryFrame& holder) {
    // Only code 1 has an effect here. Other integers are accepted and exported, but add no screen.
    if (specialCode == 1) AddScreen(holder, ScreenType::END_PANEL, "", "");
}
void SpecialCodeActionMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["specialCode"] = specialCode;
}

TimerMacros::TimerMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(3, 3);
    // "#T, 10, 2" gives duration 10 and defaultChoice 1. The subtraction below is done in 64 bits,
    // because taking 1 from the smallest int32_t would overflow, which is undefined for signed
    // integers.
    duration = IntParam(1);
    // The script counts options from 1.
    defaultChoice = int32_t(int64_t(IntParam(2)) - 1);
}
void TimerMacros::OnFinishedForming(StoryFrame& holder) {
    // The flag and both values are set together; a second timer on the same frame replaces the
    // values of the first.
    holder.sfvm.isTimedChoice = true;
    holder.sfvm.defaultTimerChoice = defaultChoice;
    holder.sfvm.timerDuration = duration;
}
void TimerMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["defaultChoice"] = defaultChoice;
    out["duration"] = duration;
}

RandomVariableMacros::RandomVariableMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(4, 4);
    varName = LowerParam(1);
    lowerBound = IntParam(2);
    upperBound = IntParam(3);
}
void RandomVariableMacros::OnFinishedForming(StoryFrame& holder) {
    // The draw happens when forming is finished, not on entry. The frame receives the drawn number
    // as a variable change, so the bounds are not consulted again when it is entered. Each holder
    // this is called for gets a draw of its own.
    int32_t drawn = Random::Range(lowerBound, upperBound);
    holder.variableChanges.push_back(std::make_shared<GameVariable>(varName, drawn));
}
void RandomVariableMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["varName"] = varName;
    out["lowerBound"] = lowerBound;
    out["upperBound"] = upperBound;
}

// [SECTION] Look kinds

ClothesChangeMacros::ClothesChangeMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(4, 4);
    hero = LowerParam(1);
    layer = LowerParam(2);
    newData = LowerParam(3);
}
// The Unchecked argument only selects this overload. The public constructor would log a count
// error and throw on the one-element list that EmotionMacros passes.
ClothesChangeMacros::ClothesChangeMacros(Unchecked, std::vector<std::string> p) : Macros(std::move(p)) {}
void ClothesChangeMacros::OnEnter() {
    // Changes the game state on entry rather than during forming, so the change takes place only
    // when the story reaches the frame.
    if (StoryGameState* state = StoryRuntime::GameState()) state->SetCharacterLayer(hero, layer, newData);
}
void ClothesChangeMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["hero"] = hero;
    out["layer"] = layer;
    out["newData"] = newData;
}

// An emotion is a clothes change on the "FaceState" layer: "#E, Smile" sets newData to "smile" and
// inherits OnEnter and WriteFields. The base is given just "C", so the original list survives only
// in p, and CheckCount, which looks at referencedParams, can't be used for it.
EmotionMacros::EmotionMacros(std::vector<std::string> p) : ClothesChangeMacros(Unchecked{}, {"C"}) {
    if (p.size() != 2) DebugLog::Error(JoinText(p, ",") + " - ошибка с количеством аргументов в этой строке");
    // Guards p[1] below. A list that is too long is merely logged above, and its extra entries are
    // ignored.
    if (p.size() < 2) throw MacroError("parameter 1 of 'E' is missing");
    layer = "FaceState";
    newData = ToLowerText(p[1]);
}
// The tag names no hero, so hero stays empty until this runs; it has to run before OnEnter, which
// passes hero on.
void EmotionMacros::OnFinishedForming(StoryFrame& holder) { hero = ToLowerText(holder.actor); }

OpenClothesMacros::OpenClothesMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(4, 4);
    showName = LowerParam(1);
    // Kept in its written case, unlike the two names around it.
    layer = Param(2);
    clothing = LowerParam(3);
}
void OpenClothesMacros::OnEnter() {
    // The layer goes first here, although the tag line gives the show name first. All three are
    // strings, so a swap would compile unnoticed.
    if (StoryGameState* state = StoryRuntime::GameState()) state->AddUnlockedClothing(layer, showName, clothing);
}
void OpenClothesMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["showName"] = showName;
    out["layer"] = layer;
    out["clothing"] = clothing;
}

SaveCharStateMacros::SaveCharStateMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(3, 3);
    hero = LowerParam(1);
    // Hero and state name are lower-cased here and in RestoreCharStateMacros alike, so "#S, Hero,
    // Evening" and "#W, hero, evening" refer to the same pair.
    saveState = LowerParam(2);
}
void SaveCharStateMacros::OnEnter() {
    if (StoryGameState* state = StoryRuntime::GameState()) state->SaveCharState(hero, saveState);
}
void SaveCharStateMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["hero"] = hero;
    out["saveState"] = saveState;
}

RestoreCharStateMacros::RestoreCharStateMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(3, 3);
    hero = LowerParam(1);
    saveState = LowerParam(2);
}
void RestoreCharStateMacros::OnEnter() {
    if (StoryGameState* state = StoryRuntime::GameState()) state->RestoreCharState(hero, saveState);
}
void RestoreCharStateMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["hero"] = hero;
    out["saveState"] = saveState;
}

// [SECTION] Camera and achievements

MoveCameraMacros::MoveCameraMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(2, 2);
    side = LowerParam(1);
}
void MoveCameraMacros::OnEnter() {
    StoryPresenter* presenter = StoryRuntime::Presenter();
    if (!presenter) return;
    // side is already in lower case, so "LEFT" works as well. Any word other than "left" or
    // "right", including a misspelt one, gives the middle position 0 without an error.
    presenter->SetBackgroundPosition(side == "left" ? 4 : side == "right" ? -4 : 0);
}
void MoveCameraMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["side"] = side;
}

AchievementMacros::AchievementMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(2, 3);
    achivID = IntParam(1);
    // Stays unset when the tag has no third parameter and is then exported as null. "#A, 5," does
    // have one, an empty string: it is exported as such, but OnEnter shows nothing for it.
    if (referencedParams.size() > 2) achievementText = referencedParams[2];
}
void AchievementMacros::OnEnter() {
    StoryServer* server = StoryRuntime::Server();
    if (!server) return;
    // Copied so that the callback doesn't need this macro, which may be gone by the time the
    // server answers. For the same reason the presenter and server are asked for again inside the
    // callback, with a new null check.
    std::optional<std::string> text = achievementText;
    server->GetAchievement(achivID, false, true, [text](bool success) {
        if (success && text && !text->empty()) {
            if (StoryPresenter* presenter = StoryRuntime::Presenter()) presenter->OnAchivementGot(*text);
        }
        // Runs after a failed request too; only the notice above depends on success.
        if (StoryServer* s = StoryRuntime::Server()) s->FetchGameServer();
    });
}
void AchievementMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["achivID"] = achivID;
    // Both branches are wrapped in Json because the conditional operator needs a common type.
    out["achievementText"] = achievementText ? Json(*achievementText) : Json(nullptr);
}

AchievementProposedMacros::AchievementProposedMacros(std::vector<std::string> p) : Macros(std::move(p)) {
    CheckCount(2, 3);
    achivID = IntParam(1);
}
void AchievementProposedMacros::OnEnter() {
    StoryServer* server = StoryRuntime::Server();
    if (!server) return;
    // Captured by value in place of this, so the callback doesn't depend on the macro's lifetime.
    int32_t id = achivID;
    // The two flags are the reverse of those AchievementMacros passes, and they are all that sets
    // the two requests apart. Swapping them would still compile.
    server->GetAchievement(id, true, false, [id](bool success) {
        if (success) {
            if (StoryPresenter* presenter = StoryRuntime::Presenter()) presenter->OnAchivementProposed(id);
        }
        if (StoryServer* s = StoryRuntime::Server()) s->FetchGameServer();
    });
}
void AchievementProposedMacros::WriteFields(Json& out) const {
    Macros::WriteFields(out);
    out["achivID"] = achivID;
}

}  // namespace lumen
