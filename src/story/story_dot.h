// The frame graph as Graphviz DOT, for writers who want to see the shape of an episode.
#pragma once

#include <string>

#include "story/frame_former_service.h"

namespace lumen {

/// Frames labelled with speaker and line (or their options), branch edges labelled true/false,
/// option edges labelled with the option text. Exits that name no frame lead to a node "end".
std::string FramesToDot(const FrameList& frames);

}  // namespace lumen
