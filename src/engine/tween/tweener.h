#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/world.h"
#include "engine/tween/easing.h"
#include "engine/tween/tween_handle.h"

namespace engine {

// Which coordinates a tween moves: the node's world values or those local to its parent.
enum class Space : std::uint8_t { World, Local };

enum class TweenProperty : std::uint8_t { Position, Scale };

// Runs the tweens of a world, once per frame after the late updates. Create one per World after the
// world (it must not outlive it); Tween:: finds it through Tweener::Of.
//
// A tween starts from where its node stands when it is made and advances from the next frame on:
// by the frame's game time (Game) or real time (Real). On its last frame it lands exactly on the
// target, then calls its completion callback. A new tween of the same node and property replaces
// the running one (which ends without its callback). A tween whose node is destroyed or inactive
// ends silently, so a pooled object put away mid-move is not moved while it waits in the pool.
//
// Records are pooled: once warmed up, starting and finishing tweens allocates nothing (a completion
// callback too big for std::function's small buffer aside).
class Tweener : public WorldSystem {
  public:
    explicit Tweener(World& world);
    ~Tweener() override;
    Tweener(const Tweener&) = delete;
    Tweener& operator=(const Tweener&) = delete;

    static Tweener* Of(const World& world);

    TweenHandle Start(Node& node, TweenProperty property, const Vec3& target, float duration,
                      Space space = Space::World, Ease ease = Ease::OutExpo, TimeMode mode = TimeMode::Game);
    // Ends every tween of `node` (see TweenHandle::Kill).
    void KillTweensOf(const Node& node, bool complete = false);
    bool IsTweening(const Node& node) const;
    std::size_t activeCount() const;
    // Tween records made so far (they are reused, never freed).
    std::size_t recordCapacity() const { return m_records.size(); }
    // Makes room for `tweens` more tweens running at once (on top of what was asked for so far), so
    // that starting and finishing them never grows a list in play. Objects that tween ask for their
    // room when they are made, as pools make theirs.
    void Reserve(std::size_t tweens);

    void AfterLateUpdate(World& world) override;
    void OnNodeDestroyed(Node& node) override;

  private:
    friend class TweenHandle;
    struct Record {
        Node* node = nullptr;
        Vec3 from{0.f};
        Vec3 to{0.f};
        float duration = 0.f;
        float elapsed = 0.f;
        std::uint64_t startFrame = 0;
        std::uint32_t generation = 1;
        TweenProperty property = TweenProperty::Position;
        Space space = Space::World;
        Ease ease = Ease::OutExpo;
        TimeMode mode = TimeMode::Game;
        bool active = false;
        std::function<void()> onComplete;
    };

    Record* Get(std::uint32_t slot, std::uint32_t generation);
    void Free(std::uint32_t slot);
    void Compact();
    static Vec3 Read(const Node& node, TweenProperty property, Space space);
    static void Apply(Node& node, TweenProperty property, Space space, const Vec3& value);
    void Finish(std::uint32_t slot, bool callCallback);

    World& m_world;
    std::vector<Record> m_records;
    std::vector<std::uint32_t> m_active;  // slots in the order the tweens started
    std::vector<std::uint32_t> m_free;
    std::vector<std::uint32_t> m_pendingFree;
    std::size_t m_demand = 0;  // tweens at once asked for through Reserve
    bool m_running = false;
};

}  // namespace engine
