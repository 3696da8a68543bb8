#include "app/Autoplay.h"

#include "director/GameController.h"
#include "director/rewardedVideoItem.h"
#include "platform/Camera.h"
#include "platform/SceneManager.h"
#include "platform/ui/UiSystem.h"
#include "shell/SavedState.h"
#include "shell/dontDestroyCanvas.h"
#include "shell/levelCompletionPanel.h"
#include "shell/unlockingScreenScript.h"
#include "tools/DragMyTool2D.h"
#include "tools/LookAtController.h"
#include "tools/RollersController.h"
#include "tools/UI_ZevOzad2D.h"

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace cw;

namespace {
constexpr float kStallSeconds = 60;
constexpr float kStepWorld = 0.11f; // how far the pointer moves per frame, world units

void collectProgressPieces(GameObject* o, std::vector<Vec2>& out) {
    if (!o->activeInHierarchy()) return;
    // The blower's leaves are pieces too: each one knocked off is a step.
    if (o->compareTag("soapColliders") || o->compareTag("leaves"))
        if (auto* c = o->getComponent<Collider2D>(); c && c->enabled()) out.push_back(o->position().xy());
    for (GameObject* ch : o->children()) collectProgressPieces(ch, out);
}

// Spots a tool works by holding it there and moving a little (the heat gun on a dent or a sticker):
// their colliders drive an animation, not the progress cells.
void collectWarmSpots(GameObject* o, std::vector<Vec2>& out) {
    if (!o->activeInHierarchy()) return;
    if (o->compareTag("hole_bone_center") || o->compareTag("stickerCollider"))
        if (auto* c = o->getComponent<Collider2D>(); c && c->enabled()) out.push_back(o->position().xy());
    for (GameObject* ch : o->children()) collectWarmSpots(ch, out);
}

std::vector<DragMyTool2D*> toolsOf(GameController& g) {
    std::vector<DragMyTool2D*> tools;
    for (auto* r : {&g.washTool_initial, &g.soapTool, &g.washTool, &g.spunchTool, &g.brushTool, &g.blore_Tool,
                    &g.HeatGunTool, &g.bodyFillerTool, &g.raigmarTool, &g.paintingTool, &g.polishingTool,
                    &g.Hammer_Tool})
        if (DragMyTool2D* t = r->get()) tools.push_back(t);
    return tools;
}
} // namespace

bool AutoplayBot::pressButton(GameObject* button) {
    if (!button || !button->activeInHierarchy()) return false;
    auto* b = button->getComponent<Button>();
    if (!b || !b->interactable) return false;
    // Only press what the pointer really reaches (a fade, a panel or a banner may cover it): the centre,
    // or else a part of the button that is in view.
    auto reaches = [&](Vec2 at) {
        for (GameObject* h = m_engine.ui().raycast(at); h; h = h->parent())
            if (h == button) return true;
        return false;
    };
    std::vector<Vec2> spots;
    if (button->isRect()) {
        const Vec2 lo = button->rectMin(), hi = button->rectMax();
        for (Vec2 f : {Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.8f}, Vec2{0.5f, 0.2f}, Vec2{0.2f, 0.5f}, Vec2{0.8f, 0.5f}})
            spots.push_back(m_engine.camera().worldToScreen(
                button->transformPoint(Vec3{lo.x + (hi.x - lo.x) * f.x, lo.y + (hi.y - lo.y) * f.y, 0}).xy()));
    } else {
        spots.push_back(m_engine.camera().worldToScreen(button->position().xy()));
    }
    auto spot = std::find_if(spots.begin(), spots.end(), reaches);
    if (spot == spots.end()) return false;
    const Vec2 screen = *spot;
    m_engine.input().queuePointer(PointerEvent::Kind::Down, screen);
    m_engine.input().queuePointer(PointerEvent::Kind::Up, screen);
    m_cooldownFrames = 30;
    return true;
}

