/*
 * Sends each log line to stderr, when that is on and the line is severe enough, and then to the
 * registered sinks. One process-wide state holds the sink list and the stderr settings, and Write
 * keeps its mutex locked until the last sink has returned. A sink must therefore not call DebugLog
 * from its own Write, since the mutex is not recursive. LogCapture registers a private sink with a
 * mutex of its own, so reading captured lines does not take the log's lock.
 */
#include "platform/debug_log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>

namespace lumen {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks;
    bool stderrEnabled = true;
    LogLevel stderrLevel = LogLevel::Info;
};

// Built on first use, which C++ makes thread-safe, so code that runs during static initialization
// can log too.
LogState& State() {
    static LogState state;
    return state;
}

// Lower is more severe: with stderrLevel at Warning (1), an Error (0) is printed and an Info (2)
// is not.
int Severity(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return 0;
        case LogLevel::Warning: return 1;
        case LogLevel::Info: return 2;
    }
    return 2;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "error";
        case LogLevel::Warning: return "warning";
        case LogLevel::Info: return "info";
    }
    return "info";
}

void DebugLog::Write(LogLevel level, std::string text) {
    LogLine line{level, std::move(text)};
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.stderrEnabled && Severity(level) <= Severity(state.stderrLevel)) {
        // Passing data() to %s needs a terminating null, which holds because LogLevelName returns
        // views of whole literals.
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level).data(), line.text.c_str());
    }
    for (const auto& sink : state.sinks) sink->Write(line);
}

void DebugLog::AddSink(std::shared_ptr<LogSink> sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(std::move(sink));
}

void DebugLog::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Drops every entry with this pointer, so a sink added twice goes at once; an unknown one
    // changes nothing.
    std::erase(state.sinks, sink);
}

void DebugLog::SetStderrEnabled(bool enabled) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.stderrEnabled = enabled;
}

void DebugLog::SetStderrLevel(LogLevel leastSevere) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.stderrLevel = leastSevere;
}

class LogCapture::Sink : public LogSink {
public:
    void Write(const LogLine& line) override {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    }
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

LogCapture::LogCapture() : sink_(std::make_shared<Sink>()) { DebugLog::AddSink(sink_); }

// Waits for the log's lock, so a Write under way on another thread ends before the capture goes.
LogCapture::~LogCapture() { DebugLog::RemoveSink(sink_); }

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->lines;
}

std::vector<LogLine> LogCapture::LinesFrom(size_t first) const {
    std::lock_guard lock(sink_->mutex);
    // Keeps the start iterator inside the list: of 5 lines, first = 3 gives the last two and first
    // = 5 gives none.
    if (first >= sink_->lines.size()) return {};
    return {sink_->lines.begin() + ptrdiff_t(first), sink_->lines.end()};
}

size_t LogCapture::LineCount() const {
    std::lock_guard lock(sink_->mutex);
    return sink_->lines.size();
}

bool LogCapture::Has(LogLevel level, std::string_view text) const {
    std::lock_guard lock(sink_->mutex);
    return std::any_of(sink_->lines.begin(), sink_->lines.end(),
                       [&](const LogLine& l) { return l.level == level && l.text == text; });
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(sink_->mutex);
    return std::any_of(sink_->lines.begin(), sink_->lines.end(),
                       [&](const LogLine& l) { return l.level == level && l.text.find(text) != std::string::npos; });
}

size_t LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(sink_->mutex);
    return static_cast<size_t>(
        std::count_if(sink_->lines.begin(), sink_->lines.end(), [&](const LogLine& l) { return l.level == level; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(sink_->mutex);
    // Indices start again at 0, so a reader that follows with LinesFrom must reset its position
    // too.
    sink_->lines.clear();
}

FileLogSink::FileLogSink(std::string path) : path_(std::move(path)) {}

void FileLogSink::Write(const LogLine& line) {
    std::lock_guard lock(mutex_);
    // Opened and closed for each line, so the text has left the stream's buffer when Write
    // returns; if the file cannot be opened, the line is dropped.
    std::ofstream out(path_, std::ios::app);
    out << '[' << LogLevelName(line.level) << "] " << line.text << '\n';
}

}  // namespace lumen
