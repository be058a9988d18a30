#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/math.h"

namespace engine {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0.f};       // screen pixels, origin bottom-left
    Vec2 deltaPosition{0.f};  // since the last frame
    TouchPhase phase = TouchPhase::Began;
};

// Input as the game reads it during a frame. Back ends (SDL, headless scripts, tests) report raw
// pointer states and keys as they happen; BeginFrame turns them into this frame's touch phases.
// The mouse is touch 0; the wheel is a pinch.
class Input {
  public:
    static constexpr int kMaxTouches = 10;

    // ---- back-end side ----
    // A finger (or the mouse as finger 0) is down at `position`, or has been lifted.
    void ReportPointer(int fingerId, bool down, const Vec2& position);
    // The back key was released (it acts on release, not while held down).
    void ReportBackKey() { m_backPending = true; }
    void ReportWheel(float amount) { m_wheelPending += amount; }
    void ReportText(const std::string& utf8) { m_textPending += utf8; }
    void SetScreenSize(int width, int height) {
        m_screenWidth = width;
        m_screenHeight = height;
    }
    // Step 2 of the frame.
    void BeginFrame();

    // ---- game side ----
    int touchCount() const { return m_touchCount; }
    const Touch& GetTouch(int index) const { return m_touches[static_cast<std::size_t>(index)]; }
    // Mouse view of touch 0.
    bool GetMouseButton(int button) const { return button == 0 && m_mouseDown; }
    bool GetMouseButtonDown(int button) const { return button == 0 && m_mouseDownThisFrame; }
    bool GetMouseButtonUp(int button) const { return button == 0 && m_mouseUpThisFrame; }
    Vec2 mousePosition() const { return m_mousePosition; }
    // The back key was released this frame.
    bool backKeyDown() const { return m_backThisFrame; }
    float wheelDelta() const { return m_wheelThisFrame; }
    const std::string& textThisFrame() const { return m_textThisFrame; }
    int screenWidth() const { return m_screenWidth; }
    int screenHeight() const { return m_screenHeight; }

  private:
    struct Pointer {
        bool down = false;
        bool wasDown = false;
        bool reportedDown = false;
        bool pressedSinceFrame = false;  // a press and release within one frame still shows
        Vec2 position{0.f};
        Vec2 lastPosition{0.f};
    };
    std::array<Pointer, kMaxTouches> m_pointers{};
    std::array<Touch, kMaxTouches> m_touches{};
    int m_touchCount = 0;
    bool m_mouseDown = false;
    bool m_mouseDownThisFrame = false;
    bool m_mouseUpThisFrame = false;
    Vec2 m_mousePosition{0.f};
    bool m_backPending = false;
    bool m_backThisFrame = false;
    float m_wheelPending = 0.f;
    float m_wheelThisFrame = 0.f;
    std::string m_textPending;
    std::string m_textThisFrame;
    int m_screenWidth = 1080;
    int m_screenHeight = 1920;
};

}  // namespace engine