bool AutoplayBot::tapAt(Vec2 world) {
    const Vec2 screen = m_engine.camera().worldToScreen(world);
    m_engine.input().queuePointer(PointerEvent::Kind::Down, screen);
    m_engine.input().queuePointer(PointerEvent::Kind::Up, screen);
    return true;
}

// The hammer: one tap on a glass piece still in the window, as soon as the hammer takes the next one.
bool AutoplayBot::tapHammer(GameController& g) {
    DragMyTool2D* hammer = g.Hammer_Tool.get();
    if (!hammer || !hammer->gameObject()->activeInHierarchy() || g.isTaskComplete_forUpdate) return false;
    releasePointer();
    if (!hammer->isTapEnabled) return true;
    for (const auto& piece : hammer->collidersOBJ)
        if (piece && piece->activeInHierarchy()) {
            tapAt(piece->position().xy());
            // The hammer flies to the tap and swings: wait for it to take taps again.
            m_cooldownFrames = 12;
            return true;
        }
    return true;
}

// A choice panel: an option (see pressAnOption), then its done button once it shows.
bool AutoplayBot::pickChoice(GameObject* panel, const std::vector<Ref<Button>>& options, GameObject* done) {
    if (!panel || !panel->activeInHierarchy()) return false;
    releasePointer();
    if (done && done->activeInHierarchy()) {
        if (++m_choiceWaitFrames < 30) return true;
        if (pressButton(done)) m_choiceWaitFrames = 0;
        return true;
    }
    bool gaveUp = false;
    if (waitingForLockedPick(gaveUp)) return true;
    if (gaveUp && m_picked.get() == panel) m_picked = nullptr;
    if (m_picked.get() == panel) return true; // the pick is playing its flourish
    if (pressAnOption(options)) m_picked = panel;
    return true;
}

// The heat gun on the old sticker: press on the gun, bring its nozzle onto the sticker and keep it moving
// across it (the peel only advances while the gun moves over the sticker) until the task is done.
bool AutoplayBot::holdHeatGunOnSticker(GameController& g) {
    DragMyTool2D* gun = g.HeatGunTool.get();
    if (!gun || !gun->gameObject()->activeInHierarchy() || !gun->isToolWorkingStart || g.restrict2DDragMovement)
        return false;
    GameObject* sticker = nullptr;
    for (const auto& c : gun->collidersOBJ)
        if (c && c->activeInHierarchy() && c->compareTag("stickerCollider")) sticker = c.get();
    if (!sticker) return false;
    Camera& cam = m_engine.camera();
    GameObject* toolObj = gun->gameObject();
    if (!m_pointerDown || m_dragging != gun) {
        releasePointer();
        m_pointer = cam.worldToScreen(toolObj->position().xy());
        m_engine.input().queuePointer(PointerEvent::Kind::Down, m_pointer);
        m_pointerDown = true;
        m_dragging = gun;
        return true;
    }
    const Vec2 tipOffset = gun->raycastPoint ? gun->raycastPoint->position().xy() - toolObj->position().xy() : Vec2{};
    const Vec2 tip = toolObj->position().xy() + tipOffset;
    const Vec2 target = sticker->position().xy() + Vec2{0.6f * m_heatSweep, 0};
    Vec2 d = target - tip;
    if (d.length() <= kStepWorld) m_heatSweep = -m_heatSweep;
    else d = d * (kStepWorld / d.length());
    m_pointer = cam.worldToScreen(cam.screenToWorld(m_pointer) + d);
    m_engine.input().queuePointer(PointerEvent::Kind::Move, m_pointer);
    return true;
}

