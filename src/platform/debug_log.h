// The program's debug log: three levels, any number of sinks, and a capture for tests and tools.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

enum class LogLevel { Error, Warning, Info };

/// "error", "warning" or "info".
std::string_view LogLevelName(LogLevel level);

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void Write(const LogLine& line) = 0;
};

/// Process-wide log. Writes may come from any thread; sinks are called under one lock, in
/// the order they were added.
class DebugLog {
public:
    static void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }
    static void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
    static void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
    static void Write(LogLevel level, std::string text);

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);

    /// Whether lines also go to stderr (on by default; tools that print JSON turn it off).
    static void SetStderrEnabled(bool enabled);
    /// Lines below this level are not written to stderr (sinks still get every line).
    static void SetStderrLevel(LogLevel leastSevere);
};

/// Collects every line written while it lives. Captures nest: each sees all lines.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    /// The lines from index `first` on (none when there are not that many): a reader that
    /// follows a long capture takes only what is new.
    std::vector<LogLine> LinesFrom(size_t first) const;
    size_t LineCount() const;
    /// Whether some captured line of that level equals the text exactly.
    bool Has(LogLevel level, std::string_view text) const;
    /// Whether some captured line of that level contains the text.
    bool Contains(LogLevel level, std::string_view text) const;
    size_t Count(LogLevel level) const;
    void Clear();

private:
    class Sink;
    std::shared_ptr<Sink> sink_;
};

/// A sink that appends lines to a file, one per line, prefixed with the level.
class FileLogSink : public LogSink {
public:
    explicit FileLogSink(std::string path);
    void Write(const LogLine& line) override;

private:
    std::string path_;
    std::mutex mutex_;
};

}  // namespace lumen
