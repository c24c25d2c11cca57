// The "ui-demo" scene: a tour of the toolkit (pictures with tint, opacity and rotation, a
// wrapped Cyrillic rich text with inline sprites, a button, a scroll view, particles and a
// colour grade). Deterministic: the same frames give the same pixels.
#pragma once

namespace lumen {

/// Adds "ui-demo" to the scene registry.
void RegisterUiDemoScene();

}  // namespace lumen
