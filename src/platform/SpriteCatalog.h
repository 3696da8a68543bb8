#pragma once
// What the game knows of its art without drawing it: each sprite's size in canvas units, its named anchor
// points and its outline, read from the atlas description the art build writes (the SVGs carry them as
// `data-anchors` and `data-outline`). Anchors and outlines are canvas units from the sprite's pivot, y up.
// The back-end that creates the engine loads it (backend/common/SpriteCatalogFile.h) before the first
// scene is built.
#include "platform/Math.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cw {

class SpriteCatalog {
public:
    struct Entry {
        Vec2 size;                           // canvas units
        std::map<std::string, Vec2> anchors; // name -> point
        std::vector<Vec2> outline;           // empty: none drawn
    };

    void add(std::string name, Entry entry) { m_entries[std::move(name)] = std::move(entry); }
    void clear() { m_entries.clear(); }
    bool empty() const { return m_entries.empty(); }

    const Entry* find(std::string_view sprite) const;
    std::optional<Vec2> anchor(std::string_view sprite, std::string_view name) const;
    // The sprite's outline, or an empty list.
    const std::vector<Vec2>& outline(std::string_view sprite) const;

private:
    std::map<std::string, Entry, std::less<>> m_entries;
};

} // namespace cw
