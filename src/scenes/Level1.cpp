// "ZevOzad_Level1 (New)": the first level. The worker asks for a wash; the dirty red sedan rolls onto the
// ramp, which lifts it; the first water gun blasts the mud off, the soap gun foams the car, the final
// water gun rinses foam and dust away; the ramp goes down and the level completes.
//
// Task rows: 0 first water gun, 1 soap, 2 final water gun.
#include "scenes/LevelBuilder.h"
#include "scenes/Scenes.h"

using namespace cw;
namespace order = rigs::order;

namespace scenes {

void buildLevel1(Engine& e) {
    level::LevelDesc d;
    d.number = 1;
    d.taskIcons = {"icon_water_gun", "icon_soap", "icon_water_gun"};
    // The rinse's exit parks the bar on row 4: rows 3 and 4 repeat the last (already full) one.
    d.spareFillerRows = 2;

    level::build(e, d, [](level::Level& L) {
        // The first gun's water hides the mud; the rinse's hides dust and foam.
        const level::WashGuns guns = L.washGuns(order::kMud);
        // The hand shows the first drag: from the gun's grip across the lower body and back.
        GameObject* hint = L.dragHint({300, -420}, {-160, -300});
        // Mud off, soap, rinse; in the first level all three jets are free.
        L.wash(guns, hint, {0, 1, 2}, false);
    });
}

} // namespace scenes
