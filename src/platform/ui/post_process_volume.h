// A scene-wide post-processing volume: grades everything drawn before it (put it above the
// stage and below the interface) with a profile, blended in by a weight from 0 to 1.
#pragma once

#include <map>
#include <string>

#include "platform/ui/element.h"
#include "platform/ui/post_process_profile.h"

namespace lumen {

class PostProcessVolume : public Element {
public:
    PostProcessVolume();

    const PostProcessProfile& Profile() const { return profile_; }
    void SetProfile(PostProcessProfile profile) { profile_ = std::move(profile); }
    float Weight() const { return weight_; }
    void SetWeight(float weight);

    void Draw(DrawContext& ctx) const override;

    /// Every *.json profile in a folder by name (resources/PostProcess by default).
    static std::map<std::string, PostProcessProfile> LoadProfiles(const std::string& folder);
    static const std::map<std::string, PostProcessProfile>& BuiltInProfiles();

private:
    PostProcessProfile profile_;
    float weight_ = 0.0f;
};

}  // namespace lumen
