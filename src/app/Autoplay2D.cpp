// The autoplay bot in the two-dimensional wash level: it presses the wash button, then drags the 3D tool
// (soap gun; sponge and brush on the tyres) and the 2D water gun so that their tips visit every progress
// piece on screen, until the next button shows. The 3D tool turns with the pointer's half of the screen,
// so the bot aims by where the tip settles for a pointer position, and presses off the tool's centre
// when no pointer position with a centred grab puts the tip where it must go.
#include "app/Autoplay.h"

#include "platform/Camera.h"
#include "platform/Physics2D.h"
#include "platform/SceneManager.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiSystem.h"
#include "tools/DragAndRotate3DTool.h"
#include "tools/DraggingTool2D.h"
#include "tools/LevelDataScript.h"
#include "tools/UI_ZevOzad2D.h"

#include <algorithm>
#include <cmath>

using namespace cw;

namespace {

constexpr float kStep = 0.11f;   // pointer travel per frame, world units
constexpr int kAimPatience = 90; // frames at one piece before trying another

UI_ZevOzad2D* find2DLevel(Engine& e) {
    for (GameObject* r : e.roots())
        if (r->activeInHierarchy())
            if (auto* c = r->getComponent<UI_ZevOzad2D>()) return c;
    return nullptr;
}

DragAndRotate3DTool* live3DTool(const UI_ZevOzad2D& L) {
    for (DragAndRotate3DTool* t : {L.soapTool.get(), L.sponge_3D_model.get()})
        if (t && t->gameObject()->activeInHierarchy()) return t;
    return nullptr;
}

bool onScreen(const Camera& cam, Vec2 p) {
    const Vec2 h = cam.halfExtents();
    return std::fabs(p.x) < h.x - 0.05f && std::fabs(p.y) < h.y - 0.05f;
}

} // namespace

bool AutoplayBot::play2DLevel() {
    UI_ZevOzad2D* L = find2DLevel(m_engine);
    if (!L) return false;
    if (L->nextBtn && L->nextBtn->activeInHierarchy()) {
        releasePointer();
        ++m_levelsDone;
        m_status = Status::Done;
        m_message = "autoplay: the next button of \"" + m_engine.scenes().activeSceneName() + "\" is shown";
        return true;
    }
    if (L->mainMenuOBJ && L->mainMenuOBJ->activeInHierarchy()) {
        if (auto* b = L->mainMenuOBJ->getComponentInChildren<Button>(); b && b->interactable)
            pressButton(b->gameObject());
        return true;
    }
    if (L->isTaskCompleted) {
        releasePointer();
        return true;
    }
    Camera& cam = m_engine.camera();
    GameObject* water = L->waterGun2D.get();
    if (L->isWashingProcessInProgress && water && water->activeInHierarchy()) {
        auto* gun = water->getComponent<DraggingTool2D>();
        // Wait until it has risen into place.
        if (!gun || !gun->raycastPoint || water->position().y < -2.25f) return true;
        const Vec2 tipOffset = gun->raycastPoint->position().xy() - water->position().xy();
        dragToolTip(water, [tipOffset](Vec2 p, Vec2 grab) { return p - grab + tipOffset; });
        return true;
    }
    DragAndRotate3DTool* t = live3DTool(*L);
    if (t && L->isGameStarted) {
        Ref<DragAndRotate3DTool> ref(t);
        dragToolTip(t->gameObject(), [ref, &cam](Vec2 p, Vec2 grab) {
            if (!ref) return p;
            const float w = cam.worldToScreen(p).x / cam.screenSize().x;
            const float yaw = DragAndRotate3DTool::targetYaw(w, ref->rotationSpeed);
            return p - grab + ref->tipOffsetForYaw(yaw).xy();
        });
        return true;
    }
    releasePointer();
    return true;
}

