#pragma once

// A worker of a factory's loading bay. One trip: walk to a stop position beside a conveyor the
// factory chooses, wait there until packages have come to rest, pick up as many as the worker
// capacity allows (stacked in its hands), walk to the bay's route point and then to the drop
// point, store the load, and start again. Each arrival at a route's target holds the worker there
// for (that route's number of points - 1) fixed steps. Movement and pick-ups run in the fixed
// step. The player can tap a walking worker to send it along at the tap speed for the rest of its
// leg.
//
// Scene fields: "isSuperWorker" (the super-worker model; it then belongs to the super-worker
// pool), "packagePos" (where carried packages are stacked; this object by default).
#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace game {

class ConveyorStopPos;
class FactoryBase;
class FactoryConveyor;
class GameObjectPool;
class LoadingArea;
class Package;

enum class WorkerState : int {
    ToConveyor = 0,
    ToLoadingArea = 1,
    ToFinalPos = 2,
};

class LoadingWorker : public engine::Component {
  public:
    // Height between two carried packages.
    static constexpr float kStackStep = 0.55f;
    // Arrival distance: speed x kArriveSpeedFactor + kArriveMargin.
    static constexpr float kArriveSpeedFactor = 0.02f;
    static constexpr float kArriveMargin = 0.17f;
    // Seconds after a delivery at which the tutorial stops a worker until it is tapped.
    static constexpr float kTutorialStopDelay = 2.f;

    bool isActive = false;
    bool isSuperWorker = false;
    WorkerState thisState = WorkerState::ToConveyor;
    bool isMoving = false;
    engine::Node* packagePos = nullptr;
    // Arrivals counted on the current route.
    int routeIndex = 0;
    float workerSpeed = 0.f;
    float minCloseDist = kArriveMargin;
    engine::Node* thisTrans = nullptr;
    // The current route: the conveyor's worker route or the bay's loading route.
    const std::vector<engine::Node*>* moveRoute = nullptr;
    FactoryConveyor* targetConveyor = nullptr;
    FactoryBase* thisBase = nullptr;
    ConveyorStopPos* thisConvPos = nullptr;
    std::vector<Package*> thisPackageList;
    engine::Vec3 targetMovePos{0.f};

    // Joins the factory's bay and starts the first trip.
    void Initialise(FactoryBase* _thisBase);
    // Back to the pool it came from: a claimed stop position is freed and carried packages are
    // lost to the package pool.
    void Release();
    // Stops the worker where it stands until it is tapped (the tutorial's lesson on taps).
    void OnStopWorkerTutorial();
    // The lesson on taps is over: a worker it stopped walks on at the bay's speed.
    void ResumeAfterTutorial();
    // Sets the speed and the arrival distance that goes with it.
    void SetSpeed(float currSpeedLevel);

    // Waiting for the factory to have a conveyor in use, at the spot where it stands.
    bool isWaitingForConveyor() const { return m_waitingForConveyor; }

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnMessage(std::string_view message) override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    // Starts a trip: to a stop position of the conveyor the factory chooses.
    void OnReset();
    void Walk();
    void Arrive();
    void WaitAtConveyor();
    void StoreLoad();
    // The tap speed-up (every frame and before every walking step).
    void CheckForTap();
    void FaceTarget();
    LoadingArea* Bay() const;
    void SpeedFromBay();
    int RouteLength() const;

    GameObjectPool* m_pool = nullptr;
    bool m_waitingForConveyor = false;
    // Children of the stacking point that are not carried packages.
    std::size_t m_handsChildren = 0;
};

}  // namespace game
