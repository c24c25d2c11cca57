/*
 * Fades a post-processing profile in and out through the volume's weight, which starts at 0.
 * ApplyLayer picks the entry by exact name, and isEnabled records the direction asked for last,
 * even while the fade is still running.
 */
#include "gameplay/views/pp_view.h"

namespace lumen {

PPView::PPView(const ViewContext& context, PostProcessVolume& volume) : globalVolume(&volume), context_(context) {
    for (const auto& [name, profile] : PostProcessVolume::BuiltInProfiles()) profiles.push_back({name, profile});
    globalVolume->SetWeight(0.0f);
}

void PPView::ApplyLayer(const std::string& newLayer) {
    for (const EnginePostProcessLayer& entry : profiles) {
        if (entry.name == newLayer) {
            TurnLayerOn(entry);
            return;
        }
    }
    // A name that matches no entry turns the effect off.
    TurnLayerOff();
}

void PPView::TurnLayerOn(const EnginePostProcessLayer& layer) {
    if (isEnabled) return;
    isEnabled = true;
    globalVolume->SetProfile(layer.profile);
    fade_.Stop();
    if (context_.scheduler) fade_ = context_.scheduler->Start(Fade(1.0f));
}

void PPView::TurnLayerOff() {
    if (!isEnabled) return;
    isEnabled = false;
    // Two fades left running would pull the weight in opposite directions.
    fade_.Stop();
    if (context_.scheduler) fade_ = context_.scheduler->Start(Fade(0.0f));
}

Routine PPView::Fade(float target) {
    const float step = FadeSpeed > 0.0f ? FadeSpeed : 1.0f;
    while (target > globalVolume->Weight() ? globalVolume->Weight() < target : globalVolume->Weight() > target) {
        const float w = globalVolume->Weight();
        // The step is per frame: 0.02 takes about 50 frames from 0 to 1. Clamping to the target
        // prevents overshoot.
        globalVolume->SetWeight(target > w ? std::min(target, w + step) : std::max(target, w - step));
        co_await WaitNextFrame();
    }
    globalVolume->SetWeight(target);
}

}  // namespace lumen
