// Shadows at the top and bottom edge of a scrolling list that show only while there is more
// of the list beyond that edge. Their owner calls Update every frame.
#pragma once

#include "platform/ui/image_element.h"
#include "platform/ui/scroll_view.h"

namespace lumen {

/// The top shadow.
class LmhGradient {
public:
    ScrollView* movable = nullptr;
    ImageElement* gradient = nullptr;
    float fadeDistancePixels = 120.0f;

    void Update();
};

/// The bottom shadow.
class LmhGradientBottom {
public:
    ScrollView* movable = nullptr;
    ImageElement* gradient = nullptr;
    float fadeDistancePixels = 120.0f;

    void Update();
};

/// What lies beyond the viewport: content height minus viewport height.
float ScrollOverflow(ScrollView& view);

}  // namespace lumen
