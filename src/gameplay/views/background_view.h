// The stage's background: a still picture or a looping video, an optional particle effect, and
// the sideways slide that follows speakers and the script's camera.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/views/video_player.h"
#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/image_element.h"

namespace lumen {

struct BackgroundData {
    std::string name;
    /// "None": no particle effect.
    std::string particles = "None";
};

class BackgroundView {
public:
    /// Makes a particle effect from its template name under a place; none when there is none.
    using ParticleMaker = std::function<std::shared_ptr<Element>(const std::string& name, Element& placer)>;

    BackgroundView(const ViewContext& context, Element& parent);

    ImageElement* backGround = nullptr;
    std::shared_ptr<Element> backgroundParticles;
    Element* backgoundParticlePlacer = nullptr;
    Element* backgroundParent = nullptr;
    int32_t currentPos = 0;
    float duration = 0.3f;
    float distance = 20.0f;
    int32_t setPosition = 0;
    IVideoPlayer* bgVideo = nullptr;
    std::vector<BackgroundData> backgroundData;
    /// Names of the particle templates found at start (the maker builds them).
    std::vector<std::string> particlesDic;
    ParticleMaker makeParticles;
    RoutineHandle _moveRoutine;

    void SwitchBackground(const std::string& background);
    void MoveBackground(int32_t pos);
    void SetBackgroundPosition(int32_t pos);
    Routine MoveBackgroundCoroutine(float durationFactor);
    void CreateParticles(const std::string& background);

    /// Sizes a picture of the background to cover the stage with room for the slides (the
    /// still picture, and the frames of an animated background).
    void FitToStage(ImageElement& image) const;

    /// backgroundParent's offset from its resting place (the slides move it).
    Vec2 Offset() const;
    const std::string& CurrentName() const { return currentName_; }

private:
    ViewContext context_;
    std::string currentName_;
};

}  // namespace lumen
