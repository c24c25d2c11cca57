/*
 * Swaps the sprite of a picture element when the language changes. It is built on the text
 * setter's NoText constructor, which enters it in the list of live setters without a text, so
 * UpdateAll reaches it through the virtual UpdateLanguage.
 */
#include "startup/localization_image_setter.h"

#include "startup/localization_service.h"

namespace lumen {

LocalizationImageSetter::LocalizationImageSetter(LocalizedImageTarget* image, LocalizedPictures pictures)
    : LocalizationKeyTextSetter(NoText{}),
      ruImage(std::move(pictures.ruImage)),
      enImage(std::move(pictures.enImage)),
      deImage(std::move(pictures.deImage)),
      trImage(std::move(pictures.trImage)),
      esImage(std::move(pictures.esImage)),
      ptImage(std::move(pictures.ptImage)),
      m_Image(image) {
    // Runs after the members are set, as it needs both the element and the pictures. The qualified
    // call never reaches an override in a further derived class.
    LocalizationImageSetter::UpdateLanguage();
}

void LocalizationImageSetter::EnsureInitialized() {
    // The picture element is handed over at construction; nothing more to find.
    started = true;
}

SpritePtr LocalizationImageSetter::PictureFor(const std::string& language) const {
    if (language == "ru") return ruImage;
    if (language == "de") return deImage;
    if (language == "es") return esImage;
    if (language == "tr") return trImage;
    if (language == "pt") return ptImage ? ptImage : esImage;
    return enImage;
}

void LocalizationImageSetter::UpdateLanguage() {
    EnsureInitialized();
    if (!m_Image) return;
    m_Image->SetSprite(PictureFor(LocalizationService::CurrentLanguage()));
}

}  // namespace lumen
