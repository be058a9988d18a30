/*
 * Implements the scene tree: lookup, transforms, parenting, activation, messages and destruction.
 * World transforms are worked out on demand from the parent chain and kept in the node; a setter
 * changes the local value, then TransformChanged drops the kept values below it and tells
 * followers. Activation and destruction walk the subtree and pass each component to the world,
 * which runs its lifecycle. Parents own their children, and only the world's hidden root has no
 * parent.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <mutex>
#include <typeindex>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/world.h"

namespace engine {

namespace {

bool HasMinusZero(const Vec3& v) {
    // Compares bits because -0.f == 0.f is true, so an ordinary comparison could not tell the two
    // zeros apart.
    constexpr std::uint32_t kMinusZero = 0x80000000u;
    return std::bit_cast<std::uint32_t>(v.x) == kMinusZero ||
           std::bit_cast<std::uint32_t>(v.y) == kMinusZero || std::bit_cast<std::uint32_t>(v.z) == kMinusZero;
}

}  // namespace

// Process-wide on purpose: a component type has the same id in every world.
std::uint32_t ComponentTypeIdOf(const std::type_info& type) {
    static std::mutex mutex;
    static std::unordered_map<std::type_index, std::uint32_t> ids;
    std::lock_guard lock(mutex);
    // Ids count up from 1 in order of first request, leaving 0 as a component's unset id. A known
    // type keeps its id, since try_emplace does not overwrite.
    auto [it, inserted] = ids.try_emplace(std::type_index(type), static_cast<std::uint32_t>(ids.size() + 1));
    return it->second;
}

Node* FieldVisitor::NodeOf(Component& c) {
    return &c.node();
}

Node::Node(World& world, std::string name) : m_world(&world), m_name(std::move(name)) {}

Node::~Node() = default;

Node* Node::parent() const {
    // The hidden root is reported as null, matching SetParent, where null means that root.
    if (m_parent == nullptr || m_parent == m_world->m_root.get()) {
        return nullptr;
    }
    return m_parent;
}

Node* Node::GetChild(std::size_t index) const {
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

int Node::siblingIndex() const {
    if (m_parent == nullptr) {
        return 0;
    }
    const auto& siblings = m_parent->m_children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == this) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Node::IsChildOf(const Node& ancestor) const {
    // The walk starts at this node, so a node counts as its own child; SetParent relies on that to
    // refuse itself as a parent.
    for (const Node* n = this; n != nullptr; n = n->m_parent) {
        if (n == &ancestor) {
            return true;
        }
    }
    return false;
}

Node* Node::Find(std::string_view path) const {
    const Node* current = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        // "Model/Unit1" gives "Model" and leaves "Unit1", then gives "Unit1" and leaves nothing.
        // Empty parts are skipped, so "Model//Unit1" finds the same node and an empty path returns
        // this one.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        if (part.empty()) {
            continue;
        }
        const Node* next = nullptr;
        for (const auto& child : current->m_children) {
            if (!child->m_destroyed && child->m_name == part) {
                // The first live match is final: if two children are called "Model" and only the
                // second has "Unit1", the path is not found.
                next = child.get();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
    }
    return const_cast<Node*>(current);
}

Node* Node::FindDeep(std::string_view name, bool includeInactive) const {
    for (const auto& child : m_children) {
        // Skipping a child skips its whole subtree. The test is on its own flag, so a search below
        // an inactive ancestor still works.
        if (child->m_destroyed || (!includeInactive && !child->m_activeSelf)) {
            continue;
        }
        if (child->m_name == name) {
            return child.get();
        }
        if (Node* found = child->FindDeep(name, includeInactive)) {
            return found;
        }
    }
    return nullptr;
}

std::string Node::PathName() const {
    if (m_parent == nullptr) {
        return "";
    }
    const std::string up = m_parent->PathName();
    // The hidden root yields an empty string, so its children's paths start without a slash.
    return up.empty() ? m_name : up + "/" + m_name;
}

const Mat4& Node::localToWorldMatrix() const {
    if ((m_kept & kKeptMatrix) == 0) {
        // Read right to left: a point is scaled, then turned, then shifted.
        const Mat4 local = glm::translate(Mat4(1.f), m_localPosition) * glm::mat4_cast(m_localRotation) *
                           glm::scale(Mat4(1.f), m_localScale);
        m_localToWorld = m_parent != nullptr ? m_parent->localToWorldMatrix() * local : local;
        Kept(kKeptMatrix);
    }
    return m_localToWorld;
}

void Node::Kept(std::uint8_t value) const {
    m_kept |= value;
    // The climb can stop at the first marked node because a marked node's ancestors are marked
    // too. TransformChanged keeps this true by clearing marks downward from the node that moved.
    for (const Node* n = this; n != nullptr && !n->m_keepsBelow; n = n->m_parent) {
        n->m_keepsBelow = true;
    }
}

void Node::SetLocalRotationExactly(const Quat& q) {
    m_localRotation = q;
    // Kept beside the rotation so that Unshifted need not invert it for each point; the two must
    // change together.
    m_inverseLocalRotation = glm::inverse(q);
    LocalChanged();
}

void Node::PositionChanged() {
    // A move leaves rotation and scale alone, so the earlier m_plainTurn still holds.
    m_shiftOnly = m_plainTurn && !HasMinusZero(m_localPosition);
    TransformChanged();
}

void Node::LocalChanged() {
    WorkOutShiftOnly();
    TransformChanged();
}

void Node::WorkOutShiftOnly() {
    const Quat& q = m_localRotation;
    // Exact on purpose: the shortcut must give identical results. A w of -1 is the same rotation
    // but takes the full path.
    m_plainTurn = q.w == 1.f && q.x == 0.f && q.y == 0.f && q.z == 0.f && m_localScale == Vec3(1.f);
    m_shiftOnly = m_plainTurn && !HasMinusZero(m_localPosition);
}

void Node::TransformChanged() {
    // Of two moves with no world value read in between, the first clears the marks and the second
    // ends here.
    if (!m_keepsBelow) {
        return;
    }
    // Cleared before the callbacks, so a follower that reads this node's world place gets it
    // worked out afresh and marks the node again.
    m_keepsBelow = false;
    m_kept = 0;
    if (m_transformFollowers > 0) {
        for (const auto& c : m_components) {
            if (c->m_followsTransform && !c->m_destroyed) {
                c->OnTransformChanged();
            }
        }
    }
    for (const auto& child : m_children) {
        child->TransformChanged();
    }
}

Mat4 Node::worldToLocalMatrix() const {
    return glm::inverse(localToWorldMatrix());
}

Vec3 Node::position() const {
    if (m_parent == nullptr) {
        return m_localPosition;
    }
    if ((m_kept & kKeptPosition) == 0) {
        m_worldPosition = m_parent->TransformPoint(m_localPosition);
        Kept(kKeptPosition);
    }
    return m_worldPosition;
}

Vec3 Node::TransformPoint(const Vec3& local) const {
    // rotation * (scale * p) + position at each level up the chain, without building matrices.
    Vec3 p = local;
    for (const Node* n = this; n != nullptr; n = n->m_parent) {
        // With scale 2, no turn and position (5,0,0), the local point (1,0,0) becomes (2,0,0),
        // then (7,0,0).
        p = n->m_shiftOnly ? p + n->m_localPosition
                           : n->m_localRotation * (n->m_localScale * p) + n->m_localPosition;
    }
    return p;
}

Vec3 Node::InverseTransformPoint(const Vec3& world) const {
    // From the root down: the chain is gathered first, then each level undone in turn.
    constexpr std::size_t kMostLevels = 32;
    const Node* chain[kMostLevels];
    std::size_t levels = 0;
    const Node* n = this;
    for (; n != nullptr && levels < kMostLevels; n = n->m_parent) {
        // chain[0] is this node and the last entry the outermost one gathered. In a chain of 40,
        // the remaining 8 levels are undone first by the recursive call.
        chain[levels++] = n;
    }
    Vec3 p = n != nullptr ? n->InverseTransformPoint(world) : world;  // a deeper tree than that
    while (levels > 0) {
        const Node& level = *chain[--levels];
        const Vec3 shifted = p - level.m_localPosition;
        // Turning by the identity and dividing by 1 keep such a point as it is.
        p = level.m_shiftOnly && !HasMinusZero(shifted) ? shifted : level.Unshifted(shifted);
    }
    return p;
}

Vec3 Node::Unshifted(const Vec3& shifted) const {
    const Vec3 unrotated = m_inverseLocalRotation * shifted;
    // An axis scaled to zero cannot be undone, so it gives 0 instead of dividing by zero.
    // Otherwise (7,0,0) less position (5,0,0) is (2,0,0), and scale 2 brings it back to (1,0,0).
    return {m_localScale.x != 0.f ? unrotated.x / m_localScale.x : 0.f,
            m_localScale.y != 0.f ? unrotated.y / m_localScale.y : 0.f,
            m_localScale.z != 0.f ? unrotated.z / m_localScale.z : 0.f};
}

void Node::SetPosition(const Vec3& world) {
    m_localPosition = m_parent != nullptr ? m_parent->InverseTransformPoint(world) : world;
    PositionChanged();
}

Quat Node::rotation() const {
    if (m_parent == nullptr) {
        return m_localRotation;
    }
    if ((m_kept & kKeptRotation) == 0) {
        m_worldRotation = m_parent->rotation() * m_localRotation;
        Kept(kKeptRotation);
    }
    return m_worldRotation;
}

void Node::SetRotation(const Quat& world) {
    // World rotation is parent times local, so the parent's inverse goes on the left. Normalizing
    // removes length error left by the product.
    SetLocalRotationExactly(
        glm::normalize(m_parent != nullptr ? glm::inverse(m_parent->rotation()) * world : world));
}

Vec3 Node::lossyScale() const {
    if (m_parent == nullptr) {
        return m_localScale;
    }
    if ((m_kept & kKeptScale) == 0) {
        // Multiplied axis by axis, ignoring rotations, so the skew from a turned child under an
        // unevenly scaled parent is not represented.
        m_lossyScale = m_parent->lossyScale() * m_localScale;
        Kept(kKeptScale);
    }
    return m_lossyScale;
}

void Node::LookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 dir = target - position();
    // A target within about a millionth of a unit gives no usable direction to normalize, so the
    // rotation stays.
    if (glm::dot(dir, dir) < 1e-12f) {
        return;
    }
    SetRotation(glm::quatLookAtLH(glm::normalize(dir), worldUp));
}

void Node::SetParent(Node* newParent, bool worldPositionStays) {
    Node* target = newParent != nullptr ? newParent : m_world->m_root.get();
    // Refuses a move that changes nothing, one into the node's own subtree, which would form a
    // cycle, and any move of the hidden root.
    if (target == m_parent || target->IsChildOf(*this) || m_parent == nullptr) {
        return;
    }
    // Read before relinking, while the old parents still apply. Reading also marks this node as
    // keeping values, so the TransformChanged below does not stop early and followers hear of the
    // move.
    const Vec3 worldPos = position();
    const Quat worldRot = rotation();
    const Vec3 worldScale = lossyScale();

    auto& siblings = m_parent->m_children;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
    // Ownership is taken out first; erasing the slot while it still held the node would delete
    // this object.
    std::unique_ptr<Node> self = std::move(*it);
    siblings.erase(it);
    m_parent = target;
    target->m_children.push_back(std::move(self));
    TransformChanged();

    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const Vec3 parentScale = target->lossyScale();
        // World scale 2 under a parent of scale 4 gives local 0.5. Where the parent's axis is
        // zero, the world value is used as the local one.
        SetLocalScale({parentScale.x != 0.f ? worldScale.x / parentScale.x : worldScale.x,
                       parentScale.y != 0.f ? worldScale.y / parentScale.y : worldScale.y,
                       parentScale.z != 0.f ? worldScale.z / parentScale.z : worldScale.z});
    }
    // Done last, so components activated by the move see the new parent and final transform.
    PropagateActive(target->m_activeInHierarchy);
}

void Node::SetActive(bool active) {
    if (m_activeSelf == active || m_destroyed) {
        return;
    }
    m_activeSelf = active;
    // Under an inactive parent only m_activeSelf changes, and PropagateActive returns at once.
    PropagateActive(m_parent == nullptr || m_parent->m_activeInHierarchy);
}

void Node::PropagateActive(bool parentActive) {
    const bool now = parentActive && m_activeSelf && !m_destroyed;
    // Children depend on their parent only through this value, so if it is unchanged the whole
    // subtree can be left alone.
    if (now == m_activeInHierarchy) {
        return;
    }
    // Set before the world is called, so callbacks already see the new state. The loops use
    // indices and read the size again each time, which tolerates lists that grow meanwhile.
    m_activeInHierarchy = now;
    if (now) {
        // Components first, then children: Awake/OnEnable run top-down.
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            m_world->ActivateComponent(m_components[i].get());
        }
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            m_children[i]->PropagateActive(true);
        }
    } else {
        // The reverse of activation: children are deactivated before this node's own components.
        for (std::size_t i = 0; i < m_children.size(); ++i) {
            m_children[i]->PropagateActive(false);
        }
        for (std::size_t i = 0; i < m_components.size(); ++i) {
            m_world->DeactivateComponent(m_components[i].get());
        }
    }
}

Component* Node::AddComponent(std::unique_ptr<Component> component, std::uint32_t typeId,
                              std::uint8_t callbacks) {
    Component* raw = component.get();
    // These must be filled in before RegisterComponent, which receives only the component and has
    // to find its node, type and callbacks there.
    raw->m_node = this;
    raw->m_typeId = typeId;
    raw->m_callbacks = callbacks;
    m_components.push_back(std::move(component));
    m_world->RegisterComponent(raw);
    return raw;
}

void Node::SendMessage(std::string_view message) const {
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        // Only destroyed components are passed over; disabled ones still get the message.
        if (!c->m_destroyed) {
            c->OnMessage(message);
        }
    }
}

void Node::BroadcastMessage(std::string_view message, bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy) {
        return;
    }
    SendMessage(message);
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->BroadcastMessage(message, includeInactive);
    }
}

void Node::MarkDestroyed() {
    if (m_destroyed) {
        return;
    }
    // Children go first, so a subtree is torn down from the bottom up. Nodes are only marked here;
    // they stay in their parent's list.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->MarkDestroyed();
    }
    // Remembered because the flag is cleared before the components are handled; only a node that
    // was active has components to deactivate, but all are destroyed.
    const bool wasActive = m_activeInHierarchy;
    m_destroyed = true;
    m_activeInHierarchy = false;
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        Component* c = m_components[i].get();
        if (wasActive) {
            m_world->DeactivateComponent(c);
        }
        m_world->DestroyComponentNow(c);
    }
    // Systems hear of the node after its components are destroyed, and of its children before it.
    for (WorldSystem* s : m_world->m_systems) {
        s->OnNodeDestroyed(*this);
    }
}

}  // namespace engine
