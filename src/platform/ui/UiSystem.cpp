/*
 * Turns pointer input into UI events and scrolling. A depth-first walk from the root objects picks
 * the topmost graphic at a point, and climbing from there through the parents finds the handler to
 * notify and the scroll view to drag. processPointer takes press, drag, release and glide in that
 * order, and the references it keeps between calls carry a gesture across frames. Speeds are
 * worked out from the frame time, so it expects one call per frame.
 */
#include "platform/ui/UiSystem.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/ui/Ui.h"

#include <algorithm>
#include <cmath>

namespace cw {

namespace {

bool insideRect(const GameObject* o, Vec2 world) {
    // A rect scaled to zero (a panel closed or about to pop open) covers nothing.
    if (!o->worldMatrix().invertible()) return false;
    // The point is given the object's own z so that it lies in the rect's plane before it is taken
    // into local space.
    const Vec3 local = o->inverseTransformPoint(Vec3{world, o->position().z});
    const Vec2 lo = o->rectMin(), hi = o->rectMax();
    return local.x >= lo.x && local.x <= hi.x && local.y >= lo.y && local.y <= hi.y;
}

struct RaycastState {
    Vec2 world;
    GameObject* best = nullptr;
    // Means nothing until any is set: a first hit on a canvas of order -5 must win even though -5
    // is below this 0.
    int bestCanvasOrder = 0;
    bool any = false;
};

// canvasOrder and underCanvas go by value, so a nested canvas changes them for its own subtree and
// not for its siblings.
void visit(GameObject* o, int canvasOrder, bool underCanvas, RaycastState& st) {
    if (!o->activeInHierarchy()) return;
    if (auto* canvas = o->getComponent<Canvas>(); canvas && canvas->enabled()) {
        canvasOrder = canvas->sortingOrder;
        underCanvas = true;
    }
    // Returning here drops the whole subtree, as does the mask test below: children cannot be hit
    // even on a canvas of their own.
    if (auto* group = o->getComponent<CanvasGroup>(); group && group->enabled() && !group->blocksRaycasts) return;
    if (auto* mask = o->getComponent<Mask>(); mask && mask->enabled() && o->isRect() && !insideRect(o, st.world))
        return;
    if (underCanvas && o->isRect()) {
        if (auto* g = o->getComponent<Graphic>(); g && g->enabled() && g->raycastTarget && insideRect(o, st.world)) {
            // Later in the traversal is drawn later (on top) within the same canvas order.
            if (!st.any || canvasOrder >= st.bestCanvasOrder) {
                st.best = o;
                st.bestCanvasOrder = canvasOrder;
                st.any = true;
            }
        }
    }
    for (GameObject* c : o->children()) visit(c, canvasOrder, underCanvas, st);
}

// The nearest enabled handler wins. A button that is not interactable ends the search with null,
// so its press does not fall through to a handler further up.
PointerHandler* handlerFor(GameObject* hit) {
    for (GameObject* o = hit; o; o = o->parent()) {
        if (auto* group = o->getComponent<CanvasGroup>(); group && group->enabled() && !group->interactable) return nullptr;
        if (auto* h = o->getComponent<PointerHandler>(); h && h->enabled()) {
            if (auto* b = dynamic_cast<Button*>(h); b && !b->interactable) return nullptr;
            // An interactable flag higher up still applies.
            for (GameObject* up = o->parent(); up; up = up->parent())
                if (auto* g = up->getComponent<CanvasGroup>(); g && g->enabled() && !g->interactable) return nullptr;
            return h;
        }
    }
    return nullptr;
}

// Searched separately from handlerFor, so a press on a button inside a scroll view can both hold
// the button and start a drag.
ScrollView* scrollFor(GameObject* hit) {
    for (GameObject* o = hit; o; o = o->parent())
        if (auto* s = o->getComponent<ScrollView>(); s && s->enabled()) return s;
    return nullptr;
}

} // namespace

void Button::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    Ref<Button> self(this);
    if (onClick) onClick();
    // Iterates over a copy, so a listener may add or remove listeners without upsetting the loop.
    auto listeners = m_listeners;
    for (auto& fn : listeners) {
        if (!self) return;
        fn();
    }
}

// n runs from 0 to 1 across the hidden part of the content: 1000 wide in a view of 400 leaves 600,
// so n.x = 0.5 puts x at -300. Content smaller than the view stays at 0.
void ScrollView::scrollTo(Vec2 n) {
    GameObject* c = content.get();
    if (!c) return;
    const Vec2 view = gameObject()->rectSize(), size = c->rectSize();
    Vec3 p = c->anchoredPosition();
    if (horizontal) p.x = -std::max(0.0f, size.x - view.x) * std::clamp(n.x, 0.0f, 1.0f);
    if (vertical) p.y = std::max(0.0f, size.y - view.y) * std::clamp(n.y, 0.0f, 1.0f);
    c->setAnchoredPosition(p);
}

