/*
 * Runs the game's window: creates it with an OpenGL context, turns SDL events into game input, and
 * paces the frames. Window size, drawable size and letterbox are refreshed together, and pointer
 * positions pass through them to become game pixels. Create settles whether the display's swap, a
 * sleeping limiter or nothing holds the frame rate, and the pacing code can still switch the
 * limiter on later. A quit event sets a flag that ends the caller's loop through PumpEvents.
 */
#include "platform/sdl/sdl_platform.h"

#include <thread>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace engine {

namespace {

using Clock = std::chrono::steady_clock;

// These must be set before the window is created, because SDL picks the window's pixel format from
// them. With 4 samples, multisampling is on with 4; with 0 or 1, both values are 0.
void SetContextAttributes(int samples) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
}

}  // namespace

// Returns null after logging when SDL's video cannot start or no suitable context can be made. The
// hints are set before the video subsystem starts so that they already hold when it does.
std::unique_ptr<SdlPlatform> SdlPlatform::Create(const PlatformOptions& options) {
    // The mouse and the touch screen each report for themselves: no synthetic events between them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The Android back key arrives as a key (SDLK_AC_BACK) instead of closing the activity.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::Error("no window: SDL cannot start its video ({})", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlPlatform> p(new SdlPlatform());
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // A size of zero or less becomes one pixel.
    const int width = std::max(1, options.width);
    const int height = std::max(1, options.height);
    int samples = options.msaaSamples;
    // Makes at most two attempts. The window is rebuilt for the second, since its pixel format is
    // fixed at creation: a request for 4 samples tries 4, then 0, then gives up, while a request
    // for 0 or 1 gives up after the first.
    for (;;) {
        SetContextAttributes(samples);
        p->m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       width, height, flags);
        if (p->m_window != nullptr) {
            p->m_context = SDL_GL_CreateContext(p->m_window);
            if (p->m_context != nullptr) {
                break;
            }
            SDL_DestroyWindow(p->m_window);
            p->m_window = nullptr;
        }
        if (samples <= 1) {
            log::Error("no window: OpenGL 3.3 core is not available ({})", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            return nullptr;
        }
        samples = 0;  // try again without multisampling
    }
    // The OpenGL calls below need the context to be current on this thread.
    SDL_GL_MakeCurrent(p->m_window, p->m_context);
    if (samples > 1) {
        glEnable(GL_MULTISAMPLE);
    }
    p->m_uncapped = options.uncapped;
    // The time one frame may take: 60 frames per second gives about 16.67 ms. A rate below 1
    // counts as 1, which avoids dividing by zero.
    p->m_period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(1, options.framesPerSecond)));
    if (options.uncapped) {
        SDL_GL_SetSwapInterval(0);
    } else if (options.vsync && SDL_GL_SetSwapInterval(1) == 0) {
        p->m_vsync = true;
    } else {
        // Reached when vsync is not wanted or the driver refuses it: the swap no longer waits, so
        // the limiter has to hold the rate.
        SDL_GL_SetSwapInterval(0);
        p->m_limiter = true;
    }
    p->UpdateSize();
    p->m_nextFrame = Clock::now() + p->m_period;
    p->m_vsyncSince = Clock::now();
    log::Info("window {}x{} (drawable {}x{}, picture {}x{}), OpenGL {} on {}{}", p->m_windowWidth,
              p->m_windowHeight, p->m_drawableWidth, p->m_drawableHeight, p->m_letterbox.width,
              p->m_letterbox.height, reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)),
              options.uncapped ? ", uncapped" : (p->m_vsync ? ", vsync" : ", frame limiter"));
    return p;
}

