// The building passes written the plain way, straight from their rules: every repetition and
// pass run in full, linear look-ups, every reference rewritten at each merge. The optimized
// passes of FrameFormerService must give exactly the same frames and log.
#pragma once

#include <string>

#include "story/frame_former_service.h"

namespace lumen::reference {

void ConnectExitSections();
void PruneUnusedFrames();
void ConnectNCForward();
void ConnectNCExitSections();
void ConnectTextToChoiceOrBranch();
void ValidateViewModels();
/// Every pass in episode-loading order (NotifyMacroses is the service's own).
void RunPasses(FrameFormerService& former);

/// A random script of about `lines` lines using every construct of the language, mistakes included.
std::string GenerateScript(uint32_t seed, int lines);

}  // namespace lumen::reference
