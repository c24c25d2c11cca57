// The start-up scene "LMH_Start": makes the two objects that outlive every scene (the
// player-data owner, then the start-up manager, which starts the sequence that ends in "Menu").
#pragma once

namespace lumen {

class LumenProgram;

/// Adds "LMH_Start" to the scene registry; `program` must outlive the registration.
void RegisterStartScene(LumenProgram& program);

}  // namespace lumen
