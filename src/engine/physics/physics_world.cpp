#include "engine/physics/physics_world.h"

#include <algorithm>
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

void PhysicsWorld::Register(BoxCollider* collider) {
    if (FindEntry(collider) != nullptr) {
        return;
    }
    m_colliders.push_back(Entry{collider, m_nextId++});
}

void PhysicsWorld::ColliderCreated() {
    ++m_existingColliders;
    // Room for every collider there is, and for the trigger pairs and events of a step, made while
    // colliders are created (scene loads, pools filling) rather than in the middle of play when a
    // new peak of enabled colliders or overlaps comes. Each collider is in few pairs at a time:
    // twice as many pairs as colliders is ample.
    if (m_colliders.capacity() < m_existingColliders) {
        const std::size_t n = std::max<std::size_t>(kMinRoom, 2 * m_existingColliders);
        m_colliders.reserve(n);
        m_proxies.reserve(n);
        m_sorted.reserve(n);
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

const PhysicsWorld::Entry* PhysicsWorld::FindEntry(const BoxCollider* collider) const {
    for (const Entry& e : m_colliders) {
        if (e.collider == collider) {
            return &e;
        }
    }
    return nullptr;
}

void PhysicsWorld::Unregister(BoxCollider* collider) {
    const auto it = std::find_if(m_colliders.begin(), m_colliders.end(),
                                 [collider](const Entry& e) { return e.collider == collider; });
    if (it == m_colliders.end()) {
        return;
    }
    m_colliders.erase(it);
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
    const Entry* ea = FindEntry(&a);
    const Entry* eb = FindEntry(&b);
    if (ea == nullptr || eb == nullptr) {
        return false;
    }
    const std::uint64_t key = KeyOf(ea->id, eb->id);
    return std::binary_search(m_contacts.begin(), m_contacts.end(), Contact{key, nullptr, nullptr, false},
                              [](const Contact& x, const Contact& y) { return x.key < y.key; });
}

// ---- casts ----

bool PhysicsWorld::Raycast(const Ray& rayIn, float maxDistance, int layerMask, RaycastHit* hit,
                           QueryTriggers triggers) const {
    const float len = glm::length(rayIn.direction);
    if (!(len > 0.f) || !(maxDistance >= 0.f)) {
        return false;
    }
    const Ray ray{rayIn.origin, rayIn.direction / len};
    const BoxCollider* best = nullptr;
    float bestDistance = maxDistance;
    Vec3 bestNormal{0.f};
    for (const Entry& e : m_colliders) {
        const BoxCollider& c = *e.collider;
        if (!InLayerMask(c.node().layer(), layerMask) || (c.isTrigger && triggers == QueryTriggers::Ignore)) {
            continue;
        }
        float distance = 0.f;
        Vec3 normal{0.f};
        // Strictly nearer wins, so of two at the same distance the one enabled first is reported.
        if (IntersectRay(c.worldBox(), ray, bestDistance, distance, normal) &&
            (best == nullptr || distance < bestDistance)) {
            best = &c;
            bestDistance = distance;
            bestNormal = normal;
        }
    }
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

    // Boxes of this step, and the pairs that overlap: sweep along x over the boxes sorted by their
    // lowest x, testing only pairs with a trigger in them.
    m_proxies.clear();
    for (const Entry& e : m_colliders) {
        BoxCollider* c = e.collider;
        const OrientedBox box = c->worldBox();
        m_proxies.push_back(Proxy{c, &c->node(), e.id, c->isTrigger, box, box.bounds()});
    }
    m_sorted.resize(m_proxies.size());
    for (std::size_t i = 0; i < m_sorted.size(); ++i) {
        m_sorted[i] = static_cast<std::uint32_t>(i);
    }
    std::sort(m_sorted.begin(), m_sorted.end(), [this](std::uint32_t x, std::uint32_t y) {
        const float ax = m_proxies[x].aabb.min.x;
        const float bx = m_proxies[y].aabb.min.x;
        return ax < bx || (ax == bx && m_proxies[x].id < m_proxies[y].id);
    });
    m_current.clear();
    for (std::size_t si = 0; si < m_sorted.size(); ++si) {
        const Proxy& p = m_proxies[m_sorted[si]];
        for (std::size_t sj = si + 1; sj < m_sorted.size(); ++sj) {
            const Proxy& q = m_proxies[m_sorted[sj]];
            if (q.aabb.min.x > p.aabb.max.x) {
                break;
            }
            if ((!p.trigger && !q.trigger) || p.node == q.node || !p.aabb.Intersects(q.aabb) ||
                !Overlaps(p.box, q.box)) {
                continue;
            }
            const bool pFirst = p.id < q.id;
            m_current.push_back(Contact{KeyOf(p.id, q.id), pFirst ? p.collider : q.collider,
                                        pFirst ? q.collider : p.collider, false});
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
