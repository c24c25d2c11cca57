// The effect of a tag line ("#F, room", "#E, smile", ...): one base class and its 21 kinds.
// A macro is made once while the frame graph is built; it writes into its frames' view models
// when forming is finished, and acts on the game state or the server when its frame is entered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/json_record.h"

namespace lumen {

class StoryFrame;

/// A tag line that cannot be made into its macro (a needed parameter missing, a bad number).
class MacroError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Macros {
public:
    /// The tag (first parameter of the tag line).
    std::string type;
    /// The tag line's parameters, tag first.
    std::vector<std::string> referencedParams;

    /// Stores `type` and `referencedParams` only (the plain macro of an unknown tag).
    explicit Macros(std::vector<std::string> parameters);
    virtual ~Macros() = default;

    virtual void OnFinishedForming(StoryFrame& holder) {}
    virtual void OnEnter() {}
    virtual void OnExit() {}

    /// The class name as written in tool output ("BackgroundMacros").
    virtual const char* ClassName() const { return "Macros"; }
    /// Writes "type", "referencedParams" and then the kind's own fields in declared order.
    virtual void WriteFields(Json& out) const;

    /// Makes the macro for a tag line; an unknown tag is reported and gives a plain Macros.
    /// Throws MacroError when the tag's macro cannot be made.
    static std::shared_ptr<Macros> Create(const std::vector<std::string>& parameters);

protected:
    /// Logs the count error unless the number of parameters (tag included) is in [least, most].
    void CheckCount(size_t least, size_t most) const;
    /// Parameter i (the tag is 0); throws MacroError when missing.
    const std::string& Param(size_t i) const;
    std::string LowerParam(size_t i) const;
    int32_t IntParam(size_t i) const;
};

class TitleMacros : public Macros {
public:
    std::string background;
    std::string text;
    explicit TitleMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "TitleMacros"; }
    void WriteFields(Json& out) const override;
};

class AchievementProposedMacros : public Macros {
public:
    int32_t achivID = 0;
    explicit AchievementProposedMacros(std::vector<std::string> parameters);
    void OnEnter() override;
    const char* ClassName() const override { return "AchievementProposedMacros"; }
    void WriteFields(Json& out) const override;
};

class PPLMacros : public Macros {
public:
    std::string layer;
    explicit PPLMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "PPLMacros"; }
    void WriteFields(Json& out) const override;
};

class RandomVariableMacros : public Macros {
public:
    std::string varName;
    int32_t lowerBound = 0;
    int32_t upperBound = 0;
    explicit RandomVariableMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "RandomVariableMacros"; }
    void WriteFields(Json& out) const override;
};

class ClothesChangeMacros : public Macros {
public:
    std::string hero;
    std::string layer;
    std::string newData;
    explicit ClothesChangeMacros(std::vector<std::string> parameters);
    void OnEnter() override;
    const char* ClassName() const override { return "ClothesChangeMacros"; }
    void WriteFields(Json& out) const override;

protected:
    struct Unchecked {};
    /// For the emotion kind, which stores and checks its own parameters.
    ClothesChangeMacros(Unchecked, std::vector<std::string> parameters);
};

class EmotionMacros : public ClothesChangeMacros {
public:
    /// Type "C", referencedParams ["C"], layer "FaceState", newData = p1 in lower case.
    explicit EmotionMacros(std::vector<std::string> parameters);
    /// The speaker of the holder becomes the hero (the holder told last wins).
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "EmotionMacros"; }
};

class MiniGameMacros : public Macros {
public:
    std::string miniGameName;
    explicit MiniGameMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "MiniGameMacros"; }
    void WriteFields(Json& out) const override;
};

class BackgroundMacros : public Macros {
public:
    std::string background;
    explicit BackgroundMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "BackgroundMacros"; }
    void WriteFields(Json& out) const override;
};

class AchievementMacros : public Macros {
public:
    int32_t achivID = 0;
    /// None when the tag gives no text.
    std::optional<std::string> achievementText;
    explicit AchievementMacros(std::vector<std::string> parameters);
    void OnEnter() override;
    const char* ClassName() const override { return "AchievementMacros"; }
    void WriteFields(Json& out) const override;
};

class MusicMacros : public Macros {
public:
    std::string music;
    explicit MusicMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "MusicMacros"; }
    void WriteFields(Json& out) const override;
};

class OpenClothesMacros : public Macros {
public:
    std::string showName;
    std::string layer;
    std::string clothing;
    explicit OpenClothesMacros(std::vector<std::string> parameters);
    void OnEnter() override;
    const char* ClassName() const override { return "OpenClothesMacros"; }
    void WriteFields(Json& out) const override;
};

class CutSceneMacros : public Macros {
public:
    std::string cutsceneName;
    std::string action;
    explicit CutSceneMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "CutSceneMacros"; }
    void WriteFields(Json& out) const override;
};

class TimerMacros : public Macros {
public:
    int32_t defaultChoice = 0;
    int32_t duration = 0;
    explicit TimerMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "TimerMacros"; }
    void WriteFields(Json& out) const override;
};

class RestoreCharStateMacros : public Macros {
public:
    std::string hero;
    std::string saveState;
    explicit RestoreCharStateMacros(std::vector<std::string> parameters);
    void OnEnter() override;
    const char* ClassName() const override { return "RestoreCharStateMacros"; }
    void WriteFields(Json& out) const override;
};

class AddInfoMacros : public Macros {
public:
    std::string addInfo;
    explicit AddInfoMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "AddInfoMacros"; }
    void WriteFields(Json& out) const override;
};

class MoveCameraMacros : public Macros {
public:
    std::string side;
    explicit MoveCameraMacros(std::vector<std::string> parameters);
    void OnEnter() override;
    const char* ClassName() const override { return "MoveCameraMacros"; }
    void WriteFields(Json& out) const override;
};

class SaveCharStateMacros : public Macros {
public:
    std::string hero;
    std::string saveState;
    explicit SaveCharStateMacros(std::vector<std::string> parameters);
    void OnEnter() override;
    const char* ClassName() const override { return "SaveCharStateMacros"; }
    void WriteFields(Json& out) const override;
};

class SpecialCodeActionMacros : public Macros {
public:
    int32_t specialCode = 0;
    explicit SpecialCodeActionMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "SpecialCodeActionMacros"; }
    void WriteFields(Json& out) const override;
};

class SoundMacros : public Macros {
public:
    std::string sound;
    explicit SoundMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "SoundMacros"; }
    void WriteFields(Json& out) const override;
};

class VideoMacros : public Macros {
public:
    std::string videoLink;
    explicit VideoMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "VideoMacros"; }
    void WriteFields(Json& out) const override;
};

class ParticleMacros : public Macros {
public:
    std::string _particleType;
    explicit ParticleMacros(std::vector<std::string> parameters);
    void OnFinishedForming(StoryFrame& holder) override;
    const char* ClassName() const override { return "ParticleMacros"; }
    void WriteFields(Json& out) const override;
};

}  // namespace lumen
