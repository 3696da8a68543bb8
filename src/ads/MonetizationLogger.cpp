/*
 * Passes a line on only if a preference, read again on every call, allows it; without a current
 * engine the line is dropped.
 */
#include "ads/MonetizationLogger.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "shell/SavedState.h"

bool MonetizationLogger::enabled() {
    return cw::Engine::hasCurrent() && cw::Engine::current().prefs().getInt(keys::kUseLogs) == 1;
}

void MonetizationLogger::Log(const std::string& text) {
    if (enabled()) cw::logInfo(text);
}

void MonetizationLogger::LogError(const std::string& text) {
    if (enabled()) cw::logError(text);
}
