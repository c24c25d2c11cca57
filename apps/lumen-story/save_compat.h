// lumen-story saves: for a script edited after release, where a save made on each frame of the
// old version resumes in the new one. A save stores a frame id; the game resumes at the frame of
// that id, or at the nearest id when the new version has none. The frame a writer means is found
// by content (speaker, text, section, neighbours), so every save that would now resume at a
// different line is listed with both lines.
#pragma once

#include <string>
#include <vector>

namespace lumen {

struct SaveMove {
    int32_t frame = -1;  // the saved id
    int oldLine = 0;
    std::string oldText;
    int resumeLine = 0;  // where the game resumes it in the new version
    std::string resumeText;
    int meantLine = 0;  // the same line in the new version; 0 when it is gone
};

struct SaveCompatReport {
    size_t framesCompared = 0;
    std::vector<SaveMove> moves;
};

SaveCompatReport CompareSaves(const std::string& oldScript, const std::string& newScript);

}  // namespace lumen
