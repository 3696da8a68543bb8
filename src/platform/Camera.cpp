#include "platform/Camera.h"

#include <algorithm>

namespace cw {

void Camera::setBottomBand(float fractionOfHeight) {
    m_bottomBand = fractionOfHeight > 0 ? std::min(fractionOfHeight, 0.5f) : 0.0f; // NaN reads as none
}

Camera::View Camera::view() const {
    // The part of the screen the reference area must fit: symmetric about the centre for the insets,
    // then raised above the bottom band.
    const float mx = std::max(std::max(m_insets.left, m_insets.right), 0.0f);
    const float my = std::max(std::max(m_insets.bottom, m_insets.top), 0.0f);
    const float band = m_bottomBand * m_screen.y;
    const Vec2 fit{std::max(m_screen.x - 2 * mx, m_screen.x * 0.25f),
                   std::max(m_screen.y - 2 * my - band, m_screen.y * 0.25f)};
    const float aspect = fit.y > 0 ? fit.x / fit.y : kHalfWidth / kHalfHeight;
    float halfH = kHalfHeight;
    float halfW = halfH * aspect;
    if (halfW < kHalfWidth) { // narrower than the reference: widen the view vertically
        halfW = kHalfWidth;
        halfH = halfW / aspect;
    }
    if (fit.x <= 0 || fit.y <= 0 || (fit.x == m_screen.x && fit.y == m_screen.y))
        return {{0, 0}, {halfW, halfH}};
    const Vec2 half{halfW * m_screen.x / fit.x, halfH * m_screen.y / fit.y}; // out to the screen's edges
    // The fit region's centre sits band / 2 pixels above the screen's: the world's origin goes with it.
    const float worldPerPixel = 2 * halfH / fit.y;
    const float raise = std::min(band, m_screen.y - fit.y) * 0.5f;
    return {{0, -raise * worldPerPixel}, half};
}

void Camera::bottomBandWorld(Vec2& min, Vec2& max) const {
    const float my = std::max(std::max(m_insets.bottom, m_insets.top), 0.0f);
    const float band = std::min(m_bottomBand * m_screen.y, std::max(m_screen.y - 2 * my, 0.0f));
    min = screenToWorld({0, my});
    max = screenToWorld({m_screen.x, my + band});
}

float Camera::worldPerPixel() const {
    return m_screen.y > 0 ? halfExtents().y * 2 / m_screen.y : 1;
}

Vec2 Camera::screenToWorld(Vec2 s) const {
    const View v = view();
    return {(s.x / m_screen.x * 2 - 1) * v.half.x + v.center.x,
            (s.y / m_screen.y * 2 - 1) * v.half.y + v.center.y};
}

Vec2 Camera::worldToScreen(Vec2 w) const {
    const View v = view();
    return {((w.x - v.center.x) / v.half.x + 1) * 0.5f * m_screen.x,
            ((w.y - v.center.y) / v.half.y + 1) * 0.5f * m_screen.y};
}

} // namespace cw
