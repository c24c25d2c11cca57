// The few elements every mini-game scene is made of: a backdrop over the story (it takes the
// taps meant for the game's free space, so none reaches the story below, and leaves the band of
// the story's notices clear), a panel, and a plain button with a label.
#pragma once

#include <string>

#include "platform/ui/button.h"
#include "platform/ui/image_element.h"
#include "platform/ui/text_element.h"

namespace lumen {

namespace MiniGameUi {

/// Canvas units at the top of the screen where the story's notices slide in.
constexpr float kNoticeBand = 230.0f;

ImageElement& Backdrop(Element& root);
ImageElement& Panel(Element& parent, const char* name, Vec2 anchor, Vec2 position, Vec2 size);
Button& LabelButton(Element& parent, const char* name, const std::string& label, Vec2 anchor, Vec2 position, Vec2 size,
                    float fontSize = 56.0f);
TextElement& Label(Element& parent, const std::string& text, float fontSize);

}  // namespace MiniGameUi

}  // namespace lumen
