#pragma once

// One product made by a process line. It follows the line's path from the machine onto a conveyor,
// turning from the product's look into the common box on the way, then queues on the conveyor
// behind the packages that came before it. Workers carry it into the loading bay, trucks and
// thieves take it from there, and it goes back to the package pool at the end.
//
// The look is the first MeshRenderer on the package object or below it.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class FactoryBase;
class FactoryConveyor;
class GameObjectPool;

class Package : public engine::Component {
  public:
    // Closer than this to its target, a package has arrived.
    static constexpr float kArriveDistance = 0.5f;
    // A new queue slot moves a package only when it is this much further along z than its target.
    static constexpr float kSlotTolerance = 0.2f;
    // Length of TweenToPosition, seconds.
    static constexpr float kTweenDuration = 0.25f;

    bool isActive = false;
    bool isInitRoute = false;
    bool isMoving = false;
    int initRouteIndex = 0;
    // World units per second.
    float conveyorSpeed = 0.f;
    engine::Node* thisTrans = nullptr;
    // The path from the machine to the belt (the line's packageRoute).
    std::vector<engine::Node*> initRoute;
    FactoryConveyor* thisConveyor = nullptr;
    // Current target, world space.
    engine::Vec3 targetMovePos{0.f};

    // Starts a package fresh from the pool on `_initRoute` (at least two points) towards
    // `_thisConveyor`. False, with one log line, when it cannot start; the package then stays out
    // of play and the caller gives it back.
    bool InitializePackage(const std::vector<engine::Node*>& _initRoute, FactoryConveyor* _thisConveyor,
                           FactoryBase* _base);
    // A new queue slot (world space).
    void UpdateFinalPosition(const engine::Vec3& pos);
    // Moves the package to `pos` over 0.25 s with the tween facility's default easing; `isLocal`
    // reads `pos` in the parent's space. A new call replaces a running one.
    void TweenToPosition(const engine::Vec3& pos, bool isLocal);
    // Back to the pool it came from.
    void Release();
    void UpdatePackageSpeed(float speed) { conveyorSpeed = speed; }

    // The look's mesh and material names now (empty without a renderer).
    const std::string& meshName() const;
    const std::string& materialName() const;

    void Awake() override;
    void Update() override;
    void OnMessage(std::string_view message) override;

  private:
    void Arrive();
    void SetLook(const std::string& mesh, const std::string& material);

    engine::MeshRenderer* m_renderer = nullptr;
    // The pool that handed this package out.
    GameObjectPool* m_pool = nullptr;
};

}  // namespace game
