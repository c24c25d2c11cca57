/*
 * Turns the scroll position of a list into the opacity of its two edge shadows, measured by the
 * pixels hidden beyond each edge.
 */
#include "menus/lmh_gradient.h"

#include <algorithm>

namespace lumen {
namespace {

// A zero distance gives no shadow instead of a division by zero; 60 of 120 pixels gives 0.5.
float Fade(float amount, float distance) { return distance == 0.0f ? 0.0f : std::clamp(amount / distance, 0.0f, 1.0f); }

}  // namespace

float ScrollOverflow(ScrollView& view) { return view.Content().Size().y - view.Viewport().Size().y; }

void LmhGradient::Update() {
    if (!movable || !gradient) return;
    const float overflow = ScrollOverflow(*movable);
    // Scrolled down from the top, or a short list pushed up past the top edge.
    const float above = overflow > 0.001f ? overflow * (1.0f - movable->NormalizedPosition().y)
                                          : std::max(0.0f, movable->ContentPosition().y);
    gradient->SetOpacity(Fade(above, fadeDistancePixels));
}

void LmhGradientBottom::Update() {
    if (!movable || !gradient) return;
    const float overflow = ScrollOverflow(*movable);
    // Normalized y falls to 0 at the bottom end, so this shadow vanishes there.
    gradient->SetOpacity(overflow <= 0.001f ? 0.0f
                                            : Fade(overflow * movable->NormalizedPosition().y, fadeDistancePixels));
}

}  // namespace lumen
