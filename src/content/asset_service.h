// Typed look-ups of what the loader holds: each builds the lower-case cache paths from the
// names the script uses and takes the first candidate that is loaded.
#pragma once

#include <string>
#include <string_view>

#include "content/loaded_asset.h"
#include "platform/audio_clip.h"
#include "platform/image.h"

namespace lumen {

class LoadingService;

class AssetService {
public:
    static AssetService* singleton;

    /// Asks `loader`, or the current loader when none is given.
    explicit AssetService(LoadingService* loader = nullptr);
    ~AssetService();
    AssetService(const AssetService&) = delete;
    AssetService& operator=(const AssetService&) = delete;

    ImagePtr GetCharacterBody(std::string_view Path, std::string_view BodyType, std::string_view BodyState);
    ImagePtr GetCharacterFace(std::string_view Path, std::string_view FaceType, std::string_view BodyType,
                              std::string_view MakeUpState);
    ImagePtr GetCharacterHair(std::string_view Path, std::string_view HairState, std::string_view HairType);
    bool HasCharacterHair(std::string_view Path, std::string_view HairState, std::string_view HairType);
    ImagePtr GetCharacterTrinkets(std::string_view Path, std::string_view Trinket);
    ImagePtr GetCharacterClothing(std::string_view Path, std::string_view Clothing);
    ImagePtr GetCharacterScars(std::string_view Path, std::string_view Scar);
    /// The whole picture, pivot at its centre, 100 pixels per unit.
    SpritePtr GetBackgroundSprite(std::string_view Path);
    ImagePtr GetGameItem(std::string_view Path);
    AudioClipPtr GetAudioClip(std::string_view Path);
    MJPEGHolderPtr GetMJPEGSequence(std::string_view Path);

private:
    LoadingService* Loader() const;
    ImagePtr Picture(std::initializer_list<std::string> candidates);

    LoadingService* loader_;
};

}  // namespace lumen
