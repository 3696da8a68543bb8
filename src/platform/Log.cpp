/*
 * Passes each message to one process-wide sink, or to stderr when none is set.
 */
#include "platform/Log.h"

#include <cstdio>

namespace cw {

namespace {
LogSink& sink() {
    // Built on first use, so logging during static initialisation finds a constructed sink.
    static LogSink s;
    return s;
}
} // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "?";
}

void setLogSink(LogSink s) { sink() = std::move(s); }

void log(LogLevel level, std::string_view message) {
    if (auto& s = sink()) {
        s(level, message);
        return;
    }
    // The explicit length is needed because a string_view may not be null-terminated.
    if (level >= LogLevel::Warning)
        std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level), int(message.size()), message.data());
}

} // namespace cw