// The context goes before the window it was created for. Either may be null when creation failed.
SdlPlatform::~SdlPlatform() {
    if (m_context != nullptr) {
        SDL_GL_DeleteContext(m_context);
    }
    if (m_window != nullptr) {
        SDL_DestroyWindow(m_window);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// The three values must change together, as pointer conversion uses them all. A 1920x1080 drawable
// gives a 607x1080 picture at x 656, with bars left and right.
void SdlPlatform::UpdateSize() {
    SDL_GetWindowSize(m_window, &m_windowWidth, &m_windowHeight);
    SDL_GL_GetDrawableSize(m_window, &m_drawableWidth, &m_drawableHeight);
    m_letterbox = Letterbox::Fit(m_drawableWidth, m_drawableHeight);
}

// Queues an event instead of setting the flag directly, so the request takes the same path as
// SDL's own quit and is seen when PumpEvents next reads the queue.
void SdlPlatform::RequestQuit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

// Scales to drawable pixels first, then moves the origin and flips y. In an 800x600 window with a
// 1600x1200 drawable, the picture starts at x 462, so the point (400, 300) becomes (800, 600) and
// then (338, 600). The result may lie outside the picture; callers check or clamp it.
Vec2 SdlPlatform::WindowPointToGame(float x, float y) const {
    const Vec2 drawable =
        WindowToDrawable({x, y}, m_windowWidth, m_windowHeight, m_drawableWidth, m_drawableHeight);
    return m_letterbox.DrawableToGame(drawable);
}

// Maps SDL's finger id to a small touch number that stays the same until the finger lifts. Known
// fingers are looked up first, so a repeated press does not take a second slot; a new one gets the
// lowest free slot.
int SdlPlatform::FingerSlot(std::int64_t fingerId, bool allocate) {
    // Touches 1..9 (touch 0 is the mouse).
    for (std::size_t i = 1; i < m_fingers.size(); ++i) {
        // The used flag has to be checked too, because a freed slot still holds its old finger id.
        if (m_fingerUsed[i] && m_fingers[i] == fingerId) {
            return static_cast<int>(i);
        }
    }
    if (!allocate) {
        // A movement or release of a finger that holds no slot ends here, and the caller ignores
        // it.
        return -1;
    }
    for (std::size_t i = 1; i < m_fingers.size(); ++i) {
        if (!m_fingerUsed[i]) {
            m_fingerUsed[i] = true;
            m_fingers[i] = fingerId;
            return static_cast<int>(i);
        }
    }
    return -1;  // more fingers than touches: this one is not followed
}

// Empties the whole event queue and returns false once a quit has been seen. The flag is not
// cleared here, so later calls return false as well.
bool SdlPlatform::PumpEvents(Input& input, const std::function<void(bool)>& onPause) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        HandleEvent(e, input, onPause);
    }
    // Set after the events, so a resize handled in this call already counts.
    input.SetScreenSize(m_letterbox.width, m_letterbox.height);
    return !m_quit;
}

