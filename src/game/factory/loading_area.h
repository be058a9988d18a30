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
// drop their load), "packageStartPos" (the slot origin), "minCountForThief".
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "game/factory/storage_area.h"

namespace game {

class FactoryBase;
class LoadingWorker;
class Package;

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
    int thiefCount = 0;
    float workerSpeed = kInitialWorkerSpeed;
    float prevWorkerSpeed = kInitialWorkerSpeed;
    engine::Node* securityGO = nullptr;
    std::vector<LoadingWorker*> superWorkerList;
    FactoryBase* thisBase = nullptr;

    FactoryBase* GetBase() const { return thisBase; }
    float GetWorkerSpeed() const { return workerSpeed; }
    engine::Node* GetWorkerParent() const { return workerParent; }

    // Starts the bay for its factory: the worker speed of the factory's worker speed level.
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

    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    // Counts the ends of the boost, so a spawning routine of an earlier boost knows it is over.
    int m_superWorkerShift = 0;
};

}  // namespace game
