#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/layer_mask.h"
#include "engine/physics/oriented_box.h"
#include "engine/physics/ray.h"
#include "engine/scene/world.h"

namespace engine {

class BoxCollider;
class Camera;

// Whether a cast sees trigger colliders.
enum class QueryTriggers : std::uint8_t { Collide, Ignore };

struct RaycastHit {
    Node* node = nullptr;
    BoxCollider* collider = nullptr;
    Vec3 point{0.f};
    Vec3 normal{0.f};
    float distance = 0.f;
};

// The physics of a world: the box colliders that are active and enabled, casts against them, and
// trigger volumes. Create one per World after the world (it must not outlive it); colliders find
// it through PhysicsWorld::Of.
//
// Casts read the colliders' transforms as they are at the moment of the cast. A cast that starts
// inside a collider does not hit that collider. Of two colliders met at the same distance, the one
// enabled first is reported.
//
// Broad phase: each collider keeps its world box until its node moves; the colliders are kept
// sorted by the low x of their boxes (those wider than kWideBox along x in a short list of their
// own), so a cast or a trigger looks only at the colliders whose x range meets its own. A moved
// collider takes its new place at the next cast or step. A collider's `center` and `size` are read
// when it is first cast against or stepped after being enabled, and again whenever its node moves;
// a change to them alone shows in worldBox() at once and in casts and triggers from the next fixed
// step on.
//
// Triggers: after each fixed step's fixed updates, every trigger collider is tested against every
// other active collider (box against box, oriented). For each pair of colliders (one of them a
// trigger, on two different nodes) the components of both nodes get OnTriggerEnter(other node)
// on the first step they overlap, OnTriggerStay(other node) on each later step while they still do,
// and OnTriggerExit(other node) on the first step they no longer do. A step delivers all its exits
// first, then its enters, then its stays (each group in the order the colliders were enabled), so
// that a flag set on stay and cleared on exit ends up set while anything is still inside.
// When a collider is disabled, or its node deactivated or destroyed, the pairs it was in end at
// once: OnTriggerExit goes to the components that are still active and enabled (those of the other
// node, and those of its own node when only the collider itself was disabled). A handler that ends
// a pair while its enter or stay is being delivered stops that delivery: no component hears an
// enter or stay of a pair after its exit.
class PhysicsWorld : public WorldSystem {
  public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics of `world`, or null when it has none.
    static PhysicsWorld* Of(const World& world);
    World& world() const { return m_world; }

    // The nearest collider on a layer of `layerMask` that the ray meets within `maxDistance`.
    // `direction` need not be unit length; a zero direction hits nothing.
    bool Raycast(const Ray& ray, float maxDistance, int layerMask, RaycastHit* hit = nullptr,
                 QueryTriggers triggers = QueryTriggers::Collide) const;
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, int layerMask,
                 RaycastHit* hit = nullptr, QueryTriggers triggers = QueryTriggers::Collide) const {
        return Raycast(Ray{origin, direction}, maxDistance, layerMask, hit, triggers);
    }
    // The first collider on the segment from `start` to `end`.
    bool Linecast(const Vec3& start, const Vec3& end, int layerMask, RaycastHit* hit = nullptr,
                  QueryTriggers triggers = QueryTriggers::Collide) const;
    // A ray from `camera` through a screen point (pixels, origin bottom-left).
    bool ScreenPointRaycast(const Camera& camera, const Vec2& screenPoint, float maxDistance, int layerMask,
                            RaycastHit* hit = nullptr, QueryTriggers triggers = QueryTriggers::Collide) const;

    std::size_t colliderCount() const { return m_axis.size() + m_wide.size() + m_unlisted; }
    // Trigger pairs overlapping as of the last step.
    std::size_t contactCount() const { return m_contacts.size(); }
    bool AreTouching(const BoxCollider& a, const BoxCollider& b) const;

    void AfterFixedStep(World& world) override;

    // Boxes wider than this along x are kept apart from the sorted list, which then finds every
    // box that may reach a point by looking this far to the left of it.
    static constexpr float kWideBox = 8.f;

  private:
    friend class BoxCollider;
    struct Contact {
        std::uint64_t key;  // (lower id << 32) | higher id
        BoxCollider* a;     // the one with the lower id
        BoxCollider* b;
        bool entered;  // OnTriggerEnter has been delivered
    };
    enum class EventKind : std::uint8_t { Enter, Stay, Exit };
    struct Event {
        EventKind kind;
        std::uint64_t key;
        BoxCollider* a;
        BoxCollider* b;
    };

    void Register(BoxCollider* collider);
    // A collider exists (enabled or not) / is gone: the lists make room ahead for all of them.
    void ColliderCreated();
    void ColliderDestroyed();
    void Unregister(BoxCollider* collider);
    // The node of a collider in the physics moved: its box is made again before the next query.
    void Moved(BoxCollider* collider);
    // Gives every moved collider its new box and its place in the lists.
    void Settle() const;
    void Place(BoxCollider* collider) const;
    // The order of the list along x: by the low x of the box, then by id.
    static bool Before(const BoxCollider& a, const BoxCollider& b);
    void Unlist(BoxCollider* collider) const;
    // Calls `visit` for every collider whose box may meet `range`, wide ones first, then along x.
    template <typename Visit>
    void ForEachNear(const Bounds& range, Visit&& visit) const;
    Contact* FindContact(std::uint64_t key);
    void CollectEvents();
    void Deliver(EventKind kind, BoxCollider& a, BoxCollider& b, std::uint64_t key);
    // False when a handler ended the pair (an enter or stay then goes no further).
    bool Send(EventKind kind, Node& to, Node& other, std::uint64_t key);

    World& m_world;
    std::uint32_t m_nextId = 1;
    std::size_t m_existingColliders = 0;
    // The colliders in the physics: sorted by (low x of the box, id), or in the wide list (by id),
    // or, just enabled, waiting in m_moved for their first box.
    mutable std::vector<BoxCollider*> m_axis;
    mutable std::vector<BoxCollider*> m_wide;
    mutable std::vector<BoxCollider*> m_moved;
    mutable std::size_t m_unlisted = 0;
    std::vector<Contact> m_contacts;  // sorted by key
    // Per-step scratch, kept to avoid allocating once warmed up.
    std::vector<Contact> m_current;
    std::vector<Event> m_events;
    bool m_stepping = false;
};

}  // namespace engine
