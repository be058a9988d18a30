#pragma once

// A factory's loading bay: 120 storage slots beside the road where packages wait for trucks.
// Workers carry packages here from the conveyors and drop them into the next free slot; trucks
// and thieves take them back out, the most recently stored first. The bay also sets the speed
// of the factory's workers and brings in the super workers of the expedite-loading boost.
//
// Slot grid: slot i stands at the slot origin + (1.25 x (i mod 10), 1.15 x (i div 60),
// 1.25 x ((i div 10) mod 6)) in world space, fixed when the bay is created: rows of 10 along x,
// 6 rows along z per layer, 2 layers.
//
// Scene fields: "loadingRoute" (points from the conveyors towards the bay: workers walk to point
// 0, and the number of points is how many fixed steps minus one they pause there), "workerParent"
// (parent of the factory's workers), "packageParent" (parent of stored packages; where workers
// drop their load), "packageStartPos" (the slot origin), "minCountForThief" (thieves come only
// while more packages than this are stored). The thief routes are the ThiefRoute components below
// the bay.
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "game/factory/storage_area.h"

namespace game {

class FactoryBase;
class LoadingThief;
class LoadingWorker;
class Package;
class ThiefRoute;

class LoadingArea : public engine::Component {
  public:
    static constexpr int kSlotCount = 120;
    static constexpr float kSlotSpacingX = 1.25f;
    static constexpr float kLayerHeight = 1.15f;
    static constexpr float kSlotSpacingZ = 1.25f;
    // Worker speed before the bay is initialised, world units per second.
    static constexpr float kInitialWorkerSpeed = 8.f;
    // Seconds between two super workers joining.
    static constexpr float kSuperWorkerInterval = 0.5f;
    // The thief watch sends no one while more than this many thieves are in play.
    static constexpr int kMaxThievesForWatch = 3;

    bool isHireSecurity = false;
    std::vector<engine::Node*> loadingRoute;
    std::vector<StorageArea> loadingStorageList;
    bool isActive = false;
    engine::Node* workerParent = nullptr;
    engine::Node* packageParent = nullptr;
    engine::Node* packageStartPos = nullptr;
    // Number of stored packages, which is also the index of the next free slot.
    int currStorageIndex = 0;
    int minCountForThief = 0;
    // Thieves in play and their number.
    std::vector<LoadingThief*> thiefList;
    int thiefCount = 0;
    float workerSpeed = kInitialWorkerSpeed;
    float prevWorkerSpeed = kInitialWorkerSpeed;
    engine::Node* securityGO = nullptr;
    std::vector<LoadingWorker*> superWorkerList;
    FactoryBase* thisBase = nullptr;
    // The thief routes found below the bay when it is created (those with at least two points).
    std::vector<ThiefRoute*> thiefRoute;

    FactoryBase* GetBase() const { return thisBase; }
    float GetWorkerSpeed() const { return workerSpeed; }
    engine::Node* GetWorkerParent() const { return workerParent; }

    // Starts the bay for its factory: the worker speed of the factory's worker speed level, and
    // the thief watch.
    void InitLoading();
    // One growth step of the worker speed (the worker speed upgrade).
    void SetNextWorkerSpeed();
    // Takes a worker object from a pool into the bay and starts its trips; null (logged) when the
    // object is missing or is not a worker.
    LoadingWorker* AddWorker(engine::Node* _worker);
    // Room under the worker parent for `count` more workers.
    void ReserveWorkers(std::size_t count);
    // Stores one package in the next free slot; with all slots taken the package goes back to its
    // pool and is lost.
    void PlacePackageOnLoadingArea(Package* _package);
    // Takes out the most recently stored package; null when the bay is empty.
    Package* GetNextPackage();
    // Where workers drop their load (world space).
    engine::Vec3 GetFinalPos() const;

    // The expedite-loading boost: super workers join one by one, and go home when it ends (a
    // spawning routine still running then brings no one more).
    engine::Routine SpawnSuperWorkers();
    void OnExpeditLoading();
    void EndExpeditLoading();

    // The thief watch, while the bay is active: waits for the interval the stored count chooses
    // when the wait begins, then sends a thief unless a guard is on duty, no more than
    // minCountForThief packages are stored or four thieves are in play already.
    engine::Routine CheckForThief();
    // Sends a thief along a random thief route. Outside the tutorial, a thief sent to the factory
    // on screen makes the HUD offer the guard. Without routes or a thief pool no one comes (logged
    // once).
    void SpawnThief(bool isTutorial);
    // The wait before the next thief check for the number of packages stored now: up to 7, 120 s;
    // up to 24, 80 s; up to 49, 40 s; more, 20 s.
    const engine::Seconds& GetTimerForPacakge() const;
    // A thief leaves play.
    void OnThiefExit(LoadingThief* _thief);
    // A guard takes up duty at the bay (from the game manager's security pool): every thief in
    // play is removed at once and no new one comes while the guard stays. The end of the duty
    // sends the guard back to the pool. A guard already on duty stays.
    void OnHireSecurity();
    void OnEndHireSecurity();

    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    // Counts the ends of the boost, so a spawning routine of an earlier boost knows it is over.
    int m_superWorkerShift = 0;
    engine::RoutineHandle m_thiefWatch;
    bool m_noThiefLogged = false;
};

}  // namespace game
