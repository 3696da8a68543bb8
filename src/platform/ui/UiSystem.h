#pragma once
// Pointer events for the UI: at a press the topmost raycast-target graphic under the pointer (inside
// every mask above it, not under a canvas group that blocks) receives it; the nearest pointer handler
// above it in the hierarchy gets onDown, onUp at the release and onClick when the release is over the
// same element. Buttons show their pressed look meanwhile. Scroll views follow drags.
// Raw pointer input stays visible to the game: the tools read it themselves.
#include "platform/GameObject.h"
#include "platform/Math.h"

namespace cw {

class Engine;
class PointerHandler;
class ScrollView;

class UiSystem {
public:
    explicit UiSystem(Engine& engine) : m_engine(engine) {}

    // The topmost UI element that catches the pointer at a screen point (nullptr if none).
    GameObject* raycast(Vec2 screen) const;
    // Whether the pointer is over a UI element that catches it.
    bool pointerOverUi() const;
    Vec2 screenToCanvasPoint(GameObject* rect, Vec2 screen) const;

    void processPointer();

private:
    Engine& m_engine;
    Ref<PointerHandler> m_pressed;
    Ref<ScrollView> m_dragging;
    Ref<ScrollView> m_gliding;
    Vec2 m_lastPointer{};
    bool m_scrolledThisPress = false;
};

} // namespace cw
