#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/main_thread_queue.h"
#include "engine/core/random.h"
#include "engine/core/state_table.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/scene/component.h"
#include "engine/scene/delayed_call_name.h"
#include "engine/scene/node.h"

namespace engine {

class ComponentRegistry;
class AssetStore;

// Something the frame loop drives besides components: physics after each fixed step's updates,
// the renderer after the late updates, and the like.
class WorldSystem {
  public:
    virtual ~WorldSystem() = default;
    virtual void AfterFixedStep(World& /*world*/) {}
    virtual void AfterLateUpdate(World& /*world*/) {}
    virtual void OnNodeDestroyed(Node& /*node*/) {}
};

// The scene and the frame loop. One frame, in order:
//   1. drain the main-thread queue
//   2. input for this frame
//   3. fixed steps (each: fixed updates, then systems' AfterFixedStep, e.g. triggers)
//   4. per-frame updates
//   5. routines whose waits are over, then delayed calls that are due
//   6. late updates, then systems' AfterLateUpdate
//   7. render (the caller's render callback)
//   8. routines waiting for the end of the frame; deferred destruction; a pending scene load
class World {
  public:
    // Room for this many delayed calls (Component::Invoke) waiting at once, from the start.
    static constexpr std::size_t kDelayedCallRoom = 64;
    // Room for this many nodes, and as many components, destroyed in one frame, from the start.
    static constexpr std::size_t kDestroyRoom = 64;

    explicit World(std::uint64_t seed = 1);
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    // The world of this thread: the one whose frame is running or that was loaded or created last
    // on it; singletons and the game's shared fields look here. Each thread has its own.
    static World* Current() { return s_current; }
    void MakeCurrent() {
        s_current = this;
        StateTable::Bind(&m_state);
    }

    // The shared state of this world (its singletons, flags, pools by name, cameras...): made on
    // first use, gone with the world.
    StateTable& state() { return m_state; }
    const StateTable& state() const { return m_state; }

    Time& time() { return m_time; }
    const Time& time() const { return m_time; }
    Random& random() { return m_random; }
    Input& input() { return m_input; }
    MainThreadQueue& mainQueue() { return m_mainQueue; }

    // Scene objects.
    Node& root() { return *m_root; }
    Node* CreateNode(std::string name, Node* parent = nullptr);
    // Destruction takes effect at the end of the current step: the object is deactivated and
    // its components get OnDisable and OnDestroy at once, the memory goes at the safe point.
    void Destroy(Node* node);
    void Destroy(Component* component);
    // Keeps a top-level object when another scene is loaded.
    void DontDestroyOnLoad(Node* node);
    // A node by its path of names from the scene root ("World/Factory1/Route"), inactive included.
    Node* Find(std::string_view path) const;
    template <typename T>
    T* FindComponent(bool includeInactive = true) const {
        return m_root->GetComponentInChildren<T>(includeInactive);
    }
    // Calls `visit(T&)` on every component FindComponents would give, without a list (see
    // Node::ForEachComponentInChildren).
    template <typename T, typename Visit>
    void ForEachComponent(Visit&& visit, bool includeInactive = true) const {
        m_root->ForEachComponentInChildren<T>(visit, includeInactive);
    }
    template <typename T>
    std::vector<T*> FindComponents(bool includeInactive = true) const {
        std::vector<T*> out;
        m_root->GetComponentsInChildren<T>(out, includeInactive);
        return out;
    }

    // Runs one frame of `realDeltaSeconds` of real time.
    void Step(double realDeltaSeconds);
    void SetRenderCallback(std::function<void(World&)> render) { m_render = std::move(render); }
    void AddSystem(WorldSystem* system) { m_systems.push_back(system); }
    void RemoveSystem(WorldSystem* system);

    // Scenes by index, from the scene list the assets give; the load happens at the end of the
    // frame (or at once with LoadSceneNow, used at start-up and in tests).
    void SetSceneList(std::vector<std::string> sceneFiles) { m_sceneList = std::move(sceneFiles); }
    void SetAssets(AssetStore* assets) { m_assets = assets; }
    AssetStore* assets() const { return m_assets; }
    void SetRegistry(const ComponentRegistry* registry) { m_registry = registry; }
    const ComponentRegistry* registry() const { return m_registry; }
    void LoadScene(int index);
    bool LoadSceneNow(int index);
    int activeSceneIndex() const { return m_activeScene; }
    // Called after a scene load with its index (true when it loaded).
    void SetSceneLoadedCallback(std::function<void(int, bool)> cb) { m_sceneLoaded = std::move(cb); }

    // Instantiates a prefab file under `parent`; null on failure (logged).
    Node* Instantiate(const std::string& prefabFile, Node* parent = nullptr);
    // Deep copy of a live subtree (components and their fields) under `parent`.
    Node* Instantiate(const Node& original, Node* parent = nullptr);

