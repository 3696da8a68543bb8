// The level builder.
#include "scenes/LevelBuilder.h"

#include "platform/Log.h"
#include "platform/Physics2D.h"
#include "scenes/SceneKit.h"
#include "scenes/rigs/CustomRig.h"
#include "scenes/rigs/Presets.h"

using namespace cw;

namespace level {

namespace {

// The director's own next-level call for the scene's next button (used when no canvas is there).
void (GameController::*nextButtonCall(int number))() {
    // A number outside 1 to 7 gives nullptr, so the button callback made in build tests the
    // pointer before calling through it.
    switch (number) {
    case 1: return &GameController::nextBtnFun_level1;
    case 2: return &GameController::nextBtnFun_level2;
    case 3: return &GameController::nextBtnFun_level3;
    case 4: return &GameController::nextBtnFun_level4;
    case 5: return &GameController::nextBtnFun_level5;
    case 6: return &GameController::nextBtnFun_level6;
    case 7: return &GameController::nextBtnFun_level7;
    default: return nullptr;
    }
}

// Raises one flag and leaves the other six as they are, so it relies on the director starting with
// them unset.
void setLevelFlag(GameController& gc, int number) {
    bool* flags[] = {&gc.Level_1, &gc.Level_2, &gc.Level_3, &gc.Level_4, &gc.Level_5, &gc.Level_6, &gc.Level_7};
    // Level numbers start at 1 and the array at 0, so level 4 sets flags[3], which is Level_4. The
    // range test must come before the indexing; another number sets nothing.
    if (number >= 1 && number <= 7) *flags[number - 1] = true;
}

// Copies the finished parts from the kit into the director's fields. It has to run after the
// panels, effects and intro are made, since it takes the pointers as they stand at that moment.
// Tool references such as washTool or brushTool are not set here: the kit methods that prepare
// those tools write them directly.
void wireDirector(Level& L) {
    GameController& gc = *L.gc;
    gc.canvasObj = L.canvas;
    gc.bg_main_object = L.field.bg_main_object;
    gc.CarRamp = L.ramp.CarRamp;
    gc.rampOBJ = L.ramp.deck;
    // With a second wash the deck takes both roles, rampOBJ and washing_ramp; otherwise
    // washing_ramp is the base.
    gc.washing_ramp = L.washesAgain ? L.ramp.deck : L.ramp.base;
    gc.carObj_parent = L.car.carObj_parent;
    gc.carObj = L.car.carObj;
    gc.car_shadow = L.car.car_shadow;
    gc.carObj_forSuspension = L.car.carObj_forSuspension;
    gc.carBody_for_starting = L.car.carBody_for_starting;
    gc.tyre_1 = L.car.tyre_1;
    gc.tyre_2 = L.car.tyre_2;
    gc.carOBJ_polygonCollider = L.car.bodyCollider;

    gc.cleaningOptions = L.panel.animator;
    // The second panel can come from panel2 or from the first of morePanels. The later assignment
    // wins if a level describes both.
    if (L.panel2.animator) gc.cleaningOptions_2nd = L.panel2.animator;
    if (L.morePanels.size() > 0) gc.cleaningOptions_2nd = L.morePanels[0].animator;
    if (L.morePanels.size() > 1) gc.cleaningOptions_3rd = L.morePanels[1].animator;

    gc.taskCompletionParticles = L.fx.taskCompletion;
    gc.shiningParticles = L.fx.shining;
    gc.waterDropParticles = L.fx.waterDrops;
    gc.soapDropParticles = L.fx.soapDrops;
    gc.soapDoneParticles = L.fx.soapDone;
    gc.car_smokeParticles = L.fx.smoke;

    gc.lvlMainMenuOBJ_withChar = L.intro.root;
    gc.sideCharacter = L.intro.character;
    gc.sideCharacter_speechDialog = L.intro.speechBubble;
    gc.hiddenTextMaskAnim = L.intro.textReveal;
    // The intro has a single button, and it serves as both washItBtn and acceptBtn.
    gc.washItBtn = L.intro.washButton;
    gc.acceptBtn = L.intro.washButton;
    gc.carBody_mainMneu = L.intro.car;
    gc.carBodySuspension_mainMneu = L.intro.carSuspension;
    gc.carTyre1_mainMneu = L.intro.tyre1;
    gc.carTyre2_mainMneu = L.intro.tyre2;

    gc.breakSound = L.sounds.brakes;
    gc.engineSound = L.sounds.engine;
    gc.hydrolicRampSound = L.sounds.rampUp;
    gc.hydrolicRamp_downSound = L.sounds.rampDown;
    gc.carGoSound = L.sounds.carGo;
    gc.bucksSound = L.sounds.coins;
    gc.taskCompletionSOund = L.sounds.taskComplete;
    gc.zoomSound = L.sounds.zoom;
}

} // namespace

DragMyTool2D* Level::dragTool(const std::string& objectName, const std::string& toolName,
                              const rigs::ToolDef& def) {
    return rigs::makeDragTool(e, tools, gc, car, objectName, toolName, def);
}

rigs::ColliderGrid Level::progressGrid(DragMyTool2D& tool) {
    // The reach of the grid is worked out from the tool's tip, so the tool must already have its
    // raycast point; without one the tip counts as the tool's own origin.
    const Vec2 tip = tool.raycastPoint ? tool.raycastPoint->localPosition().xy() : Vec2{};
    return rigs::makeProgressGrid(e, car, "collidersOBJ_" + tool.gameObject()->name(), rigs::tipReachX(tool, tip));
}

DragMyTool2D* Level::firstWaterGun(int dirtOrder) {
    // The same order is passed twice so that the water affects one dirt layer; the rinse gun
    // passes two different orders, dust and foam cover.
    return dragTool("washTool_initial", "water_gun",
                    rigs::tools::waterGun(rigs::waterStamp(dirtOrder, dirtOrder, true)));
}

DragMyTool2D* Level::soapGun() { return dragTool("soapTool", "soap_tool", rigs::tools::soapGun()); }

DragMyTool2D* Level::rinseGun() {
    return dragTool("washTool", "water_gun_final",
                    rigs::tools::waterGun(rigs::waterStamp(rigs::order::kDust, rigs::order::kFoamCover, false)));
}

WashGuns Level::washGuns(int firstGunDirt) {
    WashGuns w;
    w.firstGun = firstWaterGun(firstGunDirt);
    w.soap = soapGun();
    w.rinse = rinseGun();
    // Grids come after the guns because progressGrid reads the tip and the object name of a
    // finished gun: the rinse gun's group becomes "collidersOBJ_washTool".
    w.firstCells = progressGrid(*w.firstGun);
    w.soapCells = progressGrid(*w.soap);
    w.rinseCells = progressGrid(*w.rinse);
    return w;
}

void Level::gridWork(DragMyTool2D& tool, const rigs::ColliderGrid& cells, int row,
                     std::initializer_list<GameObject*> withTheGrid) {
    // These assignments replace whatever the lists held, so a caller that wants extra objects in
    // them must append after this call, as mudWash does.
    tool.collidersOBJ = cells.cells;
    tool.objectToActiveTrue = {cells.group};
    tool.Objects_to_SetActiveFalse = {cells.group};
    for (GameObject* o : withTheGrid) {
        tool.objectToActiveTrue.emplace_back(o);
        tool.Objects_to_SetActiveFalse.emplace_back(o);
    }
    // The panel rows do not exist yet while tools are being made, so the row number is only noted
    // here and resolved near the end of build.
    bindRow(tool, row);
}

void Level::mudWash(DragMyTool2D& gun, const rigs::ColliderGrid& cells, GameObject* hint, int row) {
    gridWork(gun, cells, row);
    gun.workingObjects = {car.mud};
    // The hint joins just the list of objects to show; nothing here puts it in the list to hide,
    // unlike the grid, which is in both.
    gun.objectToActiveTrue.emplace_back(hint);
    gun.Objects_to_SetActiveFalse.emplace_back(fx.mudDrops->gameObject());
    gun.particlesToMoveWithRaycastPoint = fx.mudDrops;
    gc->washTool_initial = &gun;
    gc->water_mud_particles = {fx.mudDrops->gameObject()};
}

void Level::foamAndRinse(const WashGuns& w, int soapRow, int rinseRow) {
    gridWork(*w.soap, w.soapCells, soapRow);
    // Soap and rinse work on the same foam sprites: the soap brings them in and the rinse takes
    // them away.
    w.soap->workingObjects = foam;
    w.soap->particlesToMoveWithRaycastPoint = fx.soapDrops;

    gridWork(*w.rinse, w.rinseCells, rinseRow);
    w.rinse->workingObjects = foam;
    // The dust goes in front of the foam in the rinse gun's own list; the kit's foam list stays
    // unchanged.
    w.rinse->workingObjects.insert(w.rinse->workingObjects.begin(), Ref<SpriteRenderer>(car.dust));
    w.rinse->Particles_to_Stop = {fx.soapDrops};
    w.rinse->particlesToMoveWithRaycastPoint = fx.waterDrops;

    gc->soapTool = w.soap;
    gc->washTool = w.rinse;
    // This replaces the list, so the rinse grid becomes its sole entry; a level that needs further
    // colliders there has to add them after this call.
    gc->collidersForCompletion = {w.rinseCells.group};
}

void Level::waterJets(const std::vector<DragMyTool2D*>& guns, bool lockTurbo) {
    const rigs::JetPanel jets = rigs::makeJetPanel(e, canvas, gc, lockTurbo);
    // Clearing first makes the list match the guns passed in, even if the method is called again.
    // The guns share the one jet panel made above.
    gc->waterTools.clear();
    for (DragMyTool2D* gun : guns) {
        rigs::equipJets(e, *gun, jets);
        gc->waterTools.emplace_back(gun);
    }
    gc->water_gun_variations_panel = jets.panel;
}

void Level::wash(const WashGuns& w, GameObject* hint, WashRows rows, bool lockTurbo) {
    mudWash(*w.firstGun, w.firstCells, hint, rows.firstGun);
    foamAndRinse(w, rows.soap, rows.rinse);
    // The soap gun is left out because the jet choice applies to water. Both guns must have been
    // through mudWash and foamAndRinse by now.
    waterJets({w.firstGun, w.rinse}, lockTurbo);
}

void Level::tyreBrush(DragMyTool2D& brush, const rigs::TyreRig& tyres, int row) {
    // Index 0 is the left tyre and 1 the right, here and in the fields below. Left cells go first
    // in the joined list, while the two groups stay separate so that they can be switched one
    // wheel at a time.
    brush.collidersOBJ = tyres.cells[0].cells;
    brush.collidersOBJ.insert(brush.collidersOBJ.end(), tyres.cells[1].cells.begin(), tyres.cells[1].cells.end());
    brush.CollidersParentForLeftTyre = tyres.cells[0].group;
    brush.CollidersParentForRightTyre = tyres.cells[1].group;
    brush.workingObjects = {tyres.mud[0], tyres.mud[1]};
    bindRow(brush, row);
    gc->brushTool = &brush;
    gc->leftTyre_polygonCollider = tyres.collider[0];
    gc->rightTyre_polygonCollider = tyres.collider[1];
}

OldSticker Level::oldSticker(const OldStickerDesc& d) {
    GameObject* body = car.body;
    OldSticker s;
    Image* img = kit::image(e, body, "stickerToRemove", "sticker_l4_old", d.spot, d.size);
    img->raycastTarget = false;
    s.sticker = img->gameObject();
    Image* heat = kit::picture(e, s.sticker, "heat", "particle_soft", {0, 0}, {170, 110});
    // Alpha 0 keeps the glow invisible until the peel animation raises it.
    heat->color = Color(1, 0.55f, 0.2f, 0);
    // Half the size from the sticker's centre is its upper right corner: a 180 by 130 sticker puts
    // the curl at (90, 65). The pivot of (1, 1) pins the curl's own corner there, so it grows
    // inwards from that point as its scale rises.
    Image* curl =
        kit::picture(e, s.sticker, "curl", "sticker_l4_curl", {d.size.x / 2, d.size.y / 2}, {48, 48});
    curl->gameObject()->setPivot({1, 1});
    curl->gameObject()->setLocalScale(0.2f);
    s.peel = s.sticker->addComponent<Animator>();
    kit::addState(s.peel, "stickerPeel", 3.0f, false, d.peel);
    s.peel->entryState = "stickerPeel";
    // Disabled so that the entry state does not start playing by itself; the peel has to follow
    // the heat gun.
    s.peel->setEnabled(false);

    // The collider hangs on the body beside the sticker, not under it, so the peel animation can
    // move or scale the sticker without shifting the area the gun must touch.
    s.collider = e.createObject("stickerCollider", body);
    s.collider->setTag("stickerCollider");
    s.collider->setLocalPosition(Vec3{d.spot, 0});
    s.collider->addComponent<BoxCollider2D>()->size = d.size;
    // It stays off until the heat gun's task starts: heatGunOnSticker puts it in that tool's list
    // of objects to activate.
    s.collider->setActive(false);

    gc->stickerToRemove = s.sticker;
    gc->zoomPositionForStickerRemoval = d.zoom;
    return s;
}

void Level::heatGunOnSticker(DragMyTool2D& gun, const OldSticker& old, int row) {
    // One collider fills three roles: the cell to touch, the object shown when the task starts and
    // the object hidden when it ends.
    gun.collidersOBJ = {old.collider};
    gun.objectToActiveTrue = {old.collider};
    gun.Objects_to_SetActiveFalse = {old.collider};
    gun.stickerAnimator = old.peel;
    bindRow(gun, row);
    gc->HeatGunTool = &gun;
}

GameObject* Level::dragHint(Vec2 from, Vec2 to) {
    GameObject* hint = rigs::makeDragHint(e, canvas, from, to);
    // The director keeps the hint, and it is also returned so that the level can pass it on to
    // wash or mudWash.
    gc->draggingTutorial = hint;
    return hint;
}

void Level::stickerChoice(const StickerChoiceDesc& d) {
    // The panel's callbacks outlive this call, so they hold a Ref and test it at the press instead
    // of keeping a raw pointer or the kit itself.
    Ref<GameController> gcRef(gc);
    const rigs::ChoicePanel p = rigs::makeChoicePanel(
        e, canvas, "stickerPanel", d.sprites, d.pictureSize,
        [gcRef](int i) {
            if (gcRef) gcRef->stickerBtnFun(i);
        },
        [gcRef] {
            if (!gcRef) return;
            // The flag is read when the button is pressed, not when the panel is built; level 6
            // has its own ending and other levels share the second one.
            if (gcRef->Level_6)
                gcRef->DoneBtn_Stickers_Lvl6();
            else
                gcRef->doneBtn_sticker_Fun();
        });
    // Indexes below zero or past the last button are skipped, so a wrong entry in the list locks
    // nothing.
    for (int i : d.locked)
        if (i >= 0 && size_t(i) < p.buttons.size())
            rigs::lockChoiceOption(e, p.buttons[size_t(i)]->gameObject());
    gc->stickerPanel = p.panel;
    gc->stickerBtns = p.buttons;
    gc->stickers_highliters = p.highlights;
    gc->doneBtn_stickerPanel = p.doneButton;
    // The stickers wait on the body at zero scale; the chosen one pops up to full size.
    gc->stickers.clear();
    // Stickers are added in option order, so index i here matches button i and the number passed
    // to stickerBtnFun.
    for (size_t i = 0; i < d.sprites.size(); ++i) {
        SpriteRenderer* r = kit::sprite(e, car.body, "sticker_" + std::to_string(i), d.sprites[i], d.bodySpot,
                                        d.stickerSize, d.sortingOrder);
        r->gameObject()->setLocalScale(0.0f);
        gc->stickers.emplace_back(r->gameObject());
    }
    gc->stickerChangeParticles =
        kit::emitter(e, car.body, "stickerChangeParticles", d.bodySpot, rigs::presets::kRimChange);
    gc->stickerSound = kit::audio(e.createObject("stickerSound", canvas), "sticker");
}

// The order of the steps matters. The director comes first because the kit methods write into it,
// the car and foam come before the tools that work on them, and the panels come after the tools,
// which is why rows are bound late. Wiring and the check for missing references close the build.
Level build(Engine& e, const LevelDesc& desc, const std::function<void(Level&)>& addTools) {
    Level L{e};
    // The look is copied first and then adjusted, so anchors found in the art override the
    // description's values and an anchor that is absent leaves them alone.
    L.look = desc.look;
    // The car's own anchors from its art, where its SVG gives them.
    if (auto w = e.sprites().anchor(L.look.body, "wheel_right")) L.look.wheelOffset = *w;
    if (auto x = e.sprites().anchor(L.look.body, "exhaust")) L.look.exhaust = *x;

    // The director and its settings.
    GameObject* directorObj = e.createObject("GameController");
    L.gc = directorObj->addComponent<GameController>();
    GameController& gc = *L.gc;
    setLevelFlag(gc, desc.number);
    gc.isWashingOnStart = desc.isWashingOnStart;
    gc.isRimsChanging = desc.isRimsChanging;
    gc.deltaTime = desc.deltaTime;
    gc.fillerSpeed = desc.fillerSpeed;
    gc.fillerSpeedWhenDiffNegative = desc.fillerSpeedWhenDiffNegative;
    gc.suspensionEase = rigs::suspensionEase();
    gc.hydrolicEase_up = rigs::hydrolicEaseUp();
    gc.hydrolicEase_down = rigs::hydrolicEaseDown();
    L.sounds = rigs::makeSounds(e, directorObj);

    // The canvas, the playfield, the ramp and the car on it.
    L.canvas = rigs::makeCanvasRoot(e, "Canvas");
    L.field = rigs::makePlayfield(e, L.canvas, desc.backdrop);
    gc.washing_bg = L.field.bay;
    if (!desc.repairBackdrop.empty()) {
        // Just in front of the wash bay, hidden until the repair.
        Image* repair = kit::image(e, L.field.bg_main_object, "carRimsBG", desc.repairBackdrop, {0, 0}, {1080, 1920});
        repair->raycastTarget = false;
        // One place after the bay draws the picture over it: with the bay at index 2, the repair
        // picture goes to 3.
        repair->gameObject()->setSiblingIndex(L.field.bay->siblingIndex() + 1);
        repair->gameObject()->setActive(false);
        gc.carRimsBG = repair;
    }
    L.ramp = rigs::makeRamp(e, L.field.bg_main_object, desc.rampStartsDown);
    if (desc.returnsToTheWashBay) {
        // wireDirector reads this flag later to choose the washing ramp.
        L.washesAgain = true;
        // As a child of the bay the base is shown and hidden together with it.
        L.ramp.base->setParent(L.field.bay);
        // Taking the bay's own index puts the repair picture behind it: with the bay at 2 and the
        // picture at 3, the picture moves to 2 and the bay shifts to 3.
        if (gc.carRimsBG) gc.carRimsBG->gameObject()->setSiblingIndex(L.field.bay->siblingIndex());
    }
    // The level car waits off screen; the director places it on the ramp when the intro ends.
    L.car = rigs::makeCar(e, L.ramp.CarRamp, L.look, desc.carStartX);
    L.foam = rigs::makeFoamCover(e, L.car, L.look);
    L.fx = rigs::makeCarEffects(e, L.car, L.look);

    // The level's own tools.
    L.tools = e.createObject("Tools", L.canvas);
    if (addTools) addTools(L);

    // The task rows, and the tools that fill them.
    L.panel = rigs::makeTaskPanel(e, L.canvas, desc.taskPanelName, desc.taskIcons);
    std::vector<progessionItems>& rows = gc.myLevelProgression;
    // Puts a panel's rows at the task numbers the level gives. Order {0, 3} grows the list to four
    // and fills 0 and 3, leaving 1 and 2 blank for a later panel. An icon beyond the end of the
    // order uses its own index.
    auto place = [&rows](const rigs::TaskPanel& panel, const std::vector<int>& order) {
        for (size_t i = 0; i < panel.rows.size(); ++i) {
            const size_t row = i < order.size() ? size_t(order[i]) : i;
            if (rows.size() <= row) rows.resize(row + 1);
            rows[row] = panel.rows[i];
        }
    };
    place(L.panel, desc.taskRows);
    if (!desc.secondTaskIcons.empty()) {
        L.panel2 = rigs::makeTaskPanel(e, L.canvas, desc.secondTaskPanelName, desc.secondTaskIcons);
        // The second panel's rows are appended: after a first panel of three, its first icon is
        // task row 3.
        rows.insert(rows.end(), L.panel2.rows.begin(), L.panel2.rows.end());
    }
    for (const TaskPanelDesc& more : desc.morePanels) {
        L.morePanels.push_back(rigs::makeTaskPanel(e, L.canvas, more.name, more.icons));
        place(L.morePanels.back(), more.rows);
    }
    // This runs after the panels are placed because it copies the shown row as it is now. The pair
    // {4, 1} makes row 4 use the bar and tick of row 1. Pairs are handled in order, so a later one
    // may repeat a row filled by an earlier one.
    for (const auto& [row, shown] : desc.repeatRows) {
        if (rows.size() <= size_t(row)) rows.resize(size_t(row) + 1);
        if (shown >= 0 && size_t(shown) < rows.size()) rows[size_t(row)] = rows[size_t(shown)];
    }
    if (desc.carIdles) gc.carIdleAnim = rigs::makeCarIdle(e, L.car);
    // Now that the rows are final, the bindings noted by bindRow are resolved. A lost tool, a row
    // out of range or a row left blank by place is logged and skipped, so the rest of the level is
    // still built.
    for (const auto& [tool, row] : L.m_rows) {
        if (!tool || row < 0 || row >= int(rows.size()) || !rows[size_t(row)].progressionOBJ) {
            logError("level builder: a tool is bound to task row " + std::to_string(row) + " of " +
                       std::to_string(rows.size()));
            continue;
        }
        tool->progressionObject = rows[size_t(row)].progressionOBJ;
        tool->taskCompletionTick = rows[size_t(row)].progressionTick;
    }
    // One filler per row in the same order, so an index means the same task in both lists.
    for (const auto& row : rows)
        gc.tasksFillers.push_back(row.progressionFiller);
    // With three rows and two spares the list has five entries, and entries 3 and 4 are the filler
    // of row 2. The empty test guards back(), which needs at least one row.
    for (int i = 0; i < desc.spareFillerRows && !rows.empty(); ++i)
        gc.tasksFillers.push_back(rows.back().progressionFiller);

    // The end of the level, the intro and the fade.
    gc.levelCompletionParticles = rigs::makeLevelCompletionParticles(e, L.canvas);
    gc.levelCompletedImage = rigs::makeCompletionImage(e, L.canvas, L.sounds.levelComplete);
    Ref<GameController> gcRef(&gc);
    // The call is picked once, at build time, and captured by value, so the button does not depend
    // on the description afterwards.
    const auto next = nextButtonCall(desc.number);
    gc.nextBtn = rigs::makeNextButton(e, L.canvas, [gcRef, next] {
        if (gcRef && next) (gcRef.get()->*next)();
    });
    std::vector<std::string> plan = desc.planIcons;
    if (plan.empty()) {
        // Just the first panel's icons are used; two of them give a plan of three pictures.
        plan = desc.taskIcons;
        plan.push_back("particle_sparkle");
    }
    L.intro = rigs::makeIntroWithCharacter(e, L.canvas, &gc, L.look, plan);
    gc.screenFadeImage = rigs::makeScreenFade(e, L.canvas);

    wireDirector(L);
    // The callbacks run after wireDirector, so they see a filled director and what they set is not
    // overwritten by it.
    for (const auto& fn : L.m_panelsReady)
        fn(L);
    for (const std::string& name : gc.missingReferences())
        logError("level " + std::to_string(desc.number) + " scene is missing " + name);
    return L;
}

} // namespace level
