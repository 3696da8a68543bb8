// In-memory preferences: the common store with nothing behind it. With a `canWrite` hook a write can be
// made to fail, as a full disk would, to test what the game does then.
#include "platform/Preferences.h"

#include <utility>

namespace cw {

namespace {

class MemoryPreferences final : public Preferences {
public:
    explicit MemoryPreferences(std::function<bool()> canWrite) : m_canWrite(std::move(canWrite)) {}

protected:
    bool writeBatch(const Batch&, std::string& error) override {
        if (!m_canWrite || m_canWrite()) return true;
        error = "no space left";
        return false;
    }
    std::string where() const override { return "memory"; }

private:
    std::function<bool()> m_canWrite;
};

} // namespace

std::unique_ptr<Preferences> makeMemoryPreferences(std::function<bool()> canWrite) {
    return std::make_unique<MemoryPreferences>(std::move(canWrite));
}

} // namespace cw
