#include "engine/physics/box_collider.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"

namespace engine {

OrientedBox BoxCollider::worldBox() const {
    return OrientedBox::FromMatrix(node().localToWorldMatrix(), center, size);
}

void BoxCollider::Awake() {
    if (PhysicsWorld* physics = PhysicsWorld::Of(world())) {
        physics->ColliderCreated();
        m_counted = true;
    }
}

void BoxCollider::OnDestroy() {
    if (PhysicsWorld* physics = PhysicsWorld::Of(world()); physics != nullptr && m_counted) {
        physics->ColliderDestroyed();
    }
}

void BoxCollider::OnEnable() {
    if (PhysicsWorld* physics = PhysicsWorld::Of(world())) {
        physics->Register(this);
    }
}

void BoxCollider::OnDisable() {
    if (PhysicsWorld* physics = PhysicsWorld::Of(world())) {
        physics->Unregister(this);
    }
}

}  // namespace engine