    // Ends every routine of every component.
    void StopAllRoutines();
    // Makes room for `count` routines running at once, all components together: their scheduler
    // records are made now, so starting that many later does not allocate. Never shrinks.
    void ReserveRoutines(std::size_t count);
    // Routines that can run at once before the scheduler must allocate another record.
    std::size_t routineCapacity() const { return m_routineStateCount; }

    // Counters for reports and benchmarks.
    std::size_t liveComponentCount() const;
    std::size_t runningRoutineCount() const;

  private:
    friend class Node;
    friend class Component;
    friend class SceneLoader;
    friend void detail::RecordWait(RoutineState&, std::coroutine_handle<>, WaitKind, double);

    struct DelayedCall {
        Component* owner;
        DelayedCallName name;
        double due;
        DelayedCallback call;
        bool cancelled;
    };

    void RegisterComponent(Component* c);
    void ActivateComponent(Component* c);    // Awake (once) and OnEnable
    void DeactivateComponent(Component* c);  // OnDisable, routines end
    void DestroyComponentNow(Component* c);
    void RunPendingStarts();
    void RunFixedStep();
    void ResumeRoutines(bool endOfFrame);
    void RunDelayedCalls();
    void FlushDestroyed();
    void Compact(std::vector<Component*>& list);
    void AfterAwakeBatch();

    RoutineHandle StartRoutine(Component* owner, Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopRoutinesOf(Component* owner);
    void FinishRoutine(RoutineState* state);
    void Resume(RoutineState* state);

    static inline thread_local World* s_current = nullptr;

    // First member: it outlives the scene, whose objects reach it while they are destroyed.
    StateTable m_state;
    Time m_time;
    Random m_random;
    Input m_input;
    MainThreadQueue m_mainQueue;
    std::unique_ptr<Node> m_root;

    std::vector<Component*> m_updateList;
    std::vector<Component*> m_fixedList;
    std::vector<Component*> m_lateList;
    std::vector<Component*> m_pendingStart;
    std::vector<Component*> m_pendingStartSwap;
    bool m_listsDirty = false;

    std::vector<RoutineState*> m_routines;
    std::vector<RoutineState*> m_freeStates;
    std::size_t m_routineStateCount = 0;  // records made, running or free
    std::uint32_t m_nextRoutineId = 1;
    // The steps of a frame, in the order Step runs them; kIdle between frames.
    enum class FramePhase {
        kIdle,
        kThreadResults,
        kInput,
        kFixedSteps,
        kUpdates,
        kRoutines,
        kLateUpdates,
        kRender,
        kEndOfFrame,
    };
    FramePhase m_phase = FramePhase::kIdle;

    std::vector<DelayedCall> m_delayed;
    std::vector<DelayedCall> m_delayedIncoming;
    bool m_runningDelayed = false;

    std::vector<Node*> m_destroyQueue;
    std::vector<Component*> m_destroyComponentQueue;
    // The queues as they are worked through; swapped with them so that both keep their room.
    std::vector<Node*> m_flushNodes;
    std::vector<Component*> m_flushComponents;
    bool m_flushing = false;
    std::vector<WorldSystem*> m_systems;
    std::function<void(World&)> m_render;

    std::vector<std::string> m_sceneList;
    AssetStore* m_assets = nullptr;
    const ComponentRegistry* m_registry = nullptr;
    int m_activeScene = -1;
    int m_pendingScene = -1;
    std::function<void(int, bool)> m_sceneLoaded;
    int m_batchDepth = 0;  // > 0 while a scene or prefab is being built: Awake waits
    std::vector<Component*> m_awakeBatch;
};

// Scene singletons: `instance()` returns the object registered in the world of this thread, else
// finds one in that world's scene. Each world keeps its own.
template <typename T>
class Singleton {
  public:
    static T* instance() {
        World* world = World::Current();
        if (world == nullptr) {
            return nullptr;
        }
        T*& registered = world->state().template Get<Slot>().instance;
        if (registered == nullptr) {
            registered = world->FindComponent<T>(true);
        }
        return registered;
    }
    // Forgets the registered object of this thread's world (it is found again on the next call).
    static void ClearInstance() {
        if (World* world = World::Current()) {
            world->state().template Get<Slot>().instance = nullptr;
        }
    }

  protected:
    void RegisterInstance(T* self) { self->world().state().template Get<Slot>().instance = self; }
    void UnregisterInstance(T* self) {
        if (Slot* slot = self->world().state().template Find<Slot>();
            slot != nullptr && slot->instance == self) {
            slot->instance = nullptr;
        }
    }

  private:
    struct Slot {
        T* instance = nullptr;
    };
};

}  // namespace engine
