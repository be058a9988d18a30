#pragma once

#include <cstdint>

#include "engine/core/math.h"
#include "engine/physics/oriented_box.h"
#include "engine/scene/component.h"

namespace engine {

// A box-shaped collider on a node, in the node's local space. Its physics layer is the node's
// layer (0..31). While it is active and enabled it is found by ray and line casts; a trigger
// collider also reports every other collider that overlaps it, at each fixed step, through
// OnTriggerEnter / OnTriggerStay / OnTriggerExit on the components of both nodes (see
// PhysicsWorld). Disabling the collider or deactivating its node takes it out of the world at once.
class BoxCollider : public Component {
  public:
    Vec3 center{0.f};
    Vec3 size{1.f};
    bool isTrigger = false;

    // The box in world space now (rotation and scale of the node included). Kept until the node
    // moves or `center` / `size` change, and then made again when next asked for.
    OrientedBox worldBox() const;
    Bounds worldBounds() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformChanged() override;
    void Reflect(FieldVisitor& v) override {
        v.Field("center", center);
        v.Field("size", size);
        v.Field("isTrigger", isTrigger);
    }

  private:
    friend class PhysicsWorld;
    // Makes the kept box again when the node moved or `center` / `size` changed.
    void Refresh() const;

    bool m_counted = false;
    bool m_following = false;  // hears of its node's moves (from Awake on)
    // The kept box, and the centre and size it was made from.
    mutable bool m_boxFresh = false;
    mutable OrientedBox m_box;
    mutable Bounds m_bounds;
    mutable Vec3 m_boxCenter{0.f};
    mutable Vec3 m_boxSize{0.f};
    // The physics' bookkeeping while the collider is in it (see PhysicsWorld).
    std::uint32_t m_id = 0;         // 0: not in the physics
    std::uint32_t m_axisIndex = 0;  // its place in the physics' list along x
    bool m_listed = false;          // in the list along x or the wide list
    bool m_wide = false;            // in the wide list
    bool m_queued = false;          // waits in the physics' list of moved colliders
};

}  // namespace engine
