#pragma once
// Platform log: the game's fixed debug messages and the engine's own lines (scene loads, errors).
// One process-wide sink; the headless back-end records lines for tests, the app may mirror them to a file.
#include <functional>
#include <string>
#include <string_view>

namespace cw {

enum class LogLevel { Debug, Info, Warning, Error };

const char* logLevelName(LogLevel level);

// Replaces the sink (nullptr restores the default, which writes warnings and errors to stderr).
using LogSink = std::function<void(LogLevel, std::string_view)>;
void setLogSink(LogSink sink);

void log(LogLevel level, std::string_view message);
inline void logDebug(std::string_view m) { log(LogLevel::Debug, m); }
inline void logInfo(std::string_view m) { log(LogLevel::Info, m); }
inline void logWarning(std::string_view m) { log(LogLevel::Warning, m); }
inline void logError(std::string_view m) { log(LogLevel::Error, m); }

} // namespace cw
