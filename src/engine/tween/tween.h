#pragma once

#include "engine/core/math.h"
#include "engine/tween/tweener.h"

namespace engine {

// Tweens by node, through the Tweener of the node's world. Without a Tweener the node is put on the
// target at once (one error line per run says so) and the returned handle is inactive.
class Tween {
  public:
    static TweenHandle MoveTo(Node& node, const Vec3& target, float duration, Space space = Space::World,
                              Ease ease = Ease::OutExpo, TimeMode mode = TimeMode::Game);
    // MoveTo in the parent's space.
    static TweenHandle MoveLocal(Node& node, const Vec3& localTarget, float duration,
                                 Ease ease = Ease::OutExpo, TimeMode mode = TimeMode::Game) {
        return MoveTo(node, localTarget, duration, Space::Local, ease, mode);
    }
    // Scale, local by default; in world space the target is the node's lossy scale.
    static TweenHandle ScaleTo(Node& node, const Vec3& target, float duration, Space space = Space::Local,
                               Ease ease = Ease::OutExpo, TimeMode mode = TimeMode::Game);
    static void Kill(Node& node, bool complete = false);
    // Room for `tweens` more tweens at once in the node's world (see Tweener::Reserve).
    static void Reserve(const Node& node, std::size_t tweens = 1);
    static bool IsTweening(const Node& node);
};

}  // namespace engine