bool AutoplayBot::playLevel4(GameController& g) {
    if (!g.Level_4) return false;
    if (tapHammer(g)) return true;
    if (pickChoice(g.rimsPanel.get(), g.windScreenBtns, g.doneBtn_windowScreen.get())) return true;
    if (pickChoice(g.sirenPanel.get(), g.sirensBtns, g.doneBtn_siren.get())) return true;
    if (holdHeatGunOnSticker(g)) return true;
    if (pickChoice(g.stickerPanel.get(), g.stickerBtns, g.doneBtn_stickerPanel.get())) return true;
    return false;
}

bool AutoplayBot::playLevel6(GameController& g) {
    if (!g.Level_6) return false;
    if (holdHeatGunOnSticker(g)) return true;
    if (holdScraper(g)) return true;
    if (pickChoice(g.stickerPanel.get(), g.stickerBtns, g.doneBtn_stickerPanel.get())) return true;
    return false;
}

// Level 6's scraper stays where it is: the player presses on it and holds while its stroke peels the
// sticker.
bool AutoplayBot::holdScraper(GameController& g) {
    DragMyTool2D* scraper = g.bodyFillerTool.get();
    if (!scraper || !scraper->gameObject()->activeInHierarchy() || !scraper->isToolWorkingStart ||
        !scraper->isFixedPathMovement || g.restrict2DDragMovement)
        return false;
    if (m_pointerDown && m_dragging == scraper) return true;
    releasePointer();
    Camera& cam = m_engine.camera();
    const Vec2 screen = cam.screenSize();
    const Vec2 at = cam.worldToScreen(scraper->gameObject()->position().xy());
    m_pointer = {std::clamp(at.x, 2.0f, screen.x - 2), std::clamp(at.y, screen.y * 0.25f, screen.y * 0.85f)};
    m_engine.input().queuePointer(PointerEvent::Kind::Down, m_pointer);
    m_pointerDown = true;
    m_dragging = scraper;
    return true;
}

void AutoplayBot::releasePointer() {
    if (!m_pointerDown) return;
    m_engine.input().queuePointer(PointerEvent::Kind::Up, m_pointer);
    m_pointerDown = false;
    m_dragging = nullptr;
    m_swept = nullptr;
    m_path.clear();
}

void AutoplayBot::dragTool(DragMyTool2D& tool) {
    Camera& cam = m_engine.camera();
    GameObject* toolObj = tool.gameObject();
    GameObject* tip = tool.raycastPoint.get();
    const Vec2 screen = cam.screenSize();
    GameController* g = GameController::instance.get();
    // The repair levels work their close-ups low on the screen, where the tools take the pointer down to
    // the bottom edge.
    const float floor = (g && (g->Level_3 || g->Level_6)) ? 0.03f : bandFloor(tool);
    auto clampToBand = [&](Vec2 p) {
        // Tools ignore the pointer above 0.9 of the screen height and below their working band.
        return Vec2{std::clamp(p.x, 2.0f, screen.x - 2), std::clamp(p.y, screen.y * floor, screen.y * 0.88f)};
    };
    if (!m_pointerDown || m_dragging != &tool) {
        releasePointer();
        m_pointer = clampToBand(cam.worldToScreen(toolObj->position().xy()));
        m_engine.input().queuePointer(PointerEvent::Kind::Down, m_pointer);
        m_pointerDown = true;
        m_dragging = &tool;
        // A tool waiting outside the band is taken a little off its centre: it keeps that offset.
        m_dragGrab = toolObj->position().xy() - cam.screenToWorld(m_pointer);
        m_path.clear();
        return;
    }
    if (m_pathIndex >= m_path.size()) {
        m_path.clear();
        for (GameObject* r : m_engine.roots()) collectProgressPieces(r, m_path);
        if (tool.isLeftTyre || tool.isRightTyre) {
            orderAsCircles(m_path);
        } else {
            // Visit in rows, alternating direction, like a person wiping a car.
            std::sort(m_path.begin(), m_path.end(), [](Vec2 a, Vec2 b) {
                const int ra = int(std::floor(a.y / 0.25f)), rb = int(std::floor(b.y / 0.25f));
                if (ra != rb) return ra > rb;
                return (ra % 2 == 0) ? a.x < b.x : a.x > b.x;
            });
        }
        std::vector<Vec2> spots;
        if (m_path.empty())
            for (GameObject* r : m_engine.roots()) collectWarmSpots(r, spots);
        if (m_path.empty() && !spots.empty()) {
            // Hold the tool on the spot and keep it moving a little, as a person warming it would.
            const Vec2 c = spots.front();
            m_path = {c + Vec2{0.12f, 0.05f}, c + Vec2{-0.12f, -0.05f}, c + Vec2{0.1f, -0.06f}, c + Vec2{-0.1f, 0.06f}};
        } else if (m_path.empty()) {
            // Nothing left to touch: keep wiping until the bar catches up.
            const Vec2 p = toolObj->position().xy();
            m_path = {p + Vec2{0.6f, 0}, p - Vec2{0.6f, 0}};
        }
        m_pathIndex = 0;
    }
    const Vec2 tipOffset = tip ? tip->position().xy() - toolObj->position().xy() : Vec2{};
    const Vec2 targetWorld = m_path[m_pathIndex] - tipOffset - m_dragGrab;
    const Vec2 currentWorld = cam.screenToWorld(m_pointer);
    Vec2 d = targetWorld - currentWorld;
    const float len = d.length();
    Vec2 nextWorld = targetWorld;
    if (len > kStepWorld) nextWorld = currentWorld + d * (kStepWorld / len);
    else ++m_pathIndex;
    m_pointer = clampToBand(cam.worldToScreen(nextWorld));
    m_engine.input().queuePointer(PointerEvent::Kind::Move, m_pointer);
}

