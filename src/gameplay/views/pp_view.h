// The scene-wide post-processing look: named profiles faded in and out by the volume's weight.
#pragma once

#include <string>
#include <vector>

#include "gameplay/views/view_context.h"
#include "platform/routine.h"
#include "platform/ui/post_process_volume.h"

namespace lumen {

struct EnginePostProcessLayer {
    std::string name;
    PostProcessProfile profile;
};

class PPView {
public:
    /// Takes the built-in profiles as its entries.
    PPView(const ViewContext& context, PostProcessVolume& volume);

    PostProcessVolume* globalVolume = nullptr;
    std::vector<EnginePostProcessLayer> profiles;
    float FadeSpeed = 0.02f;
    bool isEnabled = false;

    void ApplyLayer(const std::string& newLayer);
    void TurnLayerOn(const EnginePostProcessLayer& layer);
    void TurnLayerOff();

private:
    Routine Fade(float target);

    ViewContext context_;
    RoutineHandle fade_;
};

}  // namespace lumen
