#pragma once

// A pool of copies of one template object. Everything that comes and goes in numbers (packages,
// workers, thieves, guards, trucks, effects) is handed out by a pool and given back to it instead
// of being created and destroyed during play.
//
// Pooled objects learn what happens to them through two engine messages, sent to every active
// component of the copy and of the objects below it:
//   "OnPoolCreate"   the copy has just been handed out (also once during the pool's initial fill);
//   "OnPoolRelease"  the copy is being taken back; it is still active when it hears this.
// While either message is being delivered, GameObjectPool::NotifyingPool() is the pool sending it.
// Pools are known by name within their world: two worlds may each have a "Package" pool.
//
// Scene fields: "_poolName" (the name the pool is registered under), "_prefab" (the template: a
// prefab file such as "prefabs/worker.json"), "_initialCount" (copies made at creation, 10 by
// default) and "_parentInstances" (handed-out copies are parented under the pool object; true).
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace game {

class GameObjectPool : public engine::Component {
  public:
    static constexpr std::string_view kCreateMessage = "OnPoolCreate";
    static constexpr std::string_view kReleaseMessage = "OnPoolRelease";

    std::string _poolName;
    std::string _prefab;
    int _initialCount = 10;
    bool _parentInstances = true;

    // The pool of this thread's world registered under `name`, or null (logged) when no pool has
    // that name.
    static GameObjectPool* GetPool(const std::string& name);
    // The pool whose "OnPoolCreate" or "OnPoolRelease" is being delivered right now, else null.
    static GameObjectPool* NotifyingPool();

    // A copy, active, at `position` (world space). The most recently released copy comes first;
    // with none free a new copy is made and a warning logged. Null only when the template cannot
    // be made at all (logged).
    engine::Node* GetInstance(const engine::Vec3& position);
    // Takes a copy back: "OnPoolRelease", then the copy is deactivated and freed. A copy must be
    // released at most once per hand-out, and only to the pool it came from.
    void ReleaseInstance(engine::Node* instance);
    // Takes back every copy that is out.
    void ReleaseAllInstances();
    // Makes free copies until the pool holds `count` in all, the way the initial fill does (no
    // warning): for an owner that knows ahead how many it will need out at once.
    void Reserve(std::size_t count);
    // The hand-out step shared by the initial fill and GetInstance: parent under the pool (if
    // asked), activate, "OnPoolCreate".
    void InitializeInstance(engine::Node* instance);

    // Copies made so far (never shrinks) and copies free now.
    std::size_t totalCount() const { return _allInstances.size(); }
    std::size_t freeCount() const { return _instances.size(); }

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    engine::Node* MakeCopy();
    void Notify(engine::Node* instance, std::string_view message);

    // The pools of one world by name, and the one delivering a message.
    struct Registry {
        std::unordered_map<std::string, GameObjectPool*> poolsByName;
        GameObjectPool* notifying = nullptr;
    };
    Registry& registry() const;

    // Free copies (inactive), used as a stack; and every copy the pool has made.
    std::vector<engine::Node*> _instances;
    std::vector<engine::Node*> _allInstances;
};

}  // namespace game
