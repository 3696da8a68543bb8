// In-memory preferences: a typed map. A key holds one value of one type; reading it as another type
// returns the fallback, writing it with another type replaces the old value.
#include "platform/Preferences.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <variant>

namespace cw {

namespace {

class MemoryPreferences final : public Preferences {
public:
    int getInt(std::string_view key, int fallback) const override {
        const int* v = find<int>(key);
        return v ? *v : fallback;
    }
    float getFloat(std::string_view key, float fallback) const override {
        const float* v = find<float>(key);
        return v ? *v : fallback;
    }
    std::string getString(std::string_view key, std::string_view fallback) const override {
        const std::string* v = find<std::string>(key);
        return v ? *v : std::string(fallback);
    }
    bool hasKey(std::string_view key) const override { return values_.find(key) != values_.end(); }

    void setInt(std::string_view key, int value) override { put<int>(key, value); }
    void setFloat(std::string_view key, float value) override { put<float>(key, value); }
    void setString(std::string_view key, std::string_view value) override { put<std::string>(key, value); }
    void deleteKey(std::string_view key) override {
        if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
    }
    void deleteAll() override { values_.clear(); }

private:
    using Value = std::variant<int, float, std::string>;

    template <class T> const T* find(std::string_view key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
    }

    template <class T, class Arg> void put(std::string_view key, Arg&& value) {
        if (auto it = values_.find(key); it != values_.end())
            it->second.template emplace<T>(std::forward<Arg>(value));
        else
            values_.emplace(std::string(key), Value(std::in_place_type<T>, std::forward<Arg>(value)));
    }

    std::map<std::string, Value, std::less<>> values_; // std::less<> allows lookup by string_view
};

} // namespace

std::unique_ptr<Preferences> makeMemoryPreferences() {
    return std::make_unique<MemoryPreferences>();
}

} // namespace cw
