// The writers' check of an episode script: builds its frame graph's shape by the engine's rules
// and turns everything the engine reports, plus the mistakes it lets through silently, into
// diagnostics that point at real lines of the source file.
#pragma once

#include <string>
#include <string_view>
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
    /// The whole file; it is split at every line feed. Diagnostics are ordered by line, errors
    /// before warnings on one line, otherwise in the order they were found.
    /// `threads` that read a large file (1: the caller alone; 0: two when the machine has two cores).
    static std::vector<StoryDiagnostic> Check(std::string_view text, unsigned threads = 1);
    /// The lines of one file.
    static std::vector<StoryDiagnostic> Check(const std::vector<std::string>& lines);
    /// The plain-English meaning of one of the engine's own log lines ("" for lines that say it
    /// themselves), for tools that show those lines to writers.
    static std::string Explain(const std::string& engineText);
    /// "FILE:LINE: error: TEXT".
    static std::string Format(const std::string& file, const StoryDiagnostic& diagnostic);
};

}  // namespace lumen
