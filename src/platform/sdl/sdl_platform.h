#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/sdl/letterbox.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class Input;

struct PlatformOptions {
    std::string title = "Beltbay";
    // The window's size in points; the picture inside keeps 9:16 with bars around it.
    int width = 540;
    int height = 960;
    // Wait for the display's refresh; where that is not possible (or does not hold the rate
    // down), a frame limiter keeps to `framesPerSecond`.
    bool vsync = true;
    // No vsync and no limiter: as fast as the machine goes (for measuring).
    bool uncapped = false;
    int framesPerSecond = 60;
    // Multisampling of the window's picture (0 or 1: none).
    int msaaSamples = 4;
};

// The desktop window and its OpenGL 3.3 core context (loaded through libepoxy), and the event pump
// that turns SDL's events into the engine's input: the left mouse button as touch 0, touch-screen
// fingers as touches 1 and up, the wheel as a pinch, Escape and the Android back key as the back
// key, typed text. Positions are game pixels: inside the letterboxed picture, origin at its bottom
// left; the screen size the input reports is the picture's.
class SdlPlatform {
  public:
    // Opens the window; null (with one log line) when there is no display or no OpenGL 3.3.
    static std::unique_ptr<SdlPlatform> Create(const PlatformOptions& options);
    ~SdlPlatform();
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    // Reads the pending events into `input`. Returns false once the window was closed or the
    // application was asked to quit (RequestQuit, SDL_QUIT). `onPause` hears the application
    // going to the background (true) and coming back (false).
    bool PumpEvents(Input& input, const std::function<void(bool)>& onPause);
    // Asks the loop to end after this frame, as closing the window does.
    static void RequestQuit();
    bool quitRequested() const { return m_quit; }

    // Shows the frame (with vsync, waits for the display).
    void Swap();
    // With the frame limiter in use, waits until the next frame's time.
    void WaitForNextFrame();

    int drawableWidth() const { return m_drawableWidth; }
    int drawableHeight() const { return m_drawableHeight; }
    const Letterbox& letterbox() const { return m_letterbox; }
    bool vsyncActive() const { return m_vsync; }
    bool limiterActive() const { return m_limiter; }
    SDL_Window* window() const { return m_window; }

  private:
    SdlPlatform() = default;
    void UpdateSize();
    void HandleEvent(const SDL_Event& e, Input& input, const std::function<void(bool)>& onPause);
    Vec2 WindowPointToGame(float x, float y) const;
    int FingerSlot(std::int64_t fingerId, bool allocate);
    void WatchVsync(std::chrono::steady_clock::time_point now);

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    int m_windowWidth = 1;
    int m_windowHeight = 1;
    int m_drawableWidth = 1;
    int m_drawableHeight = 1;
    Letterbox m_letterbox;
    bool m_quit = false;
    bool m_mouseDown = false;
    bool m_vsync = false;
    bool m_limiter = false;
    bool m_uncapped = false;
    std::chrono::steady_clock::duration m_period{};
    std::chrono::steady_clock::time_point m_nextFrame{};
    // Checking that vsync really holds the rate down: frames presented and since when.
    int m_vsyncFrames = 0;
    std::chrono::steady_clock::time_point m_vsyncSince{};
    // SDL finger ids of touches 1.. (0: free).
    std::array<std::int64_t, 10> m_fingers{};
    std::array<bool, 10> m_fingerUsed{};
};

}  // namespace engine
