#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class World;

// A scene object: a name, an active flag, a layer, a transform and components, in a tree.
class Node {
  public:
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    World& world() const { return *m_world; }

    const std::string& name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    int layer() const { return m_layer; }
    void SetLayer(int layer) { m_layer = layer; }
    const std::string& tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }

    bool activeSelf() const { return m_activeSelf; }
    bool activeInHierarchy() const { return m_activeInHierarchy; }
    void SetActive(bool active);
    bool isDestroyed() const { return m_destroyed; }

    // Transform, local to the parent.
    const Vec3& localPosition() const { return m_localPosition; }
    void SetLocalPosition(const Vec3& p) {
        m_localPosition = p;
        PositionChanged();
    }
    const Quat& localRotation() const { return m_localRotation; }
    void SetLocalRotation(const Quat& q) { SetLocalRotationExactly(glm::normalize(q)); }
    Vec3 localEulerAngles() const { return EulerDegreesFromQuat(m_localRotation); }
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotationExactly(QuatFromEulerDegrees(degrees)); }
    const Vec3& localScale() const { return m_localScale; }
    void SetLocalScale(const Vec3& s) {
        m_localScale = s;
        LocalChanged();
    }

    // Transform in the world.
    Vec3 position() const;
    void SetPosition(const Vec3& world);
    Quat rotation() const;
    void SetRotation(const Quat& world);
    Vec3 eulerAngles() const { return EulerDegreesFromQuat(rotation()); }
    void SetEulerAngles(const Vec3& degrees) { SetRotation(QuatFromEulerDegrees(degrees)); }
    Vec3 lossyScale() const;
    // Kept until the node or an ancestor moves, so reading it again costs nothing.
    const Mat4& localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    // Turns the node so its forward axis points at `target`, keeping `worldUp` up.
    void LookAt(const Vec3& target, const Vec3& worldUp = Vec3(0, 1, 0));

    // Hierarchy. A null parent means the scene root.
    Node* parent() const;
    // Moves this node under `parent` (null: the scene root), as its last child. With
    // `worldPositionStays` the world position, rotation and scale are kept.
    void SetParent(Node* parent, bool worldPositionStays = true);
    std::size_t childCount() const { return m_children.size(); }
    // Makes room for `count` children, so that parenting up to that many here does not allocate.
    void ReserveChildren(std::size_t count) { m_children.reserve(count); }
    // Children the node has room for before its list of children must grow.
    std::size_t childCapacity() const { return m_children.capacity(); }
    Node* GetChild(std::size_t index) const;
    int siblingIndex() const;
    bool IsChildOf(const Node& ancestor) const;
    // A descendant by a path of names ("Model/Unit1"), inactive included; null when missing.
    Node* Find(std::string_view path) const;
    // The first descendant with this name, depth first.
    Node* FindDeep(std::string_view name, bool includeInactive = true) const;
    // The path of names from the scene root, for log lines.
    std::string PathName() const;

    // Components.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args);
    Component* AddComponent(std::unique_ptr<Component> component, std::uint32_t typeId,
                            std::uint8_t callbacks);
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    // Calls `visit(T&)` on the components GetComponentsInChildren would give, in the same order,
    // without a list; `visit` must not add or remove nodes or components.
    template <typename T, typename Visit>
    void ForEachComponentInChildren(Visit&& visit, bool includeInactive = false) const;
    template <typename T>
    T* GetComponentInParent() const;
    std::size_t componentCount() const { return m_components.size(); }
    Component* GetComponentAt(std::size_t index) const { return m_components[index].get(); }

    // Messages by name: to this node's components, or to this node and everything below it.
    void SendMessage(std::string_view message) const;
    void BroadcastMessage(std::string_view message, bool includeInactive = false) const;

  private:
    friend class World;
    friend class Component;
    friend class SceneLoader;
    Node(World& world, std::string name);

    void PropagateActive(bool parentActive);
    void MarkDestroyed();
    // The local transform changed: the kept world values of this node and everything below it
    // are stale, and components that follow their node's place hear of it (see
    // Component::FollowTransform). The walk stops at nodes that keep nothing at or below them.
    void TransformChanged();
    // A world value of this node is kept: the node and its ancestors are marked as keeping
    // something at or below them, so that a move above reaches it.
    void Kept(std::uint8_t value) const;
    void SetLocalRotationExactly(const Quat& q);
    // The local position, or the rotation or scale, changed: m_shiftOnly (and m_plainTurn) are
    // worked out again, then TransformChanged.
    void PositionChanged();
    void LocalChanged();
    void WorkOutShiftOnly();
    // The rest of this node's step of InverseTransformPoint, after the point was shifted by
    // minus the local position: unturned and unscaled.
    Vec3 Unshifted(const Vec3& shifted) const;

    // The world values a node keeps (bits of m_kept).
    enum : std::uint8_t { kKeptMatrix = 1, kKeptPosition = 2, kKeptRotation = 4, kKeptScale = 8 };

    World* m_world;
    Node* m_parent = nullptr;  // null only for the world's hidden root
    std::string m_name;
    std::string m_tag;
    int m_layer = 0;
    bool m_activeSelf = true;
    bool m_activeInHierarchy = true;
    bool m_destroyed = false;
    bool m_dontDestroyOnLoad = false;
    Vec3 m_localPosition{0.f};
    Quat m_localRotation{1.f, 0.f, 0.f, 0.f};
    Vec3 m_localScale{1.f};
    Quat m_inverseLocalRotation = glm::inverse(Quat{1.f, 0.f, 0.f, 0.f});
    // The local rotation is exactly the identity and the scale exactly 1.
    bool m_plainTurn = true;
    // The local transform only shifts: m_plainTurn, and no coordinate of the position is -0.
    // Turning a finite point by such a rotation keeps every nonzero coordinate as it is and +0 as
    // +0, and gives a zero of either sign where the point has -0; dividing by 1 changes nothing.
    // Adding the position after the turn gives what adding it to the point itself does (a zero
    // plus +0 is +0 whatever its sign). So TransformPoint skips the turn at this level with the
    // very same result, and InverseTransformPoint does where no coordinate is -0.
    bool m_shiftOnly = true;
    // Kept world values: the bits of those still valid, and whether anything at or below this
    // node is kept. The values are exactly what walking up the parents would give.
    mutable std::uint8_t m_kept = 0;
    mutable bool m_keepsBelow = false;
    std::uint8_t m_transformFollowers = 0;  // components told when the node moves
    mutable Mat4 m_localToWorld{1.f};
    mutable Vec3 m_worldPosition{0.f};
    mutable Quat m_worldRotation{1.f, 0.f, 0.f, 0.f};
    mutable Vec3 m_lossyScale{1.f};
    std::vector<std::unique_ptr<Node>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
};

