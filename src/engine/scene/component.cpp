/*
 * Carries a component's requests to its node and that node's world, which holds routines and
 * delayed calls. Node::AddComponent sets the back pointer these requests go through, so a
 * constructor is too early to make them. Scheduling, cancelling and querying delayed calls share
 * two world lists.
 */
#include "engine/scene/component.h"

#include "engine/scene/component_registry.h"
#include "engine/scene/world.h"

namespace engine {

Component::~Component() = default;

void Component::FollowTransform() {
    // Counted once per component however often it asks; Node::TransformChanged scans its
    // components only when the count is above zero.
    if (!m_followsTransform) {
        m_followsTransform = true;
        ++m_node->m_transformFollowers;
    }
}

World& Component::world() const {
    return m_node->world();
}

const Time& Component::time() const {
    return m_node->world().time();
}

bool Component::isActiveAndEnabled() const {
    return m_enabled && !m_destroyed && m_node->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled || m_destroyed) {
        return;
    }
    m_enabled = enabled;
    // On an inactive node only the flag changes; PropagateActive hands the component to the world
    // when the node next becomes active.
    if (!m_node->activeInHierarchy()) {
        return;
    }
    if (enabled) {
        world().ActivateComponent(this);
    } else {
        world().DeactivateComponent(this);
    }
}

std::string_view Component::typeName() const {
    return ComponentRegistry::NameOfTypeId(m_typeId);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    return world().StartRoutine(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    world().StopRoutine(handle);
}

void Component::StopAllRoutines() {
    world().StopRoutinesOf(this);
}

void Component::Invoke(std::string_view name, float delay, DelayedCallback call) {
    World& w = world();
    World::DelayedCall dc{this, DelayedCallName(name), w.time().time() + static_cast<double>(delay),
                          std::move(call), false};
    // While m_runningDelayed is set, new records go to the second list, so m_delayed does not
    // grow.
    if (w.m_runningDelayed) {
        w.m_delayedIncoming.push_back(std::move(dc));
    } else {
        w.m_delayed.push_back(std::move(dc));
    }
}

void Component::CancelInvoke(std::string_view name) {
    World& w = world();
    for (auto* list : {&w.m_delayed, &w.m_delayedIncoming}) {
        for (auto& dc : *list) {
            if (dc.owner == this && dc.name == name) {
                // Marked, not erased, so neither list shifts its records; several calls under one
                // name are all marked.
                dc.cancelled = true;
            }
        }
    }
}

void Component::CancelInvoke() {
    World& w = world();
    for (auto* list : {&w.m_delayed, &w.m_delayedIncoming}) {
        for (auto& dc : *list) {
            if (dc.owner == this) {
                dc.cancelled = true;
            }
        }
    }
}

bool Component::IsInvoking(std::string_view name) const {
    const World& w = world();
    for (const auto* list : {&w.m_delayed, &w.m_delayedIncoming}) {
        for (const auto& dc : *list) {
            // Cancelled records can still be in the lists, so they must not count.
            if (dc.owner == this && !dc.cancelled && dc.name == name) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace engine
