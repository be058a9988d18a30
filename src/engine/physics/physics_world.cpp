#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"

namespace engine {

namespace {

constexpr std::size_t kMinRoom = 64;

std::uint64_t KeyOf(std::uint32_t a, std::uint32_t b) {
    return (static_cast<std::uint64_t>(std::min(a, b)) << 32) | std::max(a, b);
}

}  // namespace

PhysicsWorld::PhysicsWorld(World& world) : m_world(world) {
    world.state().Attach(this);
    world.AddSystem(this);
    // Colliders enabled before the physics existed join now.
    std::vector<BoxCollider*> existing = world.FindComponents<BoxCollider>(false);
    for (BoxCollider* c : existing) {
        if (c->isActiveAndEnabled()) {
            Register(c);
        }
    }
}

PhysicsWorld::~PhysicsWorld() {
    m_world.RemoveSystem(this);
    m_world.state().Detach(this);
}

PhysicsWorld* PhysicsWorld::Of(const World& world) {
    return world.state().Attached<PhysicsWorld>();
}

// ---- colliders ----

namespace {

// The order of the list along x: by the low x of the box, then by id.
// Room for a rounding of the slab test, so that a box a cast grazes is never skipped.
Bounds Widened(const Bounds& b) {
    const Vec3 m = Vec3(1e-3f) + 1e-5f * glm::max(glm::abs(b.min), glm::abs(b.max));
    return {b.min - m, b.max + m};
}

}  // namespace

bool PhysicsWorld::Before(const BoxCollider& a, const BoxCollider& b) {
    const float ax = a.m_bounds.min.x;
    const float bx = b.m_bounds.min.x;
    return ax < bx || (ax == bx && a.m_id < b.m_id);
}

void PhysicsWorld::Register(BoxCollider* collider) {
    if (collider->m_id != 0) {
        return;
    }
    collider->m_id = m_nextId++;
    ++m_unlisted;
    // Its box is made at the next query, so a centre or size set right after enabling counts.
    if (!collider->m_queued) {
        collider->m_queued = true;
        m_moved.push_back(collider);
    }
}

void PhysicsWorld::ColliderCreated() {
    ++m_existingColliders;
    // Room for every collider there is, and for the trigger pairs and events of a step, made while
    // colliders are created (scene loads, pools filling) rather than in the middle of play when a
    // new peak of enabled colliders or overlaps comes. Each collider is in few pairs at a time:
    // twice as many pairs as colliders is ample.
    if (m_axis.capacity() < m_existingColliders) {
        const std::size_t n = std::max<std::size_t>(kMinRoom, 2 * m_existingColliders);
        m_axis.reserve(n);
        m_wide.reserve(n);
        m_moved.reserve(n);
        m_contacts.reserve(n);
        m_current.reserve(n);
        m_events.reserve(2 * n);
    }
}

void PhysicsWorld::ColliderDestroyed() {
    if (m_existingColliders > 0) {
        --m_existingColliders;
    }
}

void PhysicsWorld::Moved(BoxCollider* collider) {
    collider->m_queued = true;
    m_moved.push_back(collider);
}

void PhysicsWorld::Unlist(BoxCollider* c) const {
    if (!c->m_listed) {
        return;
    }
    c->m_listed = false;
    ++m_unlisted;
    if (c->m_wide) {
        std::erase(m_wide, c);
        return;
    }
    m_axis.erase(m_axis.begin() + c->m_axisIndex);
    for (std::size_t i = c->m_axisIndex; i < m_axis.size(); ++i) {
        m_axis[i]->m_axisIndex = static_cast<std::uint32_t>(i);
    }
}

void PhysicsWorld::Place(BoxCollider* c) const {
    c->Refresh();
    const float x = c->m_bounds.min.x;
    const bool wide = c->m_bounds.max.x - x > kWideBox;
    if (c->m_listed && wide != c->m_wide) {
        Unlist(c);
    }
    if (!c->m_listed) {
        c->m_listed = true;
        --m_unlisted;
        c->m_wide = wide;
        if (wide) {
            const auto at =
                std::lower_bound(m_wide.begin(), m_wide.end(), c->m_id,
                                 [](const BoxCollider* w, std::uint32_t id) { return w->m_id < id; });
            m_wide.insert(at, c);
            return;
        }
        c->m_axisIndex = static_cast<std::uint32_t>(m_axis.size());
        m_axis.push_back(c);
    } else if (wide) {
        return;  // the wide list is in id order: a move changes nothing there
    }
    // Step along the list to the box's new place; a move between steps is short.
    std::size_t i = c->m_axisIndex;
    while (i > 0 && Before(*c, *m_axis[i - 1])) {
        m_axis[i] = m_axis[i - 1];
        m_axis[i]->m_axisIndex = static_cast<std::uint32_t>(i);
        --i;
    }
    while (i + 1 < m_axis.size() && Before(*m_axis[i + 1], *c)) {
        m_axis[i] = m_axis[i + 1];
        m_axis[i]->m_axisIndex = static_cast<std::uint32_t>(i);
        ++i;
    }
    m_axis[i] = c;
    c->m_axisIndex = static_cast<std::uint32_t>(i);
}

void PhysicsWorld::Settle() const {
    // Index loop: a node read here does not move, so the list does not grow under it.
    for (std::size_t i = 0; i < m_moved.size(); ++i) {
        BoxCollider* c = m_moved[i];
        c->m_queued = false;
        Place(c);
    }
    m_moved.clear();
}

void PhysicsWorld::Unregister(BoxCollider* collider) {
    if (collider->m_id == 0) {
        return;
    }
    if (collider->m_queued) {
        collider->m_queued = false;
        std::erase(m_moved, collider);
    }
    Unlist(collider);
    --m_unlisted;
    collider->m_id = 0;
    // End every pair it is in. Each pair is removed before its exit goes out, so a handler that
    // disables further colliders finds the list consistent.
    for (;;) {
        const auto c = std::find_if(m_contacts.begin(), m_contacts.end(), [collider](const Contact& k) {
            return k.a == collider || k.b == collider;
        });
        if (c == m_contacts.end()) {
            break;
        }
        const Contact ended = *c;
        m_contacts.erase(c);
        if (ended.entered) {
            Deliver(EventKind::Exit, *ended.a, *ended.b, ended.key);
        }
    }
}

PhysicsWorld::Contact* PhysicsWorld::FindContact(std::uint64_t key) {
    const auto it = std::lower_bound(m_contacts.begin(), m_contacts.end(), key,
                                     [](const Contact& c, std::uint64_t k) { return c.key < k; });
    return it != m_contacts.end() && it->key == key ? &*it : nullptr;
}

bool PhysicsWorld::AreTouching(const BoxCollider& a, const BoxCollider& b) const {
    if (a.m_id == 0 || b.m_id == 0) {
        return false;
    }
    const std::uint64_t key = KeyOf(a.m_id, b.m_id);
    return std::binary_search(m_contacts.begin(), m_contacts.end(), Contact{key, nullptr, nullptr, false},
                              [](const Contact& x, const Contact& y) { return x.key < y.key; });
}

template <typename Visit>
void PhysicsWorld::ForEachNear(const Bounds& range, Visit&& visit) const {
    for (std::size_t i = 0; i < m_wide.size(); ++i) {
        if (m_wide[i]->m_bounds.Intersects(range)) {
            visit(*m_wide[i]);
        }
    }
    // Every box in the list is at most kWideBox wide: one that reaches range.min.x starts to the
    // right of range.min.x - kWideBox. A range that is not finite looks at them all.
    const float from = range.min.x - kWideBox;
    const auto first =
        std::isfinite(from)
            ? std::lower_bound(m_axis.begin(), m_axis.end(), from,
                               [](const BoxCollider* c, float x) { return c->m_bounds.min.x < x; })
            : m_axis.begin();
    for (auto it = first; it != m_axis.end() && !((*it)->m_bounds.min.x > range.max.x); ++it) {
        if ((*it)->m_bounds.Intersects(range)) {
            visit(**it);
        }
    }
}

// ---- casts ----

bool PhysicsWorld::Raycast(const Ray& rayIn, float maxDistance, int layerMask, RaycastHit* hit,
                           QueryTriggers triggers) const {
    const float len = glm::length(rayIn.direction);
    if (!(len > 0.f) || !(maxDistance >= 0.f)) {
        return false;
    }
    const Ray ray{rayIn.origin, rayIn.direction / len};
    Settle();
    // The part of space the ray crosses; an axis the ray does not move along stays a point (no
    // zero times infinity there).
    Bounds reach{ray.origin, ray.origin};
    for (int i = 0; i < 3; ++i) {
        if (ray.direction[i] != 0.f) {
            const float end = ray.origin[i] + ray.direction[i] * maxDistance;
            reach.min[i] = std::min(reach.min[i], end);
            reach.max[i] = std::max(reach.max[i], end);
        }
    }
    const BoxCollider* best = nullptr;
    float bestDistance = maxDistance;
    Vec3 bestNormal{0.f};
    ForEachNear(Widened(reach), [&](const BoxCollider& c) {
        if (!InLayerMask(c.node().layer(), layerMask) || (c.isTrigger && triggers == QueryTriggers::Ignore)) {
            return;
        }
        float distance = 0.f;
        Vec3 normal{0.f};
        // Nearer wins; at the same distance the one enabled first (the lower id).
        if (IntersectRay(c.m_box, ray, bestDistance, distance, normal) &&
            (best == nullptr || distance < bestDistance ||
             (distance == bestDistance && c.m_id < best->m_id))) {
            best = &c;
            bestDistance = distance;
            bestNormal = normal;
        }
    });
    if (best == nullptr) {
        return false;
    }
    if (hit != nullptr) {
        hit->collider = const_cast<BoxCollider*>(best);
        hit->node = &best->node();
        hit->distance = bestDistance;
        hit->point = ray.GetPoint(bestDistance);
        hit->normal = bestNormal;
    }
    return true;
}

bool PhysicsWorld::Linecast(const Vec3& start, const Vec3& end, int layerMask, RaycastHit* hit,
                            QueryTriggers triggers) const {
    const Vec3 d = end - start;
    const float len = glm::length(d);
    if (!(len > 0.f)) {
        return false;
    }
    return Raycast(Ray{start, d / len}, len, layerMask, hit, triggers);
}

bool PhysicsWorld::ScreenPointRaycast(const Camera& camera, const Vec2& screenPoint, float maxDistance,
                                      int layerMask, RaycastHit* hit, QueryTriggers triggers) const {
    return Raycast(camera.ScreenPointToRay(screenPoint), maxDistance, layerMask, hit, triggers);
}

// ---- triggers ----

void PhysicsWorld::AfterFixedStep(World& /*world*/) {
    if (m_stepping) {
        return;
    }
    m_stepping = true;

    // A collider's `center` or `size` changed without its node moving is caught here.
    for (const std::vector<BoxCollider*>* list : {&m_axis, &m_wide}) {
        for (BoxCollider* c : *list) {
            if (!c->m_queued && (c->m_boxCenter != c->center || c->m_boxSize != c->size)) {
                Moved(c);
            }
        }
    }
    Settle();

    // The pairs that overlap, each with a trigger in it: every trigger against the boxes near it.
    // A pair is tested with its boxes in the order of the list along x (box against box is not
    // quite symmetric in rounding), and a pair of two triggers once, from the first of them.
    m_current.clear();
    const auto pairsOf = [this](const BoxCollider& t) {
        ForEachNear(t.m_bounds, [this, &t](const BoxCollider& o) {
            if (&o == &t || &o.node() == &t.node()) {
                return;
            }
            const bool tFirst = Before(t, o);
            if (o.isTrigger && !tFirst) {
                return;
            }
            const BoxCollider& p = tFirst ? t : o;
            const BoxCollider& q = tFirst ? o : t;
            if (!Overlaps(p.m_box, q.m_box)) {
                return;
            }
            BoxCollider* lo = const_cast<BoxCollider*>(t.m_id < o.m_id ? &t : &o);
            BoxCollider* hi = const_cast<BoxCollider*>(t.m_id < o.m_id ? &o : &t);
            m_current.push_back(Contact{KeyOf(t.m_id, o.m_id), lo, hi, false});
        });
    };
    for (const std::vector<BoxCollider*>* list : {&m_wide, &m_axis}) {
        for (const BoxCollider* c : *list) {
            if (c->isTrigger) {
                pairsOf(*c);
            }
        }
    }
    std::sort(m_current.begin(), m_current.end(),
              [](const Contact& x, const Contact& y) { return x.key < y.key; });

    CollectEvents();
    m_contacts.swap(m_current);

    // Deliver. A handler may disable or destroy colliders: their pairs then leave m_contacts with an
    // exit at once, and their pending enters and stays here find no pair and are dropped.
    for (std::size_t i = 0; i < m_events.size(); ++i) {
        const Event ev = m_events[i];
        if (ev.kind == EventKind::Exit) {
            Deliver(EventKind::Exit, *ev.a, *ev.b, ev.key);
            continue;
        }
        Contact* contact = FindContact(ev.key);
        if (contact == nullptr) {
            continue;
        }
        if (ev.kind == EventKind::Enter) {
            contact->entered = true;
        } else if (!contact->entered) {
            continue;
        }
        Deliver(ev.kind, *ev.a, *ev.b, ev.key);
    }
    m_events.clear();
    m_stepping = false;
}

void PhysicsWorld::CollectEvents() {
    // m_contacts holds the last step's pairs, m_current this step's, both sorted by key.
    m_events.clear();
    // Exits: last step's pairs that are gone.
    {
        std::size_t j = 0;
        for (const Contact& old : m_contacts) {
            while (j < m_current.size() && m_current[j].key < old.key) {
                ++j;
            }
            if ((j == m_current.size() || m_current[j].key != old.key) && old.entered) {
                m_events.push_back(Event{EventKind::Exit, old.key, old.a, old.b});
            }
        }
    }
    // Enters, then stays; the pairs that go on keep their entered flag.
    for (const EventKind kind : {EventKind::Enter, EventKind::Stay}) {
        std::size_t j = 0;
        for (Contact& now : m_current) {
            while (j < m_contacts.size() && m_contacts[j].key < now.key) {
                ++j;
            }
            const bool wasThere =
                j < m_contacts.size() && m_contacts[j].key == now.key && m_contacts[j].entered;
            if (kind == EventKind::Stay) {
                now.entered = wasThere;
            }
            if ((kind == EventKind::Enter) != wasThere) {
                m_events.push_back(Event{kind, now.key, now.a, now.b});
            }
        }
    }
}

void PhysicsWorld::Deliver(EventKind kind, BoxCollider& a, BoxCollider& b, std::uint64_t key) {
    Node& na = a.node();
    Node& nb = b.node();
    if (Send(kind, na, nb, key)) {
        Send(kind, nb, na, key);
    }
}

bool PhysicsWorld::Send(EventKind kind, Node& to, Node& other, std::uint64_t key) {
    for (std::size_t i = 0; i < to.componentCount(); ++i) {
        Component* c = to.GetComponentAt(i);
        if (!c->isActiveAndEnabled()) {
            continue;
        }
        switch (kind) {
            case EventKind::Enter:
                c->OnTriggerEnter(other);
                break;
            case EventKind::Stay:
                c->OnTriggerStay(other);
                break;
            case EventKind::Exit:
                c->OnTriggerExit(other);
                break;
        }
        // A handler that ended the pair (disabling or destroying a side) has sent its exit: the
        // rest of this enter or stay would come after that exit, so it is dropped.
        if (kind != EventKind::Exit && FindContact(key) == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace engine
