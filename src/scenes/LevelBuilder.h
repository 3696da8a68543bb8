#pragma once
// The level builder: one call builds and wires everything every level scene shares, from a small
// description of the level, and hands the level file a kit to add its own tool chain to.
//
// What it builds, in scene order: the director with its settings, eases and sounds; the canvas root; the
// playfield with the level's backdrop; the ramp; the car with its dirt layers, body mask, foam cover and
// effects; the tools group (the level's `addTools` fills it); the task panel; the completion sparkle,
// image and next button; the intro; the screen fade. Then it gives the director its references to all of
// them and checks the level's required references (GameController::missingReferences), logging an error
// for each one missing.
//
// The kit also holds what several levels' tool chains share, so a level file keeps only what is its own
// (rows, the order its tools are made in, looks): the wash guns and the whole wash they do, tools working
// over a progress grid, the tyre brush, the old sticker with the heat gun on it, and the sticker choice.
#include "director/GameController.h"
#include "platform/Animator.h"
#include "platform/Engine.h"
#include "scenes/rigs/Rigs.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace rigs {
struct TyreRig;
}

namespace level {

// The wash guns of a washing level and their progress grids.
struct WashGuns {
    DragMyTool2D* firstGun = nullptr; // `washTool_initial`
    DragMyTool2D* soap = nullptr;     // `soapTool`
    DragMyTool2D* rinse = nullptr;    // `washTool`, the final water gun
    rigs::ColliderGrid firstCells, soapCells, rinseCells;
};

// The task row each wash gun fills.
struct WashRows {
    int firstGun = 0;
    int soap = 1;
    int rinse = 2;
};

// The old sticker the heat gun peels off (Levels 4 and 6): see Level::oldSticker.
struct OldStickerDesc {
    cw::Vec2 spot; // body-local canvas units
    cw::Vec2 size;
    // "stickerPeel" (3 s): tracks on "heat" (the warm glow), "curl" (the corner) and "" (the sticker).
    std::vector<cw::AnimTrack> peel;
    cw::Vec3 zoom; // the director's `zoomPositionForStickerRemoval`
};

struct OldSticker {
    cw::GameObject* sticker = nullptr;
    cw::Animator* peel = nullptr;
    cw::GameObject* collider = nullptr; // "stickerCollider", active while the heat gun works
};

// The sticker choice of a level (Levels 4 and 6): see Level::stickerChoice.
struct StickerChoiceDesc {
    std::vector<std::string> sprites; // one sticker per option, in option order
    cw::Vec2 pictureSize{150, 110};   // the option's picture in the panel (canvas units)
    cw::Vec2 bodySpot;                // where the chosen sticker sits, body-local canvas units
    cw::Vec2 stickerSize{180, 130};   // its size on the body
    int sortingOrder = 0;             // over the body's paint
    std::vector<int> locked;          // options behind a rewarded ad
};

// A further task panel: its object name, its icons, and the task row each icon's row is (the chain's row
// numbers need not follow the panels' order).
struct TaskPanelDesc {
    std::string name;
    std::vector<std::string> icons;
    std::vector<int> rows;
};

struct LevelDesc {
    int number = 1; // 1 .. 7: the director's Level_<n> flag and its next button
    bool isWashingOnStart = true;
    bool isRimsChanging = false;
    bool rampStartsDown = true;
    rigs::CarLook look;
    std::string backdrop = "bg_wash_bay";
    // One task row per icon, in row order; the task panel's object name.
    std::vector<std::string> taskIcons;
    std::string taskPanelName = "cleaningOptions";
    // A second task panel (`cleaningOptions_2nd`) that takes over when the chain closes the first; its rows
    // follow the first panel's in `myLevelProgression`. Empty: none.
    std::vector<std::string> secondTaskIcons;
    std::string secondTaskPanelName = "cleaningOptions_2nd";
    // With further panels (`cleaningOptions_2nd`, `cleaningOptions_3rd`, in order), the task row of each
    // of the first panel's icons; empty: 0, 1, 2 ... and no further panels.
    std::vector<int> taskRows;
    std::vector<TaskPanelDesc> morePanels;
    // Task rows the chain selects that no panel shows: {row, shown row}; the row repeats the shown one.
    std::vector<std::pair<int, int>> repeatRows;
    // The repair backdrop (`carRimsBG`) behind the car once the wash bay is gone; empty: none.
    std::string repairBackdrop;
    // The car drives out of the repair backdrop and back into the wash bay for a second wash. The wash
    // set then comes back as it was: the repair backdrop waits behind the bay (the bay covers it when it
    // shows again), the pit wall belongs to the bay, and the deck the car rides on is `washing_ramp`, so
    // it is on screen when the ramp lifts the car again.
    bool returnsToTheWashBay = false;
    // The car idles (a slow breathing of the body) while nothing zooms; the zooms pause it.
    bool carIdles = false;
    // The intro's plan, told in icons; empty: the task icons, then a sparkle for the shine.
    std::vector<std::string> planIcons;
    // Entries of `tasksFillers` the chain selects past the task rows; they repeat the last row's bar.
    int spareFillerRows = 0;
    // Where the level car waits off screen until the intro ends, canvas units of the ramp.
    float carStartX = -1200;
    // Drag speed is the tool's move per 1/60 s of real time over deltaTime (0.02), so the bar's pace is
    // the same at any frame rate: a brisk drag (about 3 world units per second) moves the bar towards
    // its target at roughly 0.75 per second.
    float deltaTime = 0.02f;
    float fillerSpeed = 0.3f;
    float fillerSpeedWhenDiffNegative = 0.2f;
};

// What the builder made, and the kit the level file adds its tools with.
struct Level {
    cw::Engine& e;
    GameController* gc = nullptr;
    cw::GameObject* canvas = nullptr;
    cw::GameObject* tools = nullptr; // the tools group, under the canvas
    rigs::CarLook look;
    rigs::Sounds sounds;
    rigs::Playfield field;
    rigs::Ramp ramp;
    rigs::Car car;
    std::vector<cw::Ref<cw::SpriteRenderer>> foam; // the soap's whole-car foam cover
    rigs::CarEffects fx;
    rigs::TaskPanel panel;                  // the first task panel (`cleaningOptions`)
    rigs::TaskPanel panel2;                 // the second panel, when the level has one
    std::vector<rigs::TaskPanel> morePanels; // `cleaningOptions_2nd`, `cleaningOptions_3rd`
    rigs::Intro intro;
    bool washesAgain = false; // LevelDesc::returnsToTheWashBay

