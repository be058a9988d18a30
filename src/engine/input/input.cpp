/*
 * Turns raw reports into per-frame input. Reports only update pointer state and pending values;
 * BeginFrame then compares each pointer with its state at the previous frame to choose a touch
 * phase, derives the mouse flags from finger 0, and moves the pending back key, wheel and text
 * into the values the game reads.
 */
#include "engine/input/input.h"

namespace engine {

void Input::ReportPointer(int fingerId, bool down, const Vec2& position) {
    if (fingerId < 0 || fingerId >= kMaxTouches) {
        return;
    }
    Pointer& p = m_pointers[static_cast<std::size_t>(fingerId)];
    p.position = position;
    // Latches the press, so a lift reported before the next frame does not erase it.
    if (down && !p.reportedDown) {
        p.pressedSinceFrame = true;
    }
    p.reportedDown = down;
    if (fingerId == 0) {
        m_mousePosition = position;
    }
}

void Input::BeginFrame() {
    m_touchCount = 0;
    m_mouseDownThisFrame = false;
    m_mouseUpThisFrame = false;
    for (int id = 0; id < kMaxTouches; ++id) {
        Pointer& p = m_pointers[static_cast<std::size_t>(id)];
        // A press that was released again before this frame still counts as down for one frame.
        const bool downNow = p.reportedDown || (p.pressedSinceFrame && !p.wasDown);
        Touch t;
        t.fingerId = id;
        t.position = p.position;
        bool present = true;
        if (downNow && !p.wasDown) {
            t.phase = TouchPhase::Began;
            t.deltaPosition = Vec2(0.f);
        } else if (downNow && p.wasDown) {
            t.deltaPosition = p.position - p.lastPosition;
            t.phase = (t.deltaPosition.x != 0.f || t.deltaPosition.y != 0.f) ? TouchPhase::Moved
                                                                             : TouchPhase::Stationary;
        } else if (!downNow && p.wasDown) {
            t.phase = TouchPhase::Ended;
            t.deltaPosition = p.position - p.lastPosition;
        } else {
            present = false;
        }
        if (present) {
            // Touches are packed in finger order, so an index is not a finger id: with only finger
            // 3 down, it is touch 0.
            m_touches[static_cast<std::size_t>(m_touchCount++)] = t;
        }
        if (id == 0) {
            m_mouseDownThisFrame = downNow && !p.wasDown;
            m_mouseUpThisFrame = !downNow && p.wasDown;
            m_mouseDown = downNow;
        }
        // Stored after the phase is chosen, as the next frame's comparison. A press and lift
        // between two frames gives Began now and, with wasDown set and reportedDown false, Ended
        // next frame.
        p.wasDown = downNow;
        p.lastPosition = p.position;
        p.pressedSinceFrame = false;
    }
    m_backThisFrame = m_backPending;
    m_backPending = false;
    m_wheelThisFrame = m_wheelPending;
    m_wheelPending = 0.f;
    // Swapping and then clearing drops the previous frame's text and reuses both buffers.
    m_textThisFrame.swap(m_textPending);
    m_textPending.clear();
}

}  // namespace engine