// --- Level 2: tyre brushing and the rims choice -----------------------------------------------------

// The lowest pointer height (fraction of the screen) the bot uses for a tool: in a tyre close-up the
// wheel's lower half lies in the bottom fifth, where no panel is up; elsewhere the bot keeps off it.
float AutoplayBot::bandFloor(const DragMyTool2D& tool) {
    return (tool.isLeftTyre || tool.isRightTyre) ? tool.minRestrictArea + 0.02f : 0.22f;
}

// Brush strokes go round the tyre: the cells by angle about their centre, outer ring first.
void AutoplayBot::orderAsCircles(std::vector<Vec2>& points) {
    if (points.empty()) return;
    Vec2 c{};
    for (Vec2 p : points) c = c + p;
    c = c * (1.0f / float(points.size()));
    std::sort(points.begin(), points.end(), [c](Vec2 a, Vec2 b) {
        const int ra = int((a - c).length() / 0.35f), rb = int((b - c).length() / 0.35f);
        if (ra != rb) return ra > rb;
        return std::atan2(a.y - c.y, a.x - c.x) < std::atan2(b.y - c.y, b.x - c.x);
    });
}

// Picks a rim (see pressAnOption), then presses done once the new rims are on.
bool AutoplayBot::playRimsChoice(GameController& g) {
    if (m_rimsDirector.get() != &g) {
        m_rimsDirector = &g;
        m_rimPicked = false;
        m_lockAskFrames = -1;
    }
    if (!g.rimsPanel || !g.rimsPanel->activeInHierarchy()) return false;
    if (g.rimsDoneBtn && g.rimsDoneBtn->activeInHierarchy()) return pressButton(g.rimsDoneBtn.get());
    bool gaveUp = false;
    if (waitingForLockedPick(gaveUp)) return true;
    if (gaveUp) m_rimPicked = false;
    if (m_rimPicked) return false;
    if (pressAnOption(g.rimsBtns)) {
        m_rimPicked = true;
        return true;
    }
    return false;
}

