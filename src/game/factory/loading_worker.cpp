/*
 * Runs a worker's trips as a small state machine stepped in FixedUpdate. OnReset claims a stop
 * position and sets the first target, Walk moves the worker and hands over to Arrive, Arrive
 * changes the state, and WaitAtConveyor fills the hands and swaps the conveyor's route for the
 * bay's. StoreLoad empties the hands before OnReset starts the next trip. The state alone does not
 * tell what the worker is doing: ToLoadingArea with isMoving false means waiting for packages,
 * with isMoving true it means carrying them to the bay.
 */
#include "game/factory/loading_worker.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/conveyor_stop_pos.h"
#include "game/factory/factory_base.h"
#include "game/factory/factory_conveyor.h"
#include "game/factory/loading_area.h"
#include "game/factory/package.h"
#include "game/world/analytic_manager.h"
#include "game/world/game_object_pool.h"
#include "game/world/global_class.h"
#include "game/world/ground_walk.h"
#include "game/world/touch_script.h"
#include "game/world/tutorial_events.h"

namespace game {

namespace {

// Room for the carried packages of the usual capacity levels; a larger capacity grows it once.
constexpr std::size_t kCarryReserve = 16;

// The lesson on taps is running: workers stop a while after each delivery.
bool IsTapLessonRunning() {
    return !GlobalClass::isAngryCustTutShown && GlobalClass::tutorialStep >= tutorial_step::kAngryStart;
}

}  // namespace

void LoadingWorker::Reflect(engine::FieldVisitor& v) {
    v.Field("isSuperWorker", isSuperWorker);
    v.Ref("packagePos", packagePos);
}

void LoadingWorker::Awake() {
    thisTrans = &node();
    if (packagePos == nullptr) {
        packagePos = &node();
    }
    thisPackageList.reserve(kCarryReserve);
    // Carried packages become children of the stacking point: room for a full load.
    m_handsChildren = packagePos->childCount();
    packagePos->ReserveChildren(m_handsChildren + kCarryReserve);
}

void LoadingWorker::OnMessage(std::string_view message) {
    // Remembered so that Release can give the worker back; a worker without a pool is only
    // switched off there.
    if (message == GameObjectPool::kCreateMessage) {
        m_pool = GameObjectPool::NotifyingPool();
    }
}

LoadingArea* LoadingWorker::Bay() const {
    return thisBase != nullptr ? thisBase->GetLoadingArea() : nullptr;
}

void LoadingWorker::SetSpeed(float currSpeedLevel) {
    workerSpeed = currSpeedLevel;
    minCloseDist = workerSpeed * kArriveSpeedFactor + kArriveMargin;
}

// Without a bay the speed and the arrival distance stay as they are.
void LoadingWorker::SpeedFromBay() {
    if (const LoadingArea* bay = Bay()) {
        SetSpeed(bay->workerSpeed);
    }
}

int LoadingWorker::RouteLength() const {
    return moveRoute != nullptr ? static_cast<int>(moveRoute->size()) : 0;
}

void LoadingWorker::Initialise(FactoryBase* _thisBase) {
    isActive = true;
    thisBase = _thisBase;
    SpeedFromBay();
    OnReset();
}

void LoadingWorker::OnReset() {
    thisState = WorkerState::ToConveyor;
    SpeedFromBay();
    // Only forgets the pointers, so a load must have been stored or released before this point.
    thisPackageList.clear();
    routeIndex = 0;
    // A factory without a conveyor in use has nothing to offer yet: the worker waits where it
    // stands and asks again at every fixed step.
    FactoryConveyor* conveyor = nullptr;
    if (thisBase != nullptr && !thisBase->activeConveyorList.empty()) {
        conveyor = thisBase->GetActiveConveyorBelt();
    }
    ConveyorStopPos* stop = conveyor != nullptr ? conveyor->nextStopPos : nullptr;
    if (stop == nullptr) {
        // The flag is still false on the first failed try, so a wait that repeats at every fixed
        // step does not repeat the warning.
        if (conveyor != nullptr && !m_waitingForConveyor) {
            engine::log::Warn("worker {}: conveyor {} has no stop position; it waits", node().name(),
                              conveyor->node().PathName());
        }
        m_waitingForConveyor = true;
        targetConveyor = nullptr;
        thisConvPos = nullptr;
        moveRoute = nullptr;
        isMoving = false;
        return;
    }
    m_waitingForConveyor = false;
    targetConveyor = conveyor;
    isMoving = true;
    moveRoute = &conveyor->workerRoute;
    thisConvPos = stop;
    // The claim lasts until WaitAtConveyor sends the worker off with a load or Release gives it
    // up.
    thisConvPos->isOccupied = true;
    targetMovePos = thisConvPos->StandPosition();
    FaceTarget();
}

void LoadingWorker::Update() {
    CheckForTap();
}

void LoadingWorker::FixedUpdate() {
    if (!isActive || thisBase == nullptr) {
        return;
    }
    if (m_waitingForConveyor) {
        OnReset();
        return;
    }
    if (isMoving) {
        CheckForTap();
        Walk();
    } else if (thisState == WorkerState::ToLoadingArea) {
        WaitAtConveyor();
    }
}

void LoadingWorker::Walk() {
    if (WalkTowards(*thisTrans, targetMovePos, time().fixedDeltaTime(), workerSpeed) < minCloseDist) {
        Arrive();
    }
}

void LoadingWorker::Arrive() {
    thisTrans->SetPosition(targetMovePos);
    // Counts arrivals, not points reached: the target stays the same while the count is short. On
    // a route of 3 points, arrivals 1 and 2 return below and the third goes on, which makes two
    // held steps. The count is not reset between the bay's route point and the drop point, so
    // there it is already past the length and the first arrival is enough.
    ++routeIndex;
    if (routeIndex < RouteLength()) {
        return;  // held on the target for this fixed step
    }
    SpeedFromBay();  // a tap speed-up ends with the leg
    switch (thisState) {
        case WorkerState::ToConveyor:
            thisState = WorkerState::ToLoadingArea;
            thisTrans->SetLocalRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
            isMoving = false;
            break;
        case WorkerState::ToLoadingArea:
            thisState = WorkerState::ToFinalPos;
            // Without a bay the old target stays, so the worker has already arrived and soon
            // reaches StoreLoad, which then releases the load.
            if (const LoadingArea* bay = Bay()) {
                targetMovePos = bay->GetFinalPos();
            }
            FaceTarget();
            break;
        case WorkerState::ToFinalPos:
            // Must come before OnReset, which clears the list: the other way round the packages
            // would be neither stored nor released.
            StoreLoad();
            OnReset();
            // The angry-customer lesson: workers stand still after a delivery until tapped.
            if (IsTapLessonRunning()) {
                // A stop that falls after the lesson ended would never be lifted: it is dropped.
                Invoke("OnStopWorkerTutorial", kTutorialStopDelay, [this] {
                    if (IsTapLessonRunning() && isActive) {
                        OnStopWorkerTutorial();
                    }
                });
            }
            break;
    }
}

void LoadingWorker::WaitAtConveyor() {
    if (targetConveyor == nullptr || !targetConveyor->isPackageReady) {
        return;
    }
    const int capacity = thisBase->currWorkerCapacityUpgrade;
    if (capacity > 0 && thisPackageList.capacity() < static_cast<std::size_t>(capacity)) {
        thisPackageList.reserve(static_cast<std::size_t>(capacity));
        packagePos->ReserveChildren(m_handsChildren + static_cast<std::size_t>(capacity));
    }
    int k = 0;
    for (int i = 0; i < capacity; ++i) {
        // An empty answer does not end the loop, and k counts only packages really taken, so the
        // stack has no gaps: a package, nothing, then a package gives heights 0 and 0.55.
        Package* package = targetConveyor->PickUpPackage(this);
        if (package == nullptr) {
            continue;
        }
        isMoving = true;
        thisPackageList.push_back(package);
        package->isMoving = false;
        package->node().SetParent(packagePos, true);
        package->node().SetLocalPosition(engine::Vec3(0.f, kStackStep * static_cast<float>(k), 0.f));
        package->node().SetLocalRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
        ++k;
    }
    // A worker that got nothing leaves the ready flag alone and tries again at the next fixed
    // step.
    if (!thisPackageList.empty()) {
        targetConveyor->isPackageReady = false;
        targetConveyor->UpdatePackagePos();
    }
    // Still false when no package was taken, since the loop above sets it with the first one.
    if (!isMoving) {
        return;
    }
    if (thisConvPos != nullptr) {
        thisConvPos->isOccupied = false;
        thisConvPos = nullptr;
    }
    LoadingArea* bay = Bay();
    // Borrowed from the bay, not copied. Only the front point is walked to; the others just
    // lengthen the hold in Arrive. With no route the length is 0 and the first arrival counts.
    moveRoute = bay != nullptr ? &bay->loadingRoute : nullptr;
    routeIndex = 0;
    // A bay without a route sends the worker straight on towards its drop point.
    if (moveRoute != nullptr && !moveRoute->empty() && moveRoute->front() != nullptr) {
        targetMovePos = moveRoute->front()->position();
    } else if (bay != nullptr) {
        targetMovePos = bay->GetFinalPos();
    }
    FaceTarget();
}

// Hands over or releases each carried package, so that the worker keeps no pointer to one it no
// longer holds.
void LoadingWorker::StoreLoad() {
    LoadingArea* bay = Bay();
    for (Package* package : thisPackageList) {
        if (bay != nullptr) {
            bay->PlacePackageOnLoadingArea(package);
        } else {
            package->Release();
        }
    }
    thisPackageList.clear();
}

void LoadingWorker::CheckForTap() {
    if (!isActive || !isMoving || TouchScript::TouchingObject != &node()) {
        return;
    }
    const float tapSpeed = GameplayManager::WorkerMaxSpeed;
    // The exact comparison works because SetSpeed stored this very value. It makes a held finger
    // count once per leg, instead of sending the event and the click at every check.
    if (workerSpeed == tapSpeed || !GameplayManager::IsActiveFactory(thisBase)) {
        return;
    }
    AnalyticManager::Event("tap_to_increase_emplyee");
    GameplayManager::OnButtonClick();
    SetSpeed(tapSpeed);
    if (!GlobalClass::isAngryCustTutShown) {
        if (TutorialEvents* tutorial = TutorialEvents::instance()) {
            tutorial->CheckForTapWorker();
        }
    }
}

// Same result as SetSpeed(0). isMoving is left as it is, because CheckForTap ignores a worker that
// is not moving and the tap could not wake it.
void LoadingWorker::OnStopWorkerTutorial() {
    workerSpeed = 0.f;
    minCloseDist = kArriveMargin;
}

// Cancels a stop still pending, then wakes only workers at speed 0, so one already tapped keeps
// its tap speed for the leg.
void LoadingWorker::ResumeAfterTutorial() {
    CancelInvoke("OnStopWorkerTutorial");
    if (isActive && workerSpeed == 0.f) {
        SpeedFromBay();
    }
}

void LoadingWorker::FaceTarget() {
    FaceOnGround(*thisTrans, targetMovePos);
}

void LoadingWorker::Release() {
    isActive = false;
    isMoving = false;
    m_waitingForConveyor = false;
    // Freed here as well, because a worker released on its way to the conveyor or while waiting
    // there still holds the claim.
    if (thisConvPos != nullptr) {
        thisConvPos->isOccupied = false;
        thisConvPos = nullptr;
    }
    // What it carries is lost.
    for (Package* package : thisPackageList) {
        package->Release();
    }
    thisPackageList.clear();
    targetConveyor = nullptr;
    if (m_pool == nullptr) {
        node().SetActive(false);  // not from a pool: it simply leaves
        return;
    }
    node().SetParent(&m_pool->node(), true);
    m_pool->ReleaseInstance(&node());
}

}  // namespace game
