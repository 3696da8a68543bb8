#pragma once
// The input model: one pointer (the mouse or the first touch) and the back key.
// Positions are screen pixels with the origin at the bottom-left. A press and a release within one frame
// are both reported. Back-ends queue events; the engine folds them into this state at the start of a frame.
#include "platform/Math.h"

#include <vector>

namespace cw {

struct PointerEvent {
    enum class Kind { Down, Move, Up };
    Kind kind;
    Vec2 position;
};

class Input {
public:
    // Back-end side: events arrive between frames.
    void queuePointer(PointerEvent::Kind kind, Vec2 screenPos) { m_queue.push_back({kind, screenPos}); }
    // A press released before the next frame still reads as held for that one frame.
    void setBackKeyHeld(bool held) {
        m_backQueued = held;
        if (held) m_backLatched = true;
    }
    void setScreenSize(Vec2 pixels) { m_screen = pixels; }

    // Game side.
    bool pointerDown() const { return m_down; }  // went down this frame
    bool pointerHeld() const { return m_held; }  // is down now (or went down this frame)
    bool pointerUp() const { return m_up; }      // was released this frame
    Vec2 pointerPosition() const { return m_position; }
    bool backKeyHeld() const { return m_back; }
    bool backKeyPressed() const { return m_back && !m_backPrev; } // went down this frame
    Vec2 screenSize() const { return m_screen; }

    // Engine side: folds the queued events into this frame's state.
    void beginFrame();
    // The pointer events folded in by the last beginFrame (recorders read them).
    const std::vector<PointerEvent>& frameEvents() const { return m_frameEvents; }

private:
    std::vector<PointerEvent> m_queue;
    std::vector<PointerEvent> m_frameEvents;
    Vec2 m_position{};
    Vec2 m_screen{1080, 1920};
    bool m_down = false, m_held = false, m_up = false, m_heldAfter = false;
    bool m_back = false, m_backPrev = false, m_backQueued = false, m_backLatched = false;
};

} // namespace cw