// With ads on, the level's one locked choice: the first locked option, unlocked by watching its rewarded
// ad to the end (playAds; the reward unlocks and applies it). Otherwise, or when no ad comes of that
// press, the first option that needs no ad.
bool AutoplayBot::pressAnOption(const std::vector<Ref<Button>>& options) {
    auto locked = [](const Ref<Button>& b) {
        return rewardedVideoItem::lockedOn(b->gameObject()) != nullptr;
    };
    if (wantsLockedChoice())
        for (const auto& b : options)
            if (b && b->interactable && locked(b) && takeLockedChoice(b->gameObject())) {
                m_lockAskFrames = 0;
                m_lockAsked = b->gameObject();
                return true;
            }
    for (const auto& b : options)
        if (b && b->interactable && !locked(b) && pressButton(b->gameObject())) return true;
    return false;
}

bool AutoplayBot::waitingForLockedPick(bool& gaveUp) {
    gaveUp = false;
    if (m_lockAskFrames < 0) return false;
    if (!m_lockAsked || !rewardedVideoItem::lockedOn(m_lockAsked.get())) {
        m_lockAskFrames = -1; // paid (or the option is gone): the pick goes on, its done button follows
        return false;
    }
    if (++m_lockAskFrames >= kAdWaitFrames) {
        m_lockAskFrames = -1;
        gaveUp = true;
        return false;
    }
    return true;
}

std::string AutoplayBot::stageName() const {
    for (GameObject* r : m_engine.roots())
        if (auto* L = r->getComponent<UI_ZevOzad2D>()) return stageName2D(*L);
    GameController* g = GameController::instance.get();
    if (!g) return "no level director (scene \"" + m_engine.scenes().activeSceneName() + "\")";
    for (DragMyTool2D* t : toolsOf(*g))
        if (t->gameObject()->activeInHierarchy()) return "tool \"" + t->tool_name + "\"";
    if (g->lvlMainMenuOBJ_withChar && g->lvlMainMenuOBJ_withChar->activeInHierarchy()) return "intro";
    return "between stages";
}

void AutoplayBot::watchProgress() {
    std::ostringstream sig;
    sig << m_engine.scenes().activeSceneName() << '|' << m_engine.scenes().loadCount();
    if (GameController* g = GameController::instance.get()) {
        for (auto& f : g->tasksFillers)
            if (f) sig << '|' << int(f->fillAmount * 1000);
        sig << '|' << g->currentFillingAmount << '|' << g->isTaskComplete_forUpdate;
        for (DragMyTool2D* t : toolsOf(*g)) sig << '|' << t->gameObject()->activeSelf() << t->isToolWorkingStart;
        if (g->CarRamp) sig << '|' << int(g->CarRamp->anchoredPosition().y);
        if (g->carObj) sig << '|' << int(g->carObj->anchoredPosition().x);
    }
    for (GameObject* r : m_engine.roots())
        if (auto* L = r->getComponent<UI_ZevOzad2D>()) signature2D(*L, sig);
    const double now = m_engine.time().time;
    if (sig.str() != m_lastSignature) {
        m_lastSignature = sig.str();
        m_lastProgressTime = now;
    } else if (now - m_lastProgressTime > kStallSeconds) {
        m_status = Status::Stalled;
        m_message = "autoplay: no progress for 60 s at " + stageName();
    }
}