// Translates one event. The mouse reports as pointer 0 and fingers as 1 and up, so the two never
// share a number. The pause callback may be empty and is tested before each call.
void SdlPlatform::HandleEvent(const SDL_Event& e, Input& input, const std::function<void(bool)>& onPause) {
    switch (e.type) {
        case SDL_QUIT:
            m_quit = true;
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                m_quit = true;
            } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                       e.window.event == SDL_WINDOWEVENT_RESIZED) {
                UpdateSize();
            } else if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && onPause) {
                onPause(true);
            } else if (e.window.event == SDL_WINDOWEVENT_RESTORED && onPause) {
                onPause(false);
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            if (onPause) {
                onPause(true);
            }
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            if (onPause) {
                onPause(false);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Mouse events that SDL makes from touches are skipped, as the finger events report
            // those already.
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                const Vec2 p =
                    WindowPointToGame(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                // A press on the bars is not a touch of the game.
                if (m_letterbox.ContainsGame(p)) {
                    // Remembers that the press began inside the picture; dragging and releasing
                    // depend on this flag.
                    m_mouseDown = true;
                    input.ReportPointer(0, true, p);
                }
            }
            break;
        case SDL_MOUSEBUTTONUP:
            // A release counts only after an accepted press, so a click that began on the bars
            // reports nothing.
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID && m_mouseDown) {
                m_mouseDown = false;
                const Vec2 p =
                    WindowPointToGame(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                // The release is reported even outside the picture, clamped to its edge, so that
                // the touch does not stay down.
                input.ReportPointer(0, false, m_letterbox.ClampGame(p));
            }
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID) {
                const Vec2 p =
                    WindowPointToGame(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                // A drag is followed beyond the picture with clamped points. Without a press, the
                // movement is reported as a hover, and only inside the picture.
                if (m_mouseDown) {
                    input.ReportPointer(0, true, m_letterbox.ClampGame(p));
                } else if (m_letterbox.ContainsGame(p)) {
                    input.ReportPointer(0, false, p);
                }
            }
            break;
        case SDL_MOUSEWHEEL:
            if (e.wheel.which != SDL_TOUCH_MOUSEID) {
                const float amount = static_cast<float>(e.wheel.y);
                // Wheel away from the player zooms in, whatever the system's scrolling direction.
                input.ReportWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -amount : amount);
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const bool down = e.type != SDL_FINGERUP;
            // Only a press may claim a slot. A finger that found none free therefore stays ignored
            // through its movements and release, even if a slot frees up meanwhile.
            const int slot =
                FingerSlot(static_cast<std::int64_t>(e.tfinger.fingerId), e.type == SDL_FINGERDOWN);
            if (slot < 0) {
                break;
            }
            // Finger positions are fractions of the window.
            const Vec2 p = WindowPointToGame(e.tfinger.x * static_cast<float>(m_windowWidth),
                                             e.tfinger.y * static_cast<float>(m_windowHeight));
            input.ReportPointer(slot, down, m_letterbox.ClampGame(p));
            // The slot is released after the report, so the lift still goes out under the finger's
            // own number.
            if (!down) {
                m_fingerUsed[static_cast<std::size_t>(slot)] = false;
            }
            break;
        }
        case SDL_KEYUP:
            // The back key acts when it is released, as on a phone: holding it does nothing yet.
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                input.ReportBackKey();
            }
            break;
        case SDL_TEXTINPUT:
            input.ReportText(e.text.text);
            break;
        default:
            break;
    }
}

// Measures the frame rate over the first 60 calls and turns on the limiter when the swap runs too
// fast.
void SdlPlatform::WatchVsync(Clock::time_point now) {
    // Some displays (a virtual X server, a driver that ignores the swap interval) return at once
    // from the swap: then the limiter keeps the rate. Also when the display refreshes much faster
    // than the game's rate.
    constexpr int kSample = 60;
    if (++m_vsyncFrames < kSample) {
        return;
    }
    const double seconds = std::chrono::duration<double>(now - m_vsyncSince).count();
    // The lower bound on the time avoids a division by zero when the clock has not advanced.
    const double fps = kSample / std::max(1e-9, seconds);
    const double target = 1.0 / std::chrono::duration<double>(m_period).count();
    // The margin of a quarter tolerates displays slightly above the target. With a target of 60
    // the limit is 75: 60 frames in 0.5 s measure 120 and start the limiter, while 60 in 1 s do
    // not.
    if (fps > target * 1.25) {
        m_limiter = true;
        log::Info("the swap does not hold the rate ({:.0f} frames per second); a frame limiter keeps {:.0f}",
                  fps, target);
    }
    // A negative count makes WaitForNextFrame skip this check from now on.
    m_vsyncFrames = -1;  // checked once
}

void SdlPlatform::Swap() {
    SDL_GL_SwapWindow(m_window);
}

// Called once per frame. Without a cap it returns at once; under vsync the swap has already
// waited, so only the limiter sleeps here.
void SdlPlatform::WaitForNextFrame() {
    const Clock::time_point now = Clock::now();
    if (m_uncapped) {
        return;
    }
    // The check comes before the limiter test, so a limiter it switches on takes effect in this
    // same call.
    if (m_vsync && !m_limiter && m_vsyncFrames >= 0) {
        WatchVsync(now);
    }
    if (!m_limiter) {
        return;
    }
    if (now < m_nextFrame) {
        std::this_thread::sleep_until(m_nextFrame);
        // The next deadline follows from the previous one, not from the moment of waking, so
        // oversleeping does not add up: with a 10 ms period and a deadline at 100, waking at 101
        // still gives 110.
        m_nextFrame += m_period;
    } else {
        // Late: start counting from now rather than rushing to catch up.
        m_nextFrame = now + m_period;
    }
}

}  // namespace engine
