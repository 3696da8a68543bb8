#include "platform/Camera.h"

#include <algorithm>

namespace cw {

Vec2 Camera::halfExtents() const {
    const float aspect = m_screen.y > 0 ? m_screen.x / m_screen.y : kHalfWidth / kHalfHeight;
    float halfH = kHalfHeight;
    float halfW = halfH * aspect;
    if (halfW < kHalfWidth) { // narrower than the reference: widen the view vertically
        halfW = kHalfWidth;
        halfH = halfW / aspect;
    }
    return {halfW, halfH};
}

float Camera::worldPerPixel() const { return m_screen.y > 0 ? halfExtents().y * 2 / m_screen.y : 1; }

Vec2 Camera::screenToWorld(Vec2 s) const {
    const Vec2 h = halfExtents();
    return {(s.x / m_screen.x * 2 - 1) * h.x, (s.y / m_screen.y * 2 - 1) * h.y};
}

Vec2 Camera::worldToScreen(Vec2 w) const {
    const Vec2 h = halfExtents();
    return {(w.x / h.x + 1) * 0.5f * m_screen.x, (w.y / h.y + 1) * 0.5f * m_screen.y};
}

} // namespace cw
