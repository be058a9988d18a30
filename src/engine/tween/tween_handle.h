#pragma once

#include <cstdint>
#include <functional>

#include "engine/tween/easing.h"

namespace engine {

class Tweener;

// Whether a tween reads game time (scaled; stops while the time scale is 0) or real time.
enum class TimeMode : std::uint8_t { Game, Real };

// A running tween, to configure or stop it. A handle whose tween has ended (finished, killed,
// replaced, its node destroyed) does nothing and reports inactive.
class TweenHandle {
  public:
    TweenHandle() = default;
    TweenHandle(Tweener* tweener, std::uint32_t slot, std::uint32_t generation)
        : m_tweener(tweener), m_slot(slot), m_generation(generation) {}

    bool IsActive() const;
    // Called once, after the tween has put its node on the target. Not called when the tween is
    // killed, replaced or its node destroyed.
    TweenHandle& OnComplete(std::function<void()> callback);
    TweenHandle& SetTimeMode(TimeMode mode);
    // Real time: keeps running while the game is frozen (time scale 0).
    TweenHandle& IgnoreTimeScale(bool ignore = true) {
        return SetTimeMode(ignore ? TimeMode::Real : TimeMode::Game);
    }
    TweenHandle& SetEase(Ease ease);
    // Ends the tween where it stands; with `complete`, puts the node on the target first and calls
    // the completion callback.
    void Kill(bool complete = false);

  private:
    Tweener* m_tweener = nullptr;
    std::uint32_t m_slot = 0;
    std::uint32_t m_generation = 0;
};

}  // namespace engine
