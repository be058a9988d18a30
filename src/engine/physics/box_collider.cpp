/*
 * Keeps a node's box in world space and ties the collider's life to the PhysicsWorld. Awake starts
 * listening for node moves and has the collider counted, OnEnable and OnDisable register and
 * unregister it, and OnDestroy takes the count back. A move only marks the box stale; the matrix
 * work waits until worldBox or worldBounds asks for it.
 */
#include "engine/physics/box_collider.h"

#include "engine/physics/physics_world.h"
#include "engine/scene/world.h"

namespace engine {

void BoxCollider::Refresh() const {
    // Before Awake the node's moves go unheard, so nothing is kept.
    if (m_boxFresh && m_following && m_boxCenter == center && m_boxSize == size) {
        return;
    }
    m_box = OrientedBox::FromMatrix(node().localToWorldMatrix(), center, size);
    m_bounds = m_box.bounds();
    m_boxCenter = center;
    m_boxSize = size;
    m_boxFresh = true;
}

OrientedBox BoxCollider::worldBox() const {
    Refresh();
    return m_box;
}

Bounds BoxCollider::worldBounds() const {
    Refresh();
    return m_bounds;
}

void BoxCollider::OnTransformChanged() {
    m_boxFresh = false;
    // Only a registered collider is reported, and one already waiting in the moved list is not
    // reported twice.
    if (m_id != 0 && !m_queued) {
        if (PhysicsWorld* physics = PhysicsWorld::Of(world())) {
            physics->Moved(this);
        }
    }
}

void BoxCollider::Awake() {
    FollowTransform();
    m_following = true;
    m_boxFresh = false;
    if (PhysicsWorld* physics = PhysicsWorld::Of(world())) {
        physics->ColliderCreated();
        m_counted = true;
    }
}

void BoxCollider::OnDestroy() {
    // m_counted pairs this with Awake, so a collider that was never counted is not subtracted.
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
