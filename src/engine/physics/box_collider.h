#pragma once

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

    // The box in world space now (rotation and scale of the node included).
    OrientedBox worldBox() const;
    Bounds worldBounds() const { return worldBox().bounds(); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(FieldVisitor& v) override {
        v.Field("center", center);
        v.Field("size", size);
        v.Field("isTrigger", isTrigger);
    }

  private:
    bool m_counted = false;
};

}  // namespace engine
