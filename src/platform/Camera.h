#pragma once
// The portrait orthographic camera. It shows at least x -2.8 .. 2.8 and y -5 .. 5 world units, widening
// one axis to fill the screen's aspect, so the whole playfield stays in view from 9:21 to 3:4. With safe
// insets (a phone's notch, rounded corners, home bar) that reference area fits inside the screen less the
// larger inset of each pair, still centred, so the playfield and the HUD stay clear of them while the
// picture still fills the screen. A bottom band (a banner ad's strip) is kept clear the same way, except
// that the reference area moves up above it instead of staying centred: the band shows only the world
// beyond the reference area's lower edge, and whatever is drawn there for it.
#include "platform/Math.h"

namespace cw {

// Screen pixels at each edge that the device covers.
struct ScreenInsets {
    float left = 0, right = 0, bottom = 0, top = 0;
    bool operator==(const ScreenInsets&) const = default;
};

class Camera {
public:
    // The camera looks along +z; what it shows lies between these world z values, the nearer first.
    static constexpr float kNearZ = -50.0f;
    static constexpr float kFarZ = 50.0f;
    struct Ray {
        Vec3 origin, direction; // direction: unit length
    };

    static constexpr float kHalfWidth = 2.8125f; // 1080 / 192 / 2: the reference canvas
    static constexpr float kHalfHeight = 5.0f;

    void setScreenSize(Vec2 pixels) { m_screen = pixels; }
    Vec2 screenSize() const { return m_screen; }
    void setSafeInsets(ScreenInsets pixels) { m_insets = pixels; }
    ScreenInsets safeInsets() const { return m_insets; }
    // The band along the bottom edge kept clear, as a fraction of the screen height (0 .. 0.5; 0 = none).
    void setBottomBand(float fractionOfHeight);
    float bottomBand() const { return m_bottomBand; }
    // The band's world rectangle, the screen's full width (above the bottom inset); min == max without one.
    void bottomBandWorld(Vec2& min, Vec2& max) const;
    // Half extents of the visible world rectangle.
    Vec2 halfExtents() const { return view().half; }
    // The world point at the centre of the screen: (0, 0) unless a bottom band moves the view.
    Vec2 center() const { return view().center; }
    // World units per screen pixel.
    float worldPerPixel() const;
    Vec2 screenToWorld(Vec2 screen) const;
    Vec2 worldToScreen(Vec2 world) const;
    // The ray through a screen point, from the near plane, looking along +z.
    Ray screenRay(Vec2 screen) const { return {Vec3{screenToWorld(screen), kNearZ}, Vec3{0, 0, 1}}; }
    // Depth of a world z for the depth buffer: 0 at the near plane, 1 at the far one.
    static float depthOf(float worldZ) { return (worldZ - kNearZ) / (kFarZ - kNearZ); }

private:
    struct View {
        Vec2 center, half;
    };
    View view() const;

    Vec2 m_screen{1080, 1920};
    ScreenInsets m_insets;
    float m_bottomBand = 0;
};

} // namespace cw