    // A drag tool in the tools group, waiting hidden off screen.
    DragMyTool2D* dragTool(const std::string& objectName, const std::string& toolName, const rigs::ToolDef& def);
    // The tool's progress colliders over the car body: cells its tip can reach, in an inactive group the
    // tool's stage activates. The group's name is "collidersOBJ_" + the tool's object name.
    rigs::ColliderGrid progressGrid(DragMyTool2D& tool);
    // Ties a tool to task row `row`: its bar and its tick (applied once the panel exists).
    void bindRow(DragMyTool2D& tool, int row) { m_rows.emplace_back(cw::Ref<DragMyTool2D>(&tool), row); }
    // Runs once every task row exists (both panels), before the director's references are checked: for
    // tools other than drag tools that take their bar, filler and tick from a row.
    void whenPanelsReady(std::function<void(Level&)> fn) { m_panelsReady.push_back(std::move(fn)); }
    // The wash guns as every washing level has them, each a drag tool of the tools group: the first water
    // gun, whose water hides the layer at sorting order `dirtOrder` and leaves a wet trail; the soap gun;
    // the rinse, whose water hides the dust and the foam cover.
    DragMyTool2D* firstWaterGun(int dirtOrder);
    DragMyTool2D* soapGun();
    DragMyTool2D* rinseGun();
    // The three guns, then their grids, in that order (a level that makes other tools between them makes
    // the guns one by one).
    WashGuns washGuns(int firstGunDirt);
    // A tool working over its progress grid: it touches the grid's cells, the grid (and `withTheGrid`)
    // shows when its task starts and goes when it ends, and the tool fills task row `row`.
    void gridWork(DragMyTool2D& tool, const rigs::ColliderGrid& cells, int row,
                  std::initializer_list<cw::GameObject*> withTheGrid = {});
    // The first water gun on the mud: the mud fades when its task completes, the drag hint shows with its
    // task, and muddy water drips from the first press until the gun leaves. The director's
    // `washTool_initial` and `water_mud_particles`.
    void mudWash(DragMyTool2D& gun, const rigs::ColliderGrid& cells, cw::GameObject* hint, int row);
    // The soap and the rinse. Soap: foam blobs inside the body; on completion the whole-car foam fades in
    // under them, and foam drips from the first press. Rinse: foam and dust fade together when it
    // completes; its first press stops the foam dripping, and water drips take over until the ramp goes
    // down; its grid is the one the level's completion waits on. The director's `soapTool` and `washTool`.
    void foamAndRinse(const WashGuns& w, int soapRow, int rinseRow);
    // The jet choice on the water guns, the turbo jet behind a rewarded ad when `lockTurbo`; the guns are
    // the director's `waterTools`.
    void waterJets(const std::vector<DragMyTool2D*>& guns, bool lockTurbo);
    // The whole wash of the three guns: mud off (with the drag hint), soap, rinse, jets on both water guns.
    void wash(const WashGuns& w, cw::GameObject* hint, WashRows rows, bool lockTurbo);
    // The tyre brush: the cells of both wheels make one bar (the left tyre is done at 0.47, the right at
    // 0.92); the caked mud fades off both wheels when the right one is done. The director's `brushTool`
    // and the wheels' colliders.
    void tyreBrush(DragMyTool2D& brush, const rigs::TyreRig& tyres, int row);
    // The old sticker "stickerToRemove" on the body: under the heat its corner curls up and a warm glow
    // spreads over it ("stickerPeel", played as the heat gun moves over it; its progress is the task's).
    // The director's `stickerToRemove` and the zoom onto it.
    OldSticker oldSticker(const OldStickerDesc& desc);
    // The heat gun on the old sticker: it touches the sticker's collider while its task runs, and the peel
    // is its bar. The director's `HeatGunTool`.
    void heatGunOnSticker(DragMyTool2D& gun, const OldSticker& old, int row);
    // The drag hint: a hand sweeping from `from` to `to` (canvas points), inactive.
    cw::GameObject* dragHint(cw::Vec2 from, cw::Vec2 to);
    // The sticker choice (Levels 4 and 6): the panel "stickerPanel" with one option per sticker (the
    // `locked` ones behind a rewarded ad), the stickers on the body waiting at zero scale, their pop
    // particles and sound, all wired to the director; its done button ends the level.
    void stickerChoice(const StickerChoiceDesc& desc);

    std::vector<std::pair<cw::Ref<DragMyTool2D>, int>> m_rows;
    std::vector<std::function<void(Level&)>> m_panelsReady;
};

// Builds the level scene. `addTools` runs once the tools group exists (before the panel), and makes the
// level's tools, colliders and looks, wiring them to the director.
Level build(cw::Engine& e, const LevelDesc& desc, const std::function<void(Level&)>& addTools);

} // namespace level