void ScrollView::clamp() {
    GameObject* c = content.get();
    if (!c) return;
    const Vec2 view = gameObject()->rectSize(), size = c->rectSize();
    Vec3 p = c->anchoredPosition();
    // x must stay within -maxX to 0 and y within 0 to maxY. Hitting an edge also stops that axis,
    // or a glide would keep pushing against it.
    const float maxX = std::max(0.0f, size.x - view.x), maxY = std::max(0.0f, size.y - view.y);
    if (p.x > 0) { p.x = 0; velocity.x = 0; }
    if (p.x < -maxX) { p.x = -maxX; velocity.x = 0; }
    if (p.y < 0) { p.y = 0; velocity.y = 0; }
    if (p.y > maxY) { p.y = maxY; velocity.y = 0; }
    c->setAnchoredPosition(p);
}

GameObject* UiSystem::raycast(Vec2 screen) const {
    RaycastState st;
    st.world = m_engine.camera().screenToWorld(screen);
    const std::vector<GameObject*> roots = m_engine.roots();
    for (GameObject* r : roots) visit(r, 0, false, st);
    return st.best;
}

bool UiSystem::pointerOverUi() const { return raycast(m_engine.input().pointerPosition()) != nullptr; }

Vec2 UiSystem::screenToCanvasPoint(GameObject* rect, Vec2 screen) const {
    const Vec2 w = m_engine.camera().screenToWorld(screen);
    return rect->inverseTransformPoint(Vec3{w, 0}).xy();
}

void UiSystem::processPointer() {
    Input& in = m_engine.input();
    const float dt = m_engine.time().unscaledDeltaTime;
    const Vec2 pos = in.pointerPosition();

    if (in.pointerDown()) {
        GameObject* hit = raycast(pos);
        m_pressed = hit ? handlerFor(hit) : nullptr;
        m_dragging = hit ? scrollFor(hit) : nullptr;
        m_scrolledThisPress = false;
        m_lastPointer = pos;
        if (ScrollView* s = m_dragging.get()) s->velocity = {};
        if (PointerHandler* h = m_pressed.get()) {
            if (auto* b = dynamic_cast<Button*>(h)) b->m_pressed = true;
            if (h->onDown) h->onDown();
        }
    }

    // The press frame is skipped; dragging starts from the position stored then.
    if (ScrollView* s = m_dragging.get(); s && in.pointerHeld() && !in.pointerDown()) {
        if (GameObject* c = s->content.get()) {
            // Both points are measured in the parent's space, which stays put while the content
            // moves.
            const Vec2 a = screenToCanvasPoint(c->parent() ? c->parent() : c, m_lastPointer);
            const Vec2 b = screenToCanvasPoint(c->parent() ? c->parent() : c, pos);
            Vec2 d = b - a;
            if (!s->horizontal) d.x = 0;
            if (!s->vertical) d.y = 0;
            if (std::fabs(d.x) + std::fabs(d.y) > 0) {
                c->setAnchoredPosition(c->anchoredPosition() + Vec3{d, 0});
                if (dt > 0) s->velocity = d / dt;
                // One frame's move of more than 2 units marks the press as a scroll until the next
                // press, which withholds the click at release.
                if ((pos - m_lastPointer).length() > 0 || d.length() > 8) m_scrolledThisPress = m_scrolledThisPress || d.length() > 2;
                s->clamp();
            }
        }
    }
    m_lastPointer = pos;

    if (in.pointerUp()) {
        PointerHandler* h = m_pressed.get();
        m_pressed.reset();
        // Replaces any earlier glide; a release without a drag leaves nothing gliding.
        m_gliding = m_dragging;
        m_dragging.reset();
        if (h) {
            // onUp may destroy the handler, so ref is checked before h is used again.
            Ref<PointerHandler> ref(h);
            if (auto* b = dynamic_cast<Button*>(h)) b->m_pressed = false;
            if (h->onUp) h->onUp();
            // Cast again after onUp, so the click depends on the UI as onUp left it. Handlers are
            // compared, not graphics: press and release may land on different children of one
            // button.
            GameObject* hit = ref ? raycast(pos) : nullptr;
            if (ref && !m_scrolledThisPress && hit && handlerFor(hit) == h) {
                if (auto* b = dynamic_cast<Button*>(h)) b->click();
                else if (h->onClick) h->onClick();
            }
        }
    }

    // Scroll views glide after a drag.
    if (ScrollView* s = m_gliding.get(); s && !in.pointerHeld() && dt > 0) {
        GameObject* c = s->content.get();
        if (!c || s->velocity.length() < 1) {
            m_gliding.reset();
        } else {
            c->setAnchoredPosition(c->anchoredPosition() + Vec3{s->velocity * dt, 0});
            // deceleration is the share of speed kept per second, whatever the frame rate: at
            // 0.25, half the speed is left after 0.5 s.
            s->velocity = s->velocity * std::pow(s->deceleration, dt);
            s->clamp();
        }
    }
}

} // namespace cw
