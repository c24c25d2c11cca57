// The writers' check of an episode script: builds it like episode loading does and turns
// everything the engine reports, plus the mistakes it lets through silently, into diagnostics
// that point at real lines of the source file.
#pragma once

#include <string>
#include <vector>

namespace lumen {

enum class DiagnosticSeverity { Error, Warning };

struct StoryDiagnostic {
    /// 1-based line of the source file.
    int line = 0;
    DiagnosticSeverity severity = DiagnosticSeverity::Error;
    std::string text;
};

class StoryChecker {
public:
    /// The lines of one file (split at line feeds). Diagnostics are ordered by line.
    static std::vector<StoryDiagnostic> Check(const std::vector<std::string>& lines);
    /// "FILE:LINE: error: TEXT".
    static std::string Format(const std::string& file, const StoryDiagnostic& diagnostic);
};

}  // namespace lumen
