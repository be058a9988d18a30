#pragma once

// A conveyor belt of a factory, fed by up to two process lines. Packages that have finished their
// path from the machine queue on it along the world z axis from the head slot; workers stand at
// its stop positions and take packages from the head of the queue.
//
// Scene fields: "packageFinalPos" (the head slot), "workerRoute" (a worker's route towards the
// belt; only its length counts). The stop positions are ConveyorStopPos components below it.
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class Random;
}

namespace game {

class ConveyorStopPos;
class FactoryBase;
class LoadingWorker;
class Package;

class FactoryConveyor : public engine::Component {
  public:
    // Distance between two queue slots along z.
    static constexpr float kSlotSpacing = 1.25f;

    bool isActive = false;
    // A package has come to rest at a queue slot since the last pick-up.
    bool isPackageReady = false;
    // The queue, head first: packages that have finished their path.
    std::vector<Package*> packageList;
    // Every package made for this belt and not picked up yet, on its path or queued.
    std::vector<Package*> allPackageList;
    engine::Node* packageFinalPos = nullptr;
    // Where the next package to finish its path goes (world space).
    engine::Vec3 nextPackagePos{0.f};
    std::vector<engine::Node*> workerRoute;
    std::vector<ConveyorStopPos*> posArray;
    ConveyorStopPos* nextStopPos = nullptr;
    FactoryBase* thisBase = nullptr;

    // Puts the belt in use for `_base`; a second call does nothing.
    void Initialise(FactoryBase* _base);
    // Takes the belt out of use and hides it.
    void DisableConveyor();
    // Lists the stop positions below the belt (posArray), inactive ones included.
    void CollectStops();
    // True when a stop position is free; it is then in nextStopPos.
    bool HasFreeStopPos();
    // A package has finished its path: it joins the end of the queue.
    void OnPackageArrive(Package* package);
    // A queued package has come to rest.
    void PackageReachedFinalPos();
    // Sends every queued package to its slot and moves nextPackagePos behind the last one.
    void UpdatePackagePos();
    // The head of the queue when one has come to rest and the head is still; otherwise null.
    Package* PickUpPackage(LoadingWorker* _worker);
    void OnPackageSpawn(Package* package);
    void UpdateNextPackagePos();

    // World position of the head slot.
    engine::Vec3 HeadPosition() const;

    // The belt a worker should serve, from the factory's belts in use: in a random order from the
    // permutation tables for two or three belts, the first with a free stop position; then the
    // first free one in list order; with none free, a random belt, whose last found stop position
    // the worker then shares. Null only for an empty list.
    static FactoryConveyor* ChooseConveyor(const std::vector<FactoryConveyor*>& activeConveyors,
                                           engine::Random& random);

    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
