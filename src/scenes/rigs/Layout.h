#pragma once
// The rigs' shared numbers: sprite sorting orders, the canvas-to-world scale, and the car and ramp
// positions every level uses. Positions are canvas units of the 1080 x 1920 reference canvas, y up, origin
// at the centre; the tools' world positions are in director/WorldLayout.h.
#include "director/WorldLayout.h"
#include "platform/Math.h"
#include "platform/ui/Ui.h"

namespace rigs {

// Sprite sorting orders. Under a canvas the drawer sorts runs of consecutive sprites by order, so the
// orders rise along the hierarchy's own drawing order; and a layer drawn under the groups beside it (the
// car's body parts under its foam and stamp groups, the ramp deck under the car on it) is negative, so
// that sorting siblings alone would give the same picture.
// Masks pick their sprites by these orders (custom ranges), so the numbers are part of the rig:
//   the first water gun's stamps hide kMud; the final water gun's stamps hide kDust .. kFoamCover;
//   the car body mask holds kSheen .. kFoamStamp inside the silhouette.
namespace order {
inline constexpr int kBay = -100;
inline constexpr int kRamp = -20; // the deck, under the car riding on it
inline constexpr int kShadow = -10;
inline constexpr int kBody = -6;
inline constexpr int kGlass = -5;
inline constexpr int kMud = -4;
inline constexpr int kDust = -3;
// The repair layers on the body, over the dust: the dent, the filler, the sanded patch over it (shown
// inside the sanding tool's stamps), the fresh paint (shown inside the paint stamps), the haze over new
// paint (hidden by the polisher's stamps) and the gloss the polish leaves.
inline constexpr int kDent = -2;
inline constexpr int kFiller = -1;
inline constexpr int kSanded = 0;
inline constexpr int kRampBase = 1;  // the pit wall, over the ramp's pistons
inline constexpr int kPaint = 2;
inline constexpr int kHaze = 3;
inline constexpr int kSheen = 4;     // wet trail of the first water gun
inline constexpr int kFoamStamp = 5; // foam blobs of the soap gun
inline constexpr int kFoamCover = 6; // the whole-car foam that the soap leaves for the rinse
inline constexpr int kGloss = 6;     // polish gloss and sparkle (the repair levels have no foam)
inline constexpr int kWheel = 7;
inline constexpr int kRim = 8;      // a chosen rim over the wheel's own
inline constexpr int kWheelMud = 9; // mud caked on a wheel; the tyre brush's stamps hide it
inline constexpr int kTool = 20;
} // namespace order

inline constexpr float kCanvasPerWorld = cw::Canvas::kUnitsPerWorldUnit; // 192

// The car's body pivot in the playfield with the ramp up (assets/art/README.md: the tyres then stand on
// the deck).
inline constexpr cw::Vec2 kCarPivot{0, 15};
// The ramp's travel: `CarRamp` anchored Y 0 is up, -100 is down.
inline constexpr float kRampUpY = 0;
inline constexpr float kRampDownY = -100;

} // namespace rigs
