#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/inplace_call.h"
#include "engine/scene/fields.h"
#include "engine/scene/routine.h"

namespace engine {

class Node;
class World;
class Time;

// Which per-step callbacks a component type overrides; only those are called by the loop.
enum CallbackFlags : std::uint8_t {
    kCallsUpdate = 1 << 0,
    kCallsFixedUpdate = 1 << 1,
    kCallsLateUpdate = 1 << 2,
};

// A behaviour attached to a node. Lifecycle, in order:
//   Awake      once, when the component exists on an active node (or when its node is first activated)
//   OnEnable   each time it becomes active and enabled
//   Start      once, before its first fixed or per-frame update
//   FixedUpdate / Update / LateUpdate while active and enabled
//   OnDisable  each time it stops being active and enabled
//   OnDestroy  once, when destroyed (if it was awakened)
// What a delayed call runs, kept inside the call's record: captures of up to six pointers (a
// bigger capture does not compile), so that scheduling a call in play never allocates.
using DelayedCallback = InplaceCall<48>;

class Component {
  public:
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    Node& node() const { return *m_node; }
    World& world() const;
    const Time& time() const;

    bool enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool isDestroyed() const { return m_destroyed; }

    // The registered type name (scene files use it); empty for unregistered types.
    std::string_view typeName() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // A message sent by name to this component's node (SendMessage / BroadcastMessage).
    virtual void OnMessage(std::string_view /*message*/) {}

    // Trigger volumes report the other node at each fixed step.
    virtual void OnTriggerEnter(Node& /*other*/) {}
    virtual void OnTriggerStay(Node& /*other*/) {}
    virtual void OnTriggerExit(Node& /*other*/) {}

    // Scene-set fields.
    virtual void Reflect(FieldVisitor& /*visitor*/) {}

    // The node's place in the world changed (it or an ancestor moved, turned, scaled or changed
    // parent), for components that asked with FollowTransform. Told once per change from a known
    // place: until something reads the node's world matrix again, further moves stay quiet.
    virtual void OnTransformChanged() {}

    // Routines run on this component; they end when it is destroyed or its node deactivated.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

    // Delayed calls by name, after `delay` seconds of game time. Neither the name (of any length)
    // nor the call is copied to the heap.
    void Invoke(std::string_view name, float delay, DelayedCallback call);
    void CancelInvoke(std::string_view name);
    void CancelInvoke();
    bool IsInvoking(std::string_view name) const;

  protected:
    // Asks for OnTransformChanged from now on.
    void FollowTransform();

  private:
    friend class Node;
    friend class World;
    Node* m_node = nullptr;
    std::uint32_t m_typeId = 0;
    std::uint8_t m_callbacks = 0;
    bool m_enabled = true;
    bool m_awake = false;
    bool m_started = false;
    bool m_live = false;                // OnEnable has run and OnDisable has not
    std::uint32_t m_routinesOwned = 0;  // routines started on this component and not yet finished
    bool m_destroyed = false;
    bool m_pendingStart = false;
    bool m_followsTransform = false;
};

// Compile-time detection of the callbacks a type overrides.
template <typename T>
constexpr std::uint8_t CallbacksOf() {
    std::uint8_t flags = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Component::*)()>) {
        flags |= kCallsUpdate;
    }
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>) {
        flags |= kCallsFixedUpdate;
    }
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>) {
        flags |= kCallsLateUpdate;
    }
    return flags;
}

}  // namespace engine

#include "engine/scene/node.h"
