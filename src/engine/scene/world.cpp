/*
 * Keeps a tree of nodes with their components and carries it through frames. Parents own their
 * child nodes and nodes own their components, while the update, start and destroy lists hold plain
 * pointers to them. Step drives a frame in a fixed order and calls only components that are live
 * and started. Destroying has two halves: Destroy marks an object and queues it, and
 * FlushDestroyed later drops the listed pointers and frees the memory, so a loop over a list can
 * still read a component destroyed under it until the next flush. A scene change asked for through
 * LoadScene waits for the end of Step.
 */
#include "engine/scene/world.h"

#include <algorithm>

#include "engine/core/frame_probe.h"
#include "engine/core/log.h"
#include "engine/scene/scene_loader.h"

namespace engine {

World::World(std::uint64_t seed) : m_random(seed), m_root(new Node(*this, "")) {
    MakeCurrent();
    m_delayed.reserve(kDelayedCallRoom);
    m_delayedIncoming.reserve(kDelayedCallRoom);
    // The queues swap with the flush's lists (FlushDestroyed): each pair gets the same room.
    m_destroyQueue.reserve(kDestroyRoom);
    m_flushNodes.reserve(kDestroyRoom);
    m_destroyComponentQueue.reserve(kDestroyRoom);
    m_flushComponents.reserve(kDestroyRoom);
}

World::~World() {
    // The scene's objects reach this world's shared state while they go, whichever world the
    // thread was running: this one is bound until its state is gone.
    World* const before = s_current == this ? nullptr : s_current;
    MakeCurrent();
    // Everything gets OnDisable and OnDestroy, routines end, then memory goes.
    m_root->MarkDestroyed();
    for (RoutineState* s : m_routines) {
        if (s != nullptr) {
            if (s->root) {
                s->root.destroy();
            }
            delete s;
        }
    }
    for (RoutineState* s : m_freeStates) {
        delete s;
    }
    // Routines, delayed calls and their captured objects go while the nodes still exist; the tree
    // goes next, and m_state last, because objects being freed can still reach it.
    m_routines.clear();
    m_delayed.clear();
    m_delayedIncoming.clear();
    m_root.reset();
    m_state.Clear();
    if (before != nullptr) {
        before->MakeCurrent();
    } else {
        s_current = nullptr;
        StateTable::Bind(nullptr);
    }
}

// A null parent means the scene root. The parent's child list owns the node, so the returned
// pointer is only borrowed. Under an inactive or destroyed parent the node starts out inactive in
// the hierarchy.
Node* World::CreateNode(std::string name, Node* parent) {
    Node* target = parent != nullptr ? parent : m_root.get();
    auto node = std::unique_ptr<Node>(new Node(*this, std::move(name)));
    Node* raw = node.get();
    raw->m_parent = target;
    raw->m_activeInHierarchy = target->m_activeInHierarchy && !target->m_destroyed;
    target->m_children.push_back(std::move(node));
    return raw;
}

// Null, the root and an already destroyed node are ignored. The node stays in its parent's child
// list until FlushDestroyed, so callers may destroy while walking that list.
void World::Destroy(Node* node) {
    if (node == nullptr || node->m_destroyed || node == m_root.get()) {
        return;
    }
    node->MarkDestroyed();
    m_destroyQueue.push_back(node);
}

void World::Destroy(Component* component) {
    if (component == nullptr || component->m_destroyed) {
        return;
    }
    // This has to come first: it calls OnDisable on a live component, whereas DestroyComponentNow
    // just clears m_live, and OnDisable would be lost.
    DeactivateComponent(component);
    DestroyComponentNow(component);
    m_destroyComponentQueue.push_back(component);
}

void World::DontDestroyOnLoad(Node* node) {
    if (node == nullptr) {
        return;
    }
    // LoadSceneNow checks the flag on direct children of the root only, so it is set on the
    // topmost ancestor. For A/B/C, a call on C keeps the whole of A.
    while (node->m_parent != nullptr && node->m_parent != m_root.get()) {
        node = node->m_parent;
    }
    node->m_dontDestroyOnLoad = true;
}

// "/A/B" and "A/B" search alike from the root; "" and "/" give null rather than the root.
Node* World::Find(std::string_view path) const {
    if (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    if (path.empty()) {
        return nullptr;
    }
    return m_root->Find(path);
}

void World::RemoveSystem(WorldSystem* system) {
    m_systems.erase(std::remove(m_systems.begin(), m_systems.end(), system), m_systems.end());
}

// ---- components ----

void World::RegisterComponent(Component* c) {
    if (c->m_callbacks & kCallsUpdate) {
        m_updateList.push_back(c);
    }
    if (c->m_callbacks & kCallsFixedUpdate) {
        m_fixedList.push_back(c);
    }
    if (c->m_callbacks & kCallsLateUpdate) {
        m_lateList.push_back(c);
    }
    // While a batch is open, components only queue up and AfterAwakeBatch wakes them. Outside a
    // batch, one on an inactive node is listed but sleeps until it is activated.
    if (m_batchDepth > 0) {
        m_awakeBatch.push_back(c);
    } else if (c->m_node->m_activeInHierarchy) {
        ActivateComponent(c);
    }
}

void World::ActivateComponent(Component* c) {
    if (c->m_destroyed || !c->m_node->m_activeInHierarchy) {
        return;
    }
    if (m_batchDepth > 0 && !c->m_awake) {
        return;  // the batch awakens it once the whole tree exists
    }
    if (!c->m_awake) {
        // Set before the call, so that an Awake which leads back here cannot run a second time.
        c->m_awake = true;
        c->Awake();
        // Awake may have destroyed the component or switched its node off; OnEnable must not
        // follow then.
        if (c->m_destroyed || !c->m_node->m_activeInHierarchy) {
            return;
        }
    }
    if (c->m_enabled && !c->m_live) {
        c->m_live = true;
        c->OnEnable();
        // m_pendingStart keeps a component that is switched off and on again before its Start from
        // being queued twice.
        if (!c->m_started && !c->m_pendingStart && !c->m_destroyed) {
            c->m_pendingStart = true;
            m_pendingStart.push_back(c);
        }
    }
}

void World::DeactivateComponent(Component* c) {
    if (c->m_live) {
        c->m_live = false;
        c->OnDisable();
    }
    // A component that is merely disabled on an active node keeps its routines; they stop when the
    // node goes inactive or the component is destroyed.
    if (!c->m_node->m_activeInHierarchy || c->m_destroyed) {
        StopRoutinesOf(c);
    }
}

void World::DestroyComponentNow(Component* c) {
    if (c->m_destroyed) {
        return;
    }
    c->m_destroyed = true;
    c->m_live = false;
    StopRoutinesOf(c);
    // Calls are only marked here, not erased, because RunDelayedCalls may be stepping through
    // m_delayed by index at this moment.
    for (auto* list : {&m_delayed, &m_delayedIncoming}) {
        for (auto& dc : *list) {
            if (dc.owner == c) {
                dc.cancelled = true;
            }
        }
    }
    // A component that never had Awake gets no OnDestroy either.
    if (c->m_awake) {
        c->OnDestroy();
    }
    m_listsDirty = true;
}

void World::AfterAwakeBatch() {
    std::vector<Component*> batch;
    // Working on a local copy lets Awake open a batch of its own without disturbing this loop.
    // m_batchDepth must be back at 0 by now, or ActivateComponent would turn away everything not
    // yet awake.
    batch.swap(m_awakeBatch);
    for (Component* c : batch) {
        ActivateComponent(c);
    }
}

void World::RunPendingStarts() {
    // Start can create components that need a Start too, so this repeats until none are queued.
    while (!m_pendingStart.empty()) {
        m_pendingStartSwap.swap(m_pendingStart);
        for (Component* c : m_pendingStartSwap) {
            // Cleared even when Start is skipped: a component disabled in the meantime can then
            // queue again when it is next enabled.
            c->m_pendingStart = false;
            if (c->m_live && !c->m_started) {
                c->m_started = true;
                c->Start();
            }
        }
        m_pendingStartSwap.clear();
    }
}

// ---- the frame ----

void World::Step(double realDeltaSeconds) {
    MakeCurrent();
    if (realDeltaSeconds < 0.0) {
        realDeltaSeconds = 0.0;
    }
    Time& t = m_time;
    ++t.m_frameCount;
    t.m_unscaledDeltaTime = realDeltaSeconds;
    t.m_unscaledTime += realDeltaSeconds;
    // Scaled time is capped per frame, so a long stall cannot demand an unbounded run of fixed
    // steps; unscaled time keeps the full length.
    t.m_deltaTime = std::min(realDeltaSeconds * t.m_timeScale, Time::kMaximumDeltaTime);
    t.m_time += t.m_deltaTime;

    // 1. results of other threads
    m_phase = FramePhase::kThreadResults;
    m_mainQueue.Drain();

    // 2. input
    m_phase = FramePhase::kInput;
    m_input.BeginFrame();

    // 3. fixed steps, catching fixed time up with game time
    m_phase = FramePhase::kFixedSteps;
    constexpr double kEpsilon = 1e-9;
    // With a step of 0.02, fixed time 1.00 and game time 1.05, this runs steps at 1.02 and 1.04
    // and leaves 0.01 in m_accumulator. The epsilon keeps rounding from delaying a step that is
    // just due.
    while (t.m_fixedTime + t.m_fixedDeltaTime <= t.m_time + kEpsilon) {
        t.m_fixedTime += t.m_fixedDeltaTime;
        t.m_accumulator = t.m_time - t.m_fixedTime;
        RunFixedStep();
    }
    t.m_accumulator = t.m_time - t.m_fixedTime;

    // 4. per-frame updates
    m_phase = FramePhase::kUpdates;
    RunPendingStarts();
    // The count is taken beforehand, so components added during an Update wait for the next frame.
    // Indexing stays valid when the vector reallocates.
    for (std::size_t i = 0, n = m_updateList.size(); i < n; ++i) {
        Component* c = m_updateList[i];
        if (c->m_live && c->m_started) {
            c->Update();
        }
    }

    // 5. routines, then delayed calls
    m_phase = FramePhase::kRoutines;
    ResumeRoutines(false);
    RunDelayedCalls();

    // 6. late updates
    m_phase = FramePhase::kLateUpdates;
    // Components created by updates, routines or delayed calls get their Start here, and so can
    // have a LateUpdate in this same frame, before their first Update.
    RunPendingStarts();
    for (std::size_t i = 0, n = m_lateList.size(); i < n; ++i) {
        Component* c = m_lateList[i];
        if (c->m_live && c->m_started) {
            c->LateUpdate();
        }
    }
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        m_systems[i]->AfterLateUpdate(*this);
    }

    // 7. render
    m_phase = FramePhase::kRender;
    if (m_render) {
        m_render(*this);
    }

    // 8. end of frame
    m_phase = FramePhase::kEndOfFrame;
    ResumeRoutines(true);
    FlushDestroyed();
    if (m_pendingScene >= 0) {
        const int index = m_pendingScene;
        // Reset before loading, so that a LoadScene call made during the load survives until the
        // end of the next frame.
        m_pendingScene = -1;
        LoadSceneNow(index);
    }
    m_phase = FramePhase::kIdle;
    ReportFrameEnd(t.m_time);
}

void World::RunFixedStep() {
    Time& t = m_time;
    t.m_inFixedStep = true;
    RunPendingStarts();
    for (std::size_t i = 0, n = m_fixedList.size(); i < n; ++i) {
        Component* c = m_fixedList[i];
        if (c->m_live && c->m_started) {
            c->FixedUpdate();
        }
    }
    for (std::size_t i = 0; i < m_systems.size(); ++i) {
        m_systems[i]->AfterFixedStep(*this);
    }
    ++t.m_fixedStepCount;
    t.m_inFixedStep = false;
}

void World::RunDelayedCalls() {
    if (m_delayed.empty() && m_delayedIncoming.empty()) {
        return;
    }
    const double now = m_time.time();
    m_runningDelayed = true;
    for (std::size_t i = 0; i < m_delayed.size(); ++i) {
        DelayedCall& dc = m_delayed[i];
        if (!dc.cancelled && dc.due <= now + kTimeTolerance) {
            // Marking the call first makes it run once and lets the erase below remove it. Moving
            // the callback out keeps it alive while it runs, whatever happens to the list. Due
            // calls run in list order, not by due time.
            dc.cancelled = true;
            DelayedCallback call = std::move(dc.call);
            if (call) {
                call();
            }
        }
    }
    m_runningDelayed = false;
    std::erase_if(m_delayed, [](const DelayedCall& dc) { return dc.cancelled; });
    // Joined only after the loop, so these run next frame at the earliest, even if already due.
    for (auto& dc : m_delayedIncoming) {
        m_delayed.push_back(std::move(dc));
    }
    m_delayedIncoming.clear();
}

void World::Compact(std::vector<Component*>& list) {
    std::erase_if(list, [](Component* c) { return c->m_destroyed; });
}

void World::FlushDestroyed() {
    if (!m_listsDirty && m_destroyQueue.empty() && m_destroyComponentQueue.empty()) {
        return;
    }
    // Drop every pointer to what is about to be freed.
    Compact(m_updateList);
    Compact(m_fixedList);
    Compact(m_lateList);
    Compact(m_pendingStart);
    std::erase_if(m_delayed, [](const DelayedCall& dc) { return dc.cancelled; });
    m_listsDirty = false;

    // The batches are worked through in lists kept from one flush to the next, so that a frame
    // that destroys something allocates nothing for it. A nested flush (a scene loaded while
    // objects are being freed) takes lists of its own.
    std::vector<Component*> ownComps;
    std::vector<Node*> ownNodes;
    const bool nested = m_flushing;
    std::vector<Component*>& comps = nested ? ownComps : m_flushComponents;
    std::vector<Node*>& nodes = nested ? ownNodes : m_flushNodes;
    m_flushing = true;
    // Components go before nodes because the loop reads c->m_node, which must still exist. The
    // swap leaves the queue empty, so anything destroyed while memory is being freed waits for a
    // later flush.
    comps.swap(m_destroyComponentQueue);
    for (Component* c : comps) {
        Node* n = c->m_node;
        if (n->m_destroyed) {
            continue;  // goes with its node
        }
        std::erase_if(n->m_components, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    nodes.swap(m_destroyQueue);
    for (Node* n : nodes) {
        // A node whose ancestor is queued too goes with that ancestor; find the topmost queued one.
        bool ancestorQueued = false;
        for (Node* p = n->m_parent; p != nullptr; p = p->m_parent) {
            if (std::find(nodes.begin(), nodes.end(), p) != nodes.end()) {
                ancestorQueued = true;
                break;
            }
        }
        if (ancestorQueued || n->m_parent == nullptr) {
            continue;
        }
        auto& siblings = n->m_parent->m_children;
        std::erase_if(siblings, [n](const std::unique_ptr<Node>& p) { return p.get() == n; });
    }
    comps.clear();
    nodes.clear();
    // A nested flush leaves the flag set, since the outer one is still using the shared lists.
    m_flushing = nested;
}

// ---- scenes ----

void World::LoadScene(int index) {
    m_pendingScene = index;
}

bool World::LoadSceneNow(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_sceneList.size() || m_assets == nullptr ||
        m_registry == nullptr) {
        log::Error("cannot load scene {}: no such scene in the scene list", index);
        if (m_sceneLoaded) {
            m_sceneLoaded(index, false);
        }
        return false;
    }
    MakeCurrent();
    for (std::size_t i = 0; i < m_root->m_children.size(); ++i) {
        Node* top = m_root->m_children[i].get();
        if (!top->m_dontDestroyOnLoad) {
            Destroy(top);
        }
    }
    // The old scene is freed before the new file is read, so a failed load does not bring it back;
    // m_activeScene then keeps its former index.
    FlushDestroyed();
    const bool ok = SceneLoader(*this).LoadScene(m_sceneList[static_cast<std::size_t>(index)]);
    if (ok) {
        m_activeScene = index;
    }
    if (m_sceneLoaded) {
        m_sceneLoaded(index, ok);
    }
    return ok;
}

// Each call gets its own loader and thus its own list of pending references, so an Instantiate
// made from within another does not mix with it.
Node* World::Instantiate(const std::string& prefabFile, Node* parent) {
    return SceneLoader(*this).InstantiatePrefab(prefabFile, parent);
}

Node* World::Instantiate(const Node& original, Node* parent) {
    return SceneLoader(*this).CloneSubtree(original, parent);
}

// Looks through m_updateList alone, so a live component without kCallsUpdate is not counted.
std::size_t World::liveComponentCount() const {
    std::size_t n = 0;
    for (Component* c : m_updateList) {
        n += c->m_live ? 1 : 0;
    }
    return n;
}

}  // namespace engine
