/*
 * Runs a world's tweens after the late updates, keeping them in reusable records addressed by
 * slot. A start takes a slot and lists it as active; each frame advances the listed records,
 * writes the eased value to the node and finishes those whose time is up. Ending a tween only
 * marks its record and parks the slot, and a later compaction drops it from the active list and
 * makes it reusable. Compaction is held back while the list is being walked, because completion
 * callbacks can start and kill tweens. Handles carry a generation that must match the record's, so
 * they go dead when their tween ends.
 */
#include "engine/tween/tweener.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

// Divides per component; where the divisor is 0 the component of `a` passes through, so no
// infinity reaches a node's scale.
Vec3 SafeDivide(const Vec3& a, const Vec3& b) {
    return {b.x != 0.f ? a.x / b.x : a.x, b.y != 0.f ? a.y / b.y : a.y, b.z != 0.f ? a.z / b.z : a.z};
}

}  // namespace

Tweener::Tweener(World& world) : m_world(world) {
    world.state().Attach(this);
    world.AddSystem(this);
}

Tweener::~Tweener() {
    m_world.RemoveSystem(this);
    m_world.state().Detach(this);
}

// Demands add up over calls. Asking for 1 each time from empty lists requests room for 2, then 4,
// then 8 records; the fourth call already fits.
void Tweener::Reserve(std::size_t tweens) {
    m_demand += tweens;
    // A tween that ends while the tweens run keeps its record until the frame's end, and its
    // completion may start the next one: twice the demand is as many records as are ever needed.
    const std::size_t room = 2 * m_demand;
    if (m_records.capacity() >= room) {
        return;
    }
    // Geometric steps, so that many objects asking one at a time do not copy the lists each time.
    const std::size_t n = std::max(room, 2 * m_records.capacity());
    m_records.reserve(n);
    m_active.reserve(n);
    m_free.reserve(n);
    m_pendingFree.reserve(n);
}

Tweener* Tweener::Of(const World& world) {
    return world.state().Attached<Tweener>();
}

Vec3 Tweener::Read(const Node& node, TweenProperty property, Space space) {
    if (property == TweenProperty::Position) {
        return space == Space::World ? node.position() : node.localPosition();
    }
    return space == Space::World ? node.lossyScale() : node.localScale();
}

void Tweener::Apply(Node& node, TweenProperty property, Space space, const Vec3& value) {
    if (property == TweenProperty::Position) {
        if (space == Space::World) {
            node.SetPosition(value);
        } else {
            node.SetLocalPosition(value);
        }
    } else if (space == Space::World) {
        // A node's own scale is local, so the parent's share is divided out: a world target of 6
        // under a parent scaled by 2 sets 3.
        const Node* parent = node.parent();
        node.SetLocalScale(parent != nullptr ? SafeDivide(value, parent->lossyScale()) : value);
    } else {
        node.SetLocalScale(value);
    }
}

TweenHandle Tweener::Start(Node& node, TweenProperty property, const Vec3& target, float duration,
                           Space space, Ease ease, TimeMode mode) {
    if (!m_running) {
        Compact();
    }
    // The same node and property: the running tween gives way.
    for (const std::uint32_t slot : m_active) {
        const Record& r = m_records[slot];
        // Space is not compared, so a local move replaces a world move. The old tween ends without
        // its callback, and the new one sets out from wherever the node stands now.
        if (r.active && r.node == &node && r.property == property) {
            Free(slot);
        }
    }
    std::uint32_t slot;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(m_records.size());
        // May move all the records, so a Record reference must not be used after anything that can
        // start a tween.
        m_records.emplace_back();
    }
    Record& r = m_records[slot];
    r.node = &node;
    r.property = property;
    r.space = space;
    r.from = Read(node, property, space);
    r.to = target;
    r.duration = duration;
    r.elapsed = 0.f;
    r.ease = ease;
    r.mode = mode;
    r.startFrame = m_world.time().frameCount();
    r.active = true;
    r.onComplete = nullptr;
    m_active.push_back(slot);
    return TweenHandle(this, slot, r.generation);
}

Tweener::Record* Tweener::Get(std::uint32_t slot, std::uint32_t generation) {
    if (slot >= m_records.size()) {
        return nullptr;
    }
    Record& r = m_records[slot];
    // A handle made at generation 5 stops matching once its tween ends and the record moves to 6,
    // even if the slot is in use again.
    return r.active && r.generation == generation ? &r : nullptr;
}

void Tweener::Free(std::uint32_t slot) {
    Record& r = m_records[slot];
    if (!r.active) {
        return;
    }
    r.active = false;
    ++r.generation;
    r.node = nullptr;
    r.onComplete = nullptr;
    // A freed slot is reused only after the next compaction, so it is never listed twice in
    // m_active, even when it is freed while the tweens run.
    m_pendingFree.push_back(slot);
}