void AutoplayBot::beforeFrame() {
    if (m_status != Status::Running) return;
    watchProgress();
    if (m_status != Status::Running) return;
    if (m_cooldownFrames > 0) {
        --m_cooldownFrames;
        return;
    }
    if (playAds()) {
        m_shellWaitFrames = 0;
        return;
    }
    if (playShell()) return;
    if (play2DLevel()) return;
    GameController* g = GameController::instance.get();
    if (!g) return;
    if (!dontDestroyCanvas::get() && g->nextBtn && g->nextBtn->activeInHierarchy()) {
        releasePointer();
        ++m_levelsDone;
        m_status = Status::Done;
        m_message = "autoplay: the next button of \"" + m_engine.scenes().activeSceneName() + "\" is shown";
        return;
    }
    // The intro: press the wash button, or the accept button.
    if (!m_pointerDown && (pressButton(g->washItBtn.get()) || pressButton(g->acceptBtn.get()))) return;
    if (playAutoWash(*g)) return;
    if (playLevel4(*g)) return;
    if (playLevel6(*g)) return;
    if (playLevel7(*g)) return;
    // A choice on the second screen.
    if (!m_pointerDown && playRimsChoice(*g)) return;
    // A task in progress: drag its tool.
    if (!g->isTaskComplete_forUpdate && !g->restrict2DDragMovement) {
        for (DragMyTool2D* t : toolsOf(*g))
            if (t->gameObject()->activeInHierarchy() && t->isToolWorkingStart) {
                dragTool(*t);
                return;
            }
    }
    releasePointer();
}

// The persistent canvas after a level: the unlock screen's exits and the completion panel's next button.
// Returns true when it pressed something or is waiting on the shell.
bool AutoplayBot::playShell() {
    dontDestroyCanvas* canvas = dontDestroyCanvas::get();
    if (!canvas) return false;
    Preferences& prefs = m_engine.prefs();
    const int completed = prefs.getInt(keys::kTopLevelNumber);
    if (m_startCompleted < 0) m_startCompleted = completed;
    if (completed - m_startCompleted >= m_levels) {
        releasePointer();
        m_levelsDone = completed - m_startCompleted;
        m_status = Status::Done;
        m_message = "autoplay: " + std::to_string(m_levelsDone) + " level(s) played, the last next button pressed";
        return true;
    }
    // The run has reached a level of the scene table that this build does not have: the canvas would
    // play the first level in its place, which is not the level asked for, so the run ends here as a
    // failure that names the scene. (At the start of a run the stored level is played as the canvas
    // finds it.)
    const int index = prefs.getInt(keys::kCurrentLevel);
    const char* scene = SavedState::sceneForLevelIndex(index);
    if (completed > m_startCompleted && !m_engine.scenes().hasScene(scene)) {
        releasePointer();
        m_levelsDone = completed - m_startCompleted;
        m_status = Status::MissingLevel;
        m_message = std::string("autoplay: level index ") + std::to_string(index) + " needs the scene \"" +
                    scene + "\", which this build does not have; " + std::to_string(m_levelsDone) + " of " +
                    std::to_string(m_levels) + " level(s) played";
        return true;
    }
    if (unlockingScreenScript* u = canvas->unlockingScreen(); u && u->gameObject()->activeInHierarchy()) {
        releasePointer();
        // Give the screen a moment to show itself, as a person would.
        if (++m_shellWaitFrames < 30) return true;
        // The claim is a locked choice: watch its rewarded ad when the bot still takes one.
        if (wantsLockedChoice() && takeLockedChoice(u->claimBtnOBJ.get())) {
            m_shellWaitFrames = 0;
            return true;
        }
        if (pressButton(u->tapToContineOBJ.get()) || pressButton(u->noThanksBtn.get())) m_shellWaitFrames = 0;
        return true;
    }
    m_shellWaitFrames = 0;
    if (levelCompletionPanel* p = canvas->completionPanel(); p && p->gameObject()->activeInHierarchy()) {
        releasePointer();
        pressButton(p->nextBtn.get());
        return true;
    }
    return false;
}

// --- the automatic wash ------------------------------------------------------------------------

