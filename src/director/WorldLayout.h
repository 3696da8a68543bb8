#pragma once
// World positions shared by the level director and the scene rigs, in world units (the camera shows
// x -2.8 .. 2.8 and y -5 .. 5 in portrait; 1 world unit = 192 canvas units).
namespace world {

// Y a hand tool rests at while it works, and where it waits off screen (below).
inline constexpr float kToolWorkY = -1.766f;
inline constexpr float kToolAwayY = -6.62f;
// X of the hand tools' column, and where a tool retires to off the right edge.
inline constexpr float kToolX = 1.43f;
inline constexpr float kToolAwayX = 3.3f;
// Seconds a tool takes to slide in or out.
inline constexpr float kToolSlideSeconds = 0.5f;

// Canvas anchored Y of a task panel when shown (its open animation ends there).
inline constexpr float kTaskPanelY = 560;
// In the left-tyre close-up of the repair level the panels rise by 126.7 units to clear the zoomed car, and
// come back down to their place when the view zooms out for the polisher.
inline constexpr float kTaskPanelRaisedY = kTaskPanelY + 126.7f;

} // namespace world
