#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Input;

// Timed input for headless runs, end-to-end tests and demos: a JSON list of steps, each with a
// game time "t" in seconds and one action:
//   {"t": 1.0, "tap": [x, y]}                         press and release at a screen point
//   {"t": 1.0, "tap_object": "World/Factory1/Truck"}  tap the object's screen position
//   "hold": 0.3 on a tap or tap_object step keeps the finger down that long before the release
//   {"t": 1.0, "drag": {"from": [x, y], "to": [x, y], "duration": 0.5}}
//   {"t": 1.0, "pinch": 2.5}                          zoom by wheel steps (positive: in)
//   {"t": 1.0, "press": "ButtonName"}                 press a UI button by its object name
//   "until": 9.0 on a press step tries again every frame until a press is taken (the button is
//   there, active and interactable) or game time 9.0 has passed: a purchase the moment it is
//   affordable
//   {"t": 1.0, "back": true}                          the back key
// Screen points are pixels with the origin at the bottom left.
class InputScript {
  public:
    struct Step {
        enum class Kind { Tap, TapObject, Drag, Pinch, Press, Back } kind = Kind::Tap;
        double t = 0.0;
        Vec2 from{0.f};
        Vec2 to{0.f};
        double duration = 0.0;
        double until = 0.0;
        float amount = 0.f;
        std::string name;
    };

    // Longest script text read, far above any real one.
    static constexpr std::size_t kMaxScriptBytes = 16u << 20;

    // Parses a script; false with `error` (naming the step and the field) when malformed: a field
    // of the wrong type or out of range, or a text longer than kMaxScriptBytes. Never throws.
    bool Parse(const std::string& text, std::string& error);
    bool empty() const { return m_steps.empty(); }
    // Adds a step while the script plays (an automatic player's taps); a step due earlier than
    // steps already queued goes before them, one already past is fed on the next Feed. When the
    // list is full, the steps fed already make room first.
    void Add(Step step);
    // Room for `count` more steps than the script holds, and for as many taps, drags and presses
    // in progress at once: adding and feeding that many allocates nothing (a step's name aside,
    // past a string's inline room).
    void Reserve(std::size_t count);
    // The steps not fed yet, after those fed (fewer of them once Add has made room).
    const std::vector<Step>& steps() const { return m_steps; }

    // Feeds the input due by game time `now` (call once a frame before the frame runs). Named
    // objects and buttons go through the resolvers when set; unresolved names are logged once.
    void Feed(double now, Input& input);
    struct Resolvers {
        // Screen position of a named scene object; false when it cannot be seen.
        bool (*objectToScreen)(void* ctx, const std::string& path, Vec2& out) = nullptr;
        // Presses a UI button by its object name; false when there is none.
        bool (*pressButton)(void* ctx, std::string_view name) = nullptr;
        void* ctx = nullptr;
    };
    void SetResolvers(const Resolvers& r) { m_resolvers = r; }

  private:
    // Where a tap or a drag in progress stands: a tap goes from the press to the release, a drag
    // moves in between.
    enum class Stroke { kPressPending, kMoving, kReleasePending };
    struct Active {
        Step step;
        Stroke stroke = Stroke::kPressPending;
    };
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    std::vector<Active> m_active;
    // Press steps with "until" that have not been taken yet.
    std::vector<Step> m_retries;
    Resolvers m_resolvers;
};

}  // namespace engine