void AutoplayBot::sweepPointer(const void* who, Vec2 startWorld, float y, float halfWidth) {
    Camera& cam = m_engine.camera();
    if (!m_pointerDown || m_swept != who) {
        releasePointer();
        m_pointer = cam.worldToScreen(startWorld);
        m_engine.input().queuePointer(PointerEvent::Kind::Down, m_pointer);
        m_pointerDown = true;
        m_swept = who;
        m_sweepX = startWorld.x;
        m_sweepDir = startWorld.x > 0 ? -1.0f : 1.0f;
        return;
    }
    m_sweepX += m_sweepDir * kStepWorld * 0.5f;
    if (m_sweepX > halfWidth) m_sweepDir = -1;
    if (m_sweepX < -halfWidth) m_sweepDir = 1;
    m_pointer = cam.worldToScreen({m_sweepX, y});
    m_engine.input().queuePointer(PointerEvent::Kind::Move, m_pointer);
}

bool AutoplayBot::playAirPump(GameController& g) {
    if (m_pointerDown) return false;
    // Attach first; then one press per stroke (the button is off while a stroke runs).
    return pressButton(g.pipeAttachBtn.get()) || pressButton(g.pipeHandleBtn.get());
}

bool AutoplayBot::playAutoWash(GameController& g) {
    if (!g.Level_5) return false;
    if (playAirPump(g)) return true;
    // The hoses aim at the handle: sweep it from side to side under the gantry. The dryer blows while held.
    for (LookAtController* h : {g.bottomWaterHozes.get(), g.BottomSoapHozes.get(), g.DryerAirHozes.get()}) {
        if (!h || !h->enabled() || !h->gameObject()->activeInHierarchy() || !h->LookAtTransform) continue;
        if (g.isTaskComplete_forUpdate && !h->isDryer) continue;
        const Vec2 at = h->LookAtTransform->position().xy();
        // A handle parked above the screen is pulled back down by the clamp on the first move.
        const Vec2 start{std::clamp(at.x, -1.9f, 1.9f), std::clamp(at.y, h->clamp_min, h->clamp_max)};
        sweepPointer(h, start, start.y, 1.9f);
        return true;
    }
    // The rollers close and open as mirror images: sweep across the car until they leave.
    if (RollersController* r = g.rollersTool.get(); r && r->enabled() && !r->isRollerDone) {
        // Press on the roller that leads (the drag keeps the press's offset from it).
        GameObject* lead = r->rollersAnim.empty() || !r->rollersAnim[0] ? nullptr : r->rollersAnim[0]->gameObject();
        const Vec2 at = lead ? lead->position().xy() : Vec2{};
        sweepPointer(r, {std::min(at.x, 2.6f), 0}, 0, RollersController::kLeftLimit);
        return true;
    }
    return false;
}

// --- Level 7 ---------------------------------------------------------------------------------------

bool AutoplayBot::playLevel7(GameController& g) {
    if (!g.Level_7) return false;
    if (m_paintDirector.get() != &g) {
        m_paintDirector = &g;
        m_paintStep = 0;
    }
    if (playAirPump(g)) return true;
    GameObject* first = g.colorsPanelSelection.get();
    GameObject* guns = g.multiColorsPanelSelection.get();
    if (m_paintStep == 0 && first && first->activeInHierarchy()) {
        // The option that is not the plain red: the multi-colour panel.
        for (GameObject* option : first->children()) {
            if (option->name() == "Simple Color Option" || !option->getComponent<Button>()) continue;
            releasePointer();
            if (pressButton(option)) m_paintStep = 1;
            return true;
        }
    }
    if (m_paintStep == 1 && guns && guns->activeInHierarchy()) {
        releasePointer();
        // Wait for the first gun to be in the spray, then pick another free one.
        if (g.restrict2DDragMovement || g.isTaskComplete_forUpdate) return true;
        for (size_t i = 1; i < g.multiColorsGun_btns.size(); ++i) {
            Button* b = g.multiColorsGun_btns[i].get();
            if (!b) continue;
            const auto* lock = b->gameObject()->getComponent<rewardedVideoItem>();
            if (lock && lock->isItemLocked) continue;
            if (pressButton(b->gameObject())) m_paintStep = 2;
            return true;
        }
        m_paintStep = 2;
    }
    return false;
}
