#pragma once
// World sprites and sprite masks.
// A sprite is drawn with its size in local units (canvas units under a UI rect), sorted by sorting
// layer, then order, then hierarchy. A sprite with a mask interaction is drawn only inside (or only
// outside) the union of the sprite masks that affect it: every mask by default, or, for a mask with a
// custom range, the sprites whose sorting order lies in [backOrder, frontOrder].
#include "platform/Graphic.h"

#include <string>

namespace cw {

enum class MaskInteraction { None, VisibleInside, VisibleOutside };

class SpriteRenderer : public Graphic {
public:
    SpriteRenderer() { raycastTarget = false; }
    std::string sprite;
    Vec2 size{100, 100}; // local units
    int sortingLayer = 0;
    int sortingOrder = 0;
    MaskInteraction maskInteraction = MaskInteraction::None;
    bool flipX = false;
    bool flipY = false;
};

class SpriteMask : public Component {
public:
    std::string sprite; // the shape: texels with alpha above the cutoff
    Vec2 size{100, 100};
    float alphaCutoff = 0.2f;
    bool customRange = false;
    int sortingLayer = 0; // with a custom range: the layer it applies to
    int backOrder = 0;
    int frontOrder = 0;
    bool affects(const SpriteRenderer& s) const {
        return !customRange || (s.sortingLayer == sortingLayer && s.sortingOrder >= backOrder && s.sortingOrder <= frontOrder);
    }
};

} // namespace cw