void Tweener::Compact() {
    // The list is cleaned before the slots are released: a reused slot is active again, so its
    // stale entry would no longer be recognised and the tween would advance twice per frame.
    std::erase_if(m_active, [this](std::uint32_t slot) { return !m_records[slot].active; });
    m_free.insert(m_free.end(), m_pendingFree.begin(), m_pendingFree.end());
    m_pendingFree.clear();
}

void Tweener::Finish(std::uint32_t slot, bool callCallback) {
    Record& r = m_records[slot];
    Apply(*r.node, r.property, r.space, r.to);
    // Taken out first because Free clears it. The record is freed before the call, so inside the
    // callback the tween already counts as ended and the same node can be tweened again.
    std::function<void()> callback = std::move(r.onComplete);
    Free(slot);
    if (callCallback && callback) {
        callback();
    }
}

void Tweener::KillTweensOf(const Node& node, bool complete) {
    // Completion callbacks may start tweens: the list must not be compacted under this loop.
    const bool wasRunning = m_running;
    m_running = true;
    for (std::size_t i = 0; i < m_active.size(); ++i) {
        const std::uint32_t slot = m_active[i];
        const Record& r = m_records[slot];
        if (r.active && r.node == &node) {
            if (complete) {
                Finish(slot, true);
            } else {
                Free(slot);
            }
        }
    }
    m_running = wasRunning;
    if (!m_running) {
        Compact();
    }
}

bool Tweener::IsTweening(const Node& node) const {
    for (const std::uint32_t slot : m_active) {
        const Record& r = m_records[slot];
        if (r.active && r.node == &node) {
            return true;
        }
    }
    return false;
}

// The list can still hold ended tweens until the next compaction, so the flags are counted, not
// the entries.
std::size_t Tweener::activeCount() const {
    std::size_t n = 0;
    for (const std::uint32_t slot : m_active) {
        n += m_records[slot].active ? 1 : 0;
    }
    return n;
}

void Tweener::AfterLateUpdate(World& world) {
    const Time& time = world.time();
    const std::uint64_t frame = time.frameCount();
    const float gameDelta = time.deltaTime();
    const float realDelta = time.unscaledDeltaTime();
    // Makes Start and Kill leave the list's order alone, so the index below neither skips nor
    // repeats a tween.
    m_running = true;
    // Tweens started by completion callbacks join the list and wait for the next frame.
    for (std::size_t i = 0; i < m_active.size(); ++i) {
        const std::uint32_t slot = m_active[i];
        Record& r = m_records[slot];
        // This also holds back tweens started earlier in the same frame: the first delta they
        // count is the next frame's.
        if (!r.active || r.startFrame == frame) {
            continue;
        }
        // A deactivated node loses its tween for good: it stays where it is, gets no callback and
        // does not resume when reactivated.
        if (r.node->isDestroyed() || !r.node->activeInHierarchy()) {
            Free(slot);
            continue;
        }
        r.elapsed += r.mode == TimeMode::Real ? realDelta : gameDelta;
        // Also catches a duration of 0, so the division below always has a positive divisor.
        if (r.elapsed >= r.duration) {
            Finish(slot, true);
            continue;
        }
        const float k = EaseValue(r.ease, r.elapsed / r.duration);
        Apply(*r.node, r.property, r.space, r.from + (r.to - r.from) * k);
    }
    m_running = false;
    Compact();
}

// Does not stop at the first match, as a node can have a position and a scale tween at once. Free
// leaves m_active untouched, which keeps this loop valid.
void Tweener::OnNodeDestroyed(Node& node) {
    for (const std::uint32_t slot : m_active) {
        if (m_records[slot].active && m_records[slot].node == &node) {
            Free(slot);
        }
    }
}

// ---- handles ----

bool TweenHandle::IsActive() const {
    return m_tweener != nullptr && m_tweener->Get(m_slot, m_generation) != nullptr;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (m_tweener != nullptr) {
        if (auto* r = m_tweener->Get(m_slot, m_generation)) {
            r->onComplete = std::move(callback);
        }
    }
    return *this;
}

TweenHandle& TweenHandle::SetTimeMode(TimeMode mode) {
    if (m_tweener != nullptr) {
        if (auto* r = m_tweener->Get(m_slot, m_generation)) {
            // Elapsed time is kept; only the deltas added from now on come from the other clock.
            r->mode = mode;
        }
    }
    return *this;
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
    if (m_tweener != nullptr) {
        if (auto* r = m_tweener->Get(m_slot, m_generation)) {
            // The new curve applies to the time already elapsed, so the node can jump: halfway
            // through, Linear gives 0.5 but OutExpo about 0.97.
            r->ease = ease;
        }
    }
    return *this;
}

void TweenHandle::Kill(bool complete) {
    if (m_tweener == nullptr || m_tweener->Get(m_slot, m_generation) == nullptr) {
        return;
    }
    if (complete) {
        m_tweener->Finish(m_slot, true);
    } else {
        m_tweener->Free(m_slot);
    }
    // When called from a completion callback during the frame's walk, compaction is left to the
    // end of that walk.
    if (!m_tweener->m_running) {
        m_tweener->Compact();
    }
}

}  // namespace engine