void AutoplayBot::dragToolTip(GameObject* toolObj, const TipFn& tipFor) {
    Camera& cam = m_engine.camera();
    if (m_tool2D != toolObj) {
        m_tool2D = toolObj;
        m_aim = nullptr;
        m_skipped.clear();
        if (m_pointerDown) return releasePointer(); // a press and a release never share a frame
    }
    // The piece to visit: the nearest live one on screen, skipping those that would not come.
    std::vector<GameObject*> pieces;
    std::function<void(GameObject*)> collect = [&](GameObject* o) {
        if (!o->activeInHierarchy()) return;
        if (o->compareTag("soapColliders"))
            if (auto* c = o->getComponent<Collider2D>();
                c && c->enabled() && onScreen(cam, o->position().xy()))
                pieces.push_back(o);
        for (GameObject* ch : o->children())
            collect(ch);
    };
    for (GameObject* r : m_engine.roots())
        collect(r);
    if (m_aim && std::find(pieces.begin(), pieces.end(), m_aim) == pieces.end()) m_aim = nullptr;
    if (m_aim && ++m_aimFrames > kAimPatience) {
        m_skipped.push_back(m_aim);
        m_aim = nullptr;
    }
    if (!m_aim) {
        auto fresh = [&](GameObject* o) {
            return std::find(m_skipped.begin(), m_skipped.end(), o) == m_skipped.end();
        };
        if (std::none_of(pieces.begin(), pieces.end(), fresh)) m_skipped.clear();
        const Vec2 from = toolObj->position().xy();
        float best = 1e9f;
        for (GameObject* o : pieces)
            if (fresh(o) && distance(o->position().xy(), from) < best) {
                best = distance(o->position().xy(), from);
                m_aim = o;
            }
        m_aimFrames = 0;
    }
    if (!m_aim) {
        releasePointer();
        return;
    }
    const Vec2 target = m_aim->position().xy();

    // The pointer position (and grab) that settles the tip on the piece: scan the screen's width.
    const Vec2 half = cam.halfExtents();
    const Vec2 grabs[] = {m_grab, {0, 0}, {-1.2f, 0}, {1.2f, 0}};
    Vec2 bestP{}, bestGrab{};
    float bestErr = 1e9f;
    for (Vec2 grab : grabs)
        for (int i = 0; i <= 160; ++i) {
            Vec2 p{-half.x + 0.02f + (2 * half.x - 0.04f) * float(i) / 160, 0};
            const Vec2 tip0 = tipFor(p, grab);
            p.y = std::clamp(target.y - (tip0.y - p.y), -half.y + 0.02f, half.y - 0.02f);
            const Vec2 tip = tipFor(p, grab);
            // A fresh press costs a little, so the bot keeps its grab when it can.
            const float err = distance(tip, target) + ((m_pointerDown && grab == m_grab) ? 0 : 0.02f);
            if (err < bestErr) bestErr = err, bestP = p, bestGrab = grab;
        }
    if (!m_pointerDown || bestGrab != m_grab) {
        if (m_pointerDown) return releasePointer(); // press again on the next frame
        m_grab = bestGrab;
        m_pointer = cam.worldToScreen(toolObj->position().xy() + m_grab);
        m_engine.input().queuePointer(PointerEvent::Kind::Down, m_pointer);
        m_pointerDown = true;
        return;
    }
    const Vec2 now = cam.screenToWorld(m_pointer);
    const Vec2 d = bestP - now;
    const float len = d.length();
    const Vec2 next = len > kStep ? now + d * (kStep / len) : bestP;
    m_pointer = cam.worldToScreen(next);
    m_engine.input().queuePointer(PointerEvent::Kind::Move, m_pointer);
}

void AutoplayBot::signature2D(const UI_ZevOzad2D& L, std::ostream& sig) const {
    sig << '|' << L.tempValueDiff << '|' << L.isTaskCompleted << L.isGameStarted << L.isSoapProcessInProgress
        << L.isWashingProcessInProgress;
    for (const Image* f : {L.soapFiller.get(), L.washingFiller.get(), L.brushFiller.get()})
        if (f) sig << '|' << int(f->fillAmount * 1000);
    for (const GameObject* o : {L.carObj.get(), L.CarRamp.get(), L.bg_main_object.get()})
        if (o && o->isRect())
            sig << '|' << int(o->anchoredPosition().x) << ',' << int(o->anchoredPosition().y);
    if (const DragAndRotate3DTool* t = live3DTool(L)) sig << '|' << int(t->gameObject()->position().x * 100);
    if (L.mainMenuOBJ) sig << '|' << L.mainMenuOBJ->activeSelf();
}

std::string AutoplayBot::stageName2D(const UI_ZevOzad2D& L) const {
    if (L.mainMenuOBJ && L.mainMenuOBJ->activeInHierarchy()) return "the 2D level's start screen";
    if (L.isWashingProcessInProgress) return "the 2D level's water gun";
    if (const DragAndRotate3DTool* t = live3DTool(L))
        return "the 2D level's 3D tool \"" + t->gameObject()->name() + "\"";
    return "the 2D level, between phases";
}
