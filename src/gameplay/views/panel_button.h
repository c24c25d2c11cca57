// The plain controls the cut-scene screen and the wardrobe put on top of their pictures: a
// dark button placed by an anchor (its pivot there too), and a text centred in its parent.
#pragma once

#include <string>

#include "platform/ui/button.h"
#include "platform/ui/text_element.h"

namespace lumen {

/// The colour of those buttons and of the panels beside them.
Color PanelColour();
Button& PanelButton(Element& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size);
TextElement& CentredLabel(Element& parent, const std::string& text, float size);

}  // namespace lumen
