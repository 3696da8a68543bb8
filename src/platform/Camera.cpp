#include "platform/Camera.h"

#include <algorithm>

namespace cw {

Vec2 Camera::halfExtents() const {
    // The part of the screen the reference area must fit: symmetric, so the view stays centred.
    const float mx = std::max(std::max(m_insets.left, m_insets.right), 0.0f);
    const float my = std::max(std::max(m_insets.bottom, m_insets.top), 0.0f);
    const Vec2 fit{std::max(m_screen.x - 2 * mx, m_screen.x * 0.25f),
                   std::max(m_screen.y - 2 * my, m_screen.y * 0.25f)};
    const float aspect = fit.y > 0 ? fit.x / fit.y : kHalfWidth / kHalfHeight;
    float halfH = kHalfHeight;
    float halfW = halfH * aspect;
    if (halfW < kHalfWidth) { // narrower than the reference: widen the view vertically
        halfW = kHalfWidth;
        halfH = halfW / aspect;
    }
    if (fit.x <= 0 || fit.y <= 0 || (fit.x == m_screen.x && fit.y == m_screen.y)) return {halfW, halfH};
    return {halfW * m_screen.x / fit.x, halfH * m_screen.y / fit.y}; // out to the screen's edges
}

float Camera::worldPerPixel() const {
    return m_screen.y > 0 ? halfExtents().y * 2 / m_screen.y : 1;
}

Vec2 Camera::screenToWorld(Vec2 s) const {
    const Vec2 h = halfExtents();
    return {(s.x / m_screen.x * 2 - 1) * h.x, (s.y / m_screen.y * 2 - 1) * h.y};
}

Vec2 Camera::worldToScreen(Vec2 w) const {
    const Vec2 h = halfExtents();
    return {(w.x / h.x + 1) * 0.5f * m_screen.x, (w.y / h.y + 1) * 0.5f * m_screen.y};
}

} // namespace cw
