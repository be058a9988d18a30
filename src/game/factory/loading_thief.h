#pragma once

// A package thief. A visit: come into play at the start of one of the bay's thief routes, walk to
// its second point, then towards the bay until within reach of the stored packages, grab two or
// three of the most recently stored ones in one step and walk off to the route's last point, where
// the thief leaves play with its loot (the packages are lost). A tap on the walking thief, or a
// guard coming on duty, ends the visit at once with a puff. Movement runs in the fixed step.
//
// Scene fields: "packagePos" (where stolen packages are stacked; this object by default),
// "laughParticle" (the effect played when the thief steals in the factory on screen) and
// "thiefSpeed" (world units per second).
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class GameObjectPool;
class LoadingArea;
class Package;
class ThiefRoute;

enum class ThiefState : int {
    ToLoadingArea = 0,
    ToFinalLoadPos = 1,
    ToEscapePos = 2,
};

class LoadingThief : public engine::Component {
  public:
    // Height between two stolen packages in the thief's arms.
    static constexpr float kStackStep = 0.55f;
    // Arrival distance on the route, and while heading for the bay's packages.
    static constexpr float kCloseDistance = 0.5f;
    static constexpr float kBayReach = 5.f;
    // A thief means to take 2 or 3 packages.
    static constexpr int kMinLoot = 2;
    static constexpr int kMaxLoot = 3;

    bool isActive = false;
    ThiefState thisState = ThiefState::ToLoadingArea;
    // Walking; false for the one step in which the thief steals.
    bool isMoving = false;
    engine::Node* packagePos = nullptr;
    engine::ParticleSystem* laughParticle = nullptr;
    // Packages it still means to take.
    int packageCount = 0;
    // Arrivals counted on the current route.
    int routeIndex = 0;
    // Reset on every visit; nothing else uses it.
    int tapCount = 0;
    float minDistClose = kCloseDistance;
    float thiefSpeed = 4.f;
    engine::Node* thisTrans = nullptr;
    ThiefRoute* thiefRoute = nullptr;
    // The route's points in walking order (reversed for the escape), world space.
    std::vector<engine::Vec3> moveRoute;
    LoadingArea* thisLoadingArea = nullptr;
    std::vector<Package*> thisPackageList;
    engine::Vec3 targetMovePos{0.f};

    // Starts a visit of `_thisBase` along `_route`.
    void Initialise(LoadingArea* _thisBase, ThiefRoute* _route);
    // Ends the visit with a puff (a tap, or a guard coming on duty).
    void KillThief();
    // Ends the visit: the bay lets the thief go, stolen packages are lost to the package pool and
    // the thief goes back to its pool.
    void Release();

    void Awake() override;
    void FixedUpdate() override;
    void OnMessage(std::string_view message) override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    // Back to the start of the route, facing point 1.
    void ResetVisit();
    void Walk();
    void Arrive();
    void Steal();
    // Turns about the vertical axis only, towards the target.
    void FaceTarget();
    GameObjectPool* Pool() const;

    // The pool that handed this thief out.
    GameObjectPool* m_pool = nullptr;
    // Children of the stacking point that are not stolen packages.
    std::size_t m_armsChildren = 0;
};

}  // namespace game
