// Shows the picture of the current language on a picture element (Portuguese falls back to
// the Spanish picture, unknown languages to the English one).
#pragma once

#include "platform/image.h"
#include "startup/localization_key_text_setter.h"

namespace lumen {

/// The little a picture setter needs of a picture element.
class LocalizedImageTarget {
public:
    virtual ~LocalizedImageTarget() = default;
    virtual void SetSprite(SpritePtr sprite) = 0;
};

struct LocalizedPictures {
    SpritePtr ruImage, enImage, deImage, trImage, esImage, ptImage;
};

class LocalizationImageSetter : public LocalizationKeyTextSetter {
public:
    /// The picture may be null (the setter then does nothing). It updates itself at once.
    LocalizationImageSetter(LocalizedImageTarget* image, LocalizedPictures pictures);

    void EnsureInitialized() override;
    void UpdateLanguage() override;

    /// The picture for a language code (compared exactly).
    SpritePtr PictureFor(const std::string& language) const;

    SpritePtr ruImage, enImage, deImage, trImage, esImage, ptImage;

protected:
    LocalizedImageTarget* m_Image = nullptr;
    bool started = false;
};

}  // namespace lumen
