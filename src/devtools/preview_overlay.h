// What a preview shows over the story: the word "preview" (no game server is asked, coins and
// prices are a local stand-in), a banner with the first error of a script that could not be
// reloaded, which stays until a good version is saved, and short notices of the live reload.
#pragma once

#include <string>

#include "platform/ui/scene_object.h"

namespace lumen {

class Element;
class ImageElement;
class ISceneTexts;
class TextElement;

class PreviewOverlay : public SceneObject {
public:
    /// Seconds a notice stays up at most (the live reload takes it down sooner when the story
    /// moves on).
    static constexpr double kNoticeSeconds = 10.0;

    /// Builds on `parent` (the scene's canvas, drawn over what is already on it).
    PreviewOverlay(Element& parent, const ISceneTexts* texts);

    void Update(const FrameTime& time) override;

    /// `headline` is a key of the program's texts; `detail` is shown as it is.
    void ShowError(const std::string& headline, const std::string& detail);
    void ClearError();
    void ShowNotice(const std::string& headline, const std::string& detail);
    void HideNotice();

    bool ErrorShown() const;
    bool NoticeShown() const;
    /// The texts on screen ("" when hidden).
    std::string ErrorText() const;
    std::string NoticeText() const;

    TextElement* previewLabel = nullptr;
    ImageElement* errorBanner = nullptr;
    TextElement* errorText = nullptr;
    ImageElement* noticeBanner = nullptr;
    TextElement* noticeText = nullptr;

private:
    std::string Text(const std::string& key) const;

    const ISceneTexts* texts_;
    double noticeShownAt_ = -1.0;
    bool noticeStarted_ = false;
};

}  // namespace lumen
