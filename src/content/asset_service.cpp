/*
 * Finds loaded pictures, sounds and frame sequences by the names that the game uses for them. Each
 * look-up builds one or more lower-case paths, from most to least specific, asks the loader for
 * each in turn and returns the first usable asset. A null result means that no loader exists or
 * that no candidate was usable. The paths mirror those built for the requests, so a change to the
 * folder layout has to be made on both sides.
 */
#include "content/asset_service.h"

#include <initializer_list>

#include "content/asset_path.h"
#include "content/loading_service.h"

namespace lumen {

// Points to the service constructed last and does not own it.
AssetService* AssetService::singleton = nullptr;

namespace {

std::string L(std::string_view text) { return AssetPath::Lower(text); }

// Path "Anna", folder "body" and parts "Slim" and "Calm" give characters/anna/body/slim/calm.png.
// The folder is not lower-cased, so callers must pass it in lower case.
std::string CharacterFile(std::string_view path, std::string_view folder,
                          std::initializer_list<std::string_view> parts) {
    std::string out = "characters/" + L(path) + "/" + std::string(folder);
    for (auto part : parts) out += "/" + L(part);
    return out + ".png";
}

}  // namespace

AssetService::AssetService(LoadingService* loader) : loader_(loader) { singleton = this; }

// If a newer service has taken over the singleton, destroying this one must leave that pointer
// alone.
AssetService::~AssetService() {
    if (singleton == this) singleton = nullptr;
}

// Resolved at each look-up, so a service built without a loader can pick up one that is created or
// replaced later.
LoadingService* AssetService::Loader() const { return loader_ ? loader_ : LoadingService::singleton; }

ImagePtr AssetService::Picture(std::initializer_list<std::string> candidates) {
    LoadingService* loader = Loader();
    if (!loader) return nullptr;
    for (const auto& path : candidates) {
        CompiledAsset asset = loader->GetAsset(path, AssetType::Texture);
        // An asset of another kind or a null image moves on to the next candidate instead of
        // ending the search.
        if (auto* image = std::get_if<ImagePtr>(&asset); image && *image) return *image;
    }
    return nullptr;
}

ImagePtr AssetService::GetCharacterBody(std::string_view Path, std::string_view BodyType, std::string_view BodyState) {
    return Picture({CharacterFile(Path, "body", {BodyType, BodyState}), CharacterFile(Path, "body", {BodyType})});
}

// FaceType is the file name and comes last in the path, unlike its place in the parameters. The
// candidates step down from body type with make-up, to body type alone, to the bare face.
ImagePtr AssetService::GetCharacterFace(std::string_view Path, std::string_view FaceType, std::string_view BodyType,
                                        std::string_view MakeUpState) {
    return Picture({CharacterFile(Path, "face", {BodyType, MakeUpState, FaceType}),
                    CharacterFile(Path, "face", {BodyType, FaceType}), CharacterFile(Path, "face", {FaceType})});
}

ImagePtr AssetService::GetCharacterHair(std::string_view Path, std::string_view HairState, std::string_view HairType) {
    return Picture({CharacterFile(Path, "hair", {HairType, HairState}), CharacterFile(Path, "hair", {HairState})});
}

// Asks only for the typed file, so it can be false while GetCharacterHair still finds the untyped
// one.
bool AssetService::HasCharacterHair(std::string_view Path, std::string_view HairState, std::string_view HairType) {
    return Picture({CharacterFile(Path, "hair", {HairType, HairState})}) != nullptr;
}

ImagePtr AssetService::GetCharacterTrinkets(std::string_view Path, std::string_view Trinket) {
    return Picture({CharacterFile(Path, "trinkets", {Trinket})});
}

ImagePtr AssetService::GetCharacterClothing(std::string_view Path, std::string_view Clothing) {
    return Picture({CharacterFile(Path, "clothes", {Clothing})});
}

ImagePtr AssetService::GetCharacterScars(std::string_view Path, std::string_view Scar) {
    return Picture({CharacterFile(Path, "scar", {Scar})});
}

// Each call makes a new Sprite around the loaded image. At 100 pixels per unit, a 1920 x 1080
// picture covers 19.2 x 10.8 units.
SpritePtr AssetService::GetBackgroundSprite(std::string_view Path) {
    ImagePtr image = Picture({"background/" + L(Path) + ".png"});
    if (!image) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->image = image;
    sprite->width = image->width;
    sprite->height = image->height;
    sprite->pivotX = 0.5f;
    sprite->pivotY = 0.5f;
    sprite->pixelsPerUnit = 100.0f;
    return sprite;
}

ImagePtr AssetService::GetGameItem(std::string_view Path) { return Picture({"items/" + L(Path) + ".png"}); }

AudioClipPtr AssetService::GetAudioClip(std::string_view Path) {
    LoadingService* loader = Loader();
    if (!loader) return nullptr;
    const std::string name = L(Path);
    // Folder order settles equal names: a clip found in sound hides one in music, and video
    // soundtracks come last.
    for (const char* folder : {"sound/", "music/", "video/"}) {
        CompiledAsset asset = loader->GetAsset(folder + name + ".wav", AssetType::Audio);
        if (auto* clip = std::get_if<AudioClipPtr>(&asset); clip && *clip) return *clip;
    }
    return nullptr;
}

MJPEGHolderPtr AssetService::GetMJPEGSequence(std::string_view Path) {
    LoadingService* loader = Loader();
    if (!loader) return nullptr;
    CompiledAsset asset = loader->GetAsset("video/" + L(Path) + ".mjpeg", AssetType::FrameSequence);
    if (auto* holder = std::get_if<MJPEGHolderPtr>(&asset); holder && *holder) return *holder;
    return nullptr;
}

}  // namespace lumen