// ---- templates ----

std::uint32_t ComponentTypeIdOf(const std::type_info& type);

template <typename T, typename... Args>
T* Node::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto comp = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = comp.get();
    AddComponent(std::move(comp), ComponentTypeIdOf(typeid(T)), CallbacksOf<T>());
    return raw;
}

template <typename T>
T* Node::GetComponent() const {
    for (const auto& c : m_components) {
        if (!c->m_destroyed) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                return t;
            }
        }
    }
    return nullptr;
}

template <typename T>
T* Node::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy) {
        return nullptr;
    }
    if (T* t = GetComponent<T>()) {
        return t;
    }
    for (const auto& child : m_children) {
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) {
            return t;
        }
    }
    return nullptr;
}

template <typename T>
void Node::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    ForEachComponentInChildren<T>([&out](T& t) { out.push_back(&t); }, includeInactive);
}

template <typename T, typename Visit>
void Node::ForEachComponentInChildren(Visit&& visit, bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy) {
        return;
    }
    for (const auto& c : m_components) {
        if (!c->m_destroyed) {
            if (auto* t = dynamic_cast<T*>(c.get())) {
                visit(*t);
            }
        }
    }
    for (const auto& child : m_children) {
        child->ForEachComponentInChildren<T>(visit, includeInactive);
    }
}

template <typename T>
T* Node::GetComponentInParent() const {
    for (const Node* n = this; n != nullptr; n = n->m_parent) {
        if (T* t = n->GetComponent<T>()) {
            return t;
        }
    }
    return nullptr;
}

template <typename T>
T* FieldVisitor::FindOn(Node& n) {
    return n.GetComponent<T>();
}

}  // namespace engine
