/*
 * Forwards tween requests on a node to the Tweener attached to that node's world, looked up afresh
 * on each call. Both kinds of start share one helper, which puts the node on its target directly
 * when the lookup finds no Tweener.
 */
#include "engine/tween/tween.h"

#include <atomic>

#include "engine/core/log.h"

namespace engine {

namespace {

TweenHandle StartOrJump(Node& node, TweenProperty property, const Vec3& target, float duration, Space space,
                        Ease ease, TimeMode mode) {
    if (Tweener* tweener = Tweener::Of(node.world())) {
        return tweener->Start(node, property, target, duration, space, ease, mode);
    }
    // Once for the process: the fault is in how the program was put together, not in a world.
    static std::atomic<bool> warned{false};
    // The exchange sets the flag and returns its old value in one atomic step, so of several
    // threads arriving together just one logs.
    if (!warned.exchange(true)) {
        log::Error("no tweener in this world: tweens jump to their targets");
    }
    if (property == TweenProperty::Position) {
        if (space == Space::World) {
            node.SetPosition(target);
        } else {
            node.SetLocalPosition(target);
        }
    } else {
        node.SetLocalScale(target);
    }
    // An empty handle has no tweener, so a callback chained onto it is dropped, not called.
    return {};
}

}  // namespace

TweenHandle Tween::MoveTo(Node& node, const Vec3& target, float duration, Space space, Ease ease,
                          TimeMode mode) {
    return StartOrJump(node, TweenProperty::Position, target, duration, space, ease, mode);
}

TweenHandle Tween::ScaleTo(Node& node, const Vec3& target, float duration, Space space, Ease ease,
                           TimeMode mode) {
    return StartOrJump(node, TweenProperty::Scale, target, duration, space, ease, mode);
}

// Without a Tweener there is nothing to stop, as starting a tween has already moved the node.
void Tween::Kill(Node& node, bool complete) {
    if (Tweener* tweener = Tweener::Of(node.world())) {
        tweener->KillTweensOf(node, complete);
    }
}

void Tween::Reserve(const Node& node, std::size_t tweens) {
    if (Tweener* tweener = Tweener::Of(node.world())) {
        tweener->Reserve(tweens);
    }
}

bool Tween::IsTweening(const Node& node) {
    const Tweener* tweener = Tweener::Of(node.world());
    return tweener != nullptr && tweener->IsTweening(node);
}

}  // namespace engine
