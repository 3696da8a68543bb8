#pragma once
// The portrait orthographic camera. It shows at least x -2.8 .. 2.8 and y -5 .. 5 world units, widening
// one axis to fill the screen's aspect, so the whole playfield stays in view from 9:21 to 3:4.
#include "platform/Math.h"

namespace cw {

class Camera {
public:
    static constexpr float kHalfWidth = 2.8125f; // 1080 / 192 / 2: the reference canvas
    static constexpr float kHalfHeight = 5.0f;

    void setScreenSize(Vec2 pixels) { m_screen = pixels; }
    Vec2 screenSize() const { return m_screen; }
    // Half extents of the visible world rectangle.
    Vec2 halfExtents() const;
    // World units per screen pixel.
    float worldPerPixel() const;
    Vec2 screenToWorld(Vec2 screen) const;
    Vec2 worldToScreen(Vec2 world) const;

private:
    Vec2 m_screen{1080, 1920};
};

} // namespace cw
