/*
 * Looks up a sprite's entry, one of its named anchors or its outline; an unknown name gives null,
 * an empty optional or an empty list.
 */
#include "platform/SpriteCatalog.h"

namespace cw {

const SpriteCatalog::Entry* SpriteCatalog::find(std::string_view sprite) const {
    const auto it = m_entries.find(sprite);
    return it == m_entries.end() ? nullptr : &it->second;
}

std::optional<Vec2> SpriteCatalog::anchor(std::string_view sprite, std::string_view name) const {
    const Entry* e = find(sprite);
    if (!e) return std::nullopt;
    // The anchor map's comparator is not transparent, so the key must be a std::string.
    const auto it = e->anchors.find(std::string(name));
    if (it == e->anchors.end()) return std::nullopt;
    return it->second;
}

const std::vector<Vec2>& SpriteCatalog::outline(std::string_view sprite) const {
    // Outlives the call, so the returned reference stays valid for an unknown sprite.
    static const std::vector<Vec2> none;
    const Entry* e = find(sprite);
    return e ? e->outline : none;
}

} // namespace cw
