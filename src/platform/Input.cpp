#include "platform/Input.h"

namespace cw {

void Input::beginFrame() {
    m_down = false;
    m_up = false;
    bool held = m_heldAfter;
    for (const PointerEvent& e : m_queue) {
        m_position = e.position;
        switch (e.kind) {
        case PointerEvent::Kind::Down:
            if (!held) m_down = true;
            held = true;
            break;
        case PointerEvent::Kind::Up:
            if (held) m_up = true;
            held = false;
            break;
        case PointerEvent::Kind::Move: break;
        }
    }
    m_frameEvents.swap(m_queue);
    m_queue.clear();
    // A press and release inside one frame still counts as held for this frame, so a tap is seen.
    m_held = held || (m_down && m_up);
    m_heldAfter = held;
    m_backPrev = m_back;
    m_back = m_backQueued || m_backLatched;
    m_backLatched = false;
}

} // namespace cw
