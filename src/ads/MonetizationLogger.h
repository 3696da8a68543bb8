#pragma once
// The ad package's log wrapper: lines reach the platform log only while the preference "UseLogs" is 1.
// Failures the player or a tester must see (a fetch that failed, malformed settings) go to the platform
// log directly instead.
#include <string>

class MonetizationLogger {
public:
    static void Log(const std::string& text);
    static void LogError(const std::string& text);
    static bool enabled();
};
