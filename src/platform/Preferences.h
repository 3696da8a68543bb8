#pragma once
// The preferences store: integers, floats and strings by key. An absent key (or one stored with another
// type) reads 0, 0.0 or "". Every write is durable when the call returns.
#include <memory>
#include <string>
#include <string_view>

namespace cw {

class Preferences {
public:
    virtual ~Preferences() = default;

    virtual int getInt(std::string_view key, int fallback = 0) const = 0;
    virtual float getFloat(std::string_view key, float fallback = 0.0f) const = 0;
    virtual std::string getString(std::string_view key, std::string_view fallback = {}) const = 0;
    virtual bool hasKey(std::string_view key) const = 0;

    virtual void setInt(std::string_view key, int value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
};

// In-memory store for tests and for the headless mode without a data folder.
std::unique_ptr<Preferences> makeMemoryPreferences();

} // namespace cw
