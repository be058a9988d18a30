/*
 * Runs a belt's package queue and finds places for workers at it. A package enters allPackageList
 * when it spawns and packageList when its path ends; PickUpPackage takes it out of both and out of
 * the factory's activePackages. Slots are worked out from the head position and a package's index,
 * so the list order alone decides where each one stands. ChooseConveyor picks a belt and relies on
 * HasFreeStopPos leaving the place it found in nextStopPos. No place can be found until
 * CollectStops, which Initialise calls, has filled posArray.
 */
#include "game/factory/factory_conveyor.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "game/factory/conveyor_stop_pos.h"
#include "game/factory/factory_base.h"
#include "game/factory/package.h"
#include "game/world/global_class.h"

namespace game {

namespace {

// Room for the packages of two lines at their queue limits, and a few more, so that steady
// play never grows the lists.
constexpr std::size_t kListReserve = 32;

// A package that is not in the list is passed over, so the caller need not check first.
void EraseFirst(std::vector<Package*>& list, Package* package) {
    auto it = std::find(list.begin(), list.end(), package);
    if (it != list.end()) {
        list.erase(it);
    }
}

// The permutation tables are filled at start-up; a world built without start-up gets them here.
void EnsurePermutationTables() {
    // A filled table holds two different orders, so equal entries mean it has not been filled.
    if (GlobalClass::twoPos[0].index == GlobalClass::twoPos[1].index) {
        GlobalClass::SetUpArrayIndex();
    }
}

template <std::size_t N>
FactoryConveyor* FirstFreeInOrder(const std::vector<FactoryConveyor*>& conveyors,
                                  const std::array<int, N>& order) {
    // The entries index the list without a bounds check, so the order must be as long as the list;
    // ChooseConveyor picks the table by n for this reason.
    for (int index : order) {
        FactoryConveyor* conveyor = conveyors[static_cast<std::size_t>(index)];
        if (conveyor != nullptr && conveyor->HasFreeStopPos()) {
            return conveyor;
        }
    }
    return nullptr;
}

}  // namespace

void FactoryConveyor::Awake() {
    packageList.reserve(kListReserve);
    allPackageList.reserve(kListReserve);
}

void FactoryConveyor::Reflect(engine::FieldVisitor& v) {
    v.Ref("packageFinalPos", packageFinalPos);
    v.Ref("workerRoute", workerRoute);
}

void FactoryConveyor::Initialise(FactoryBase* _base) {
    // A repeated call keeps the first factory and the collected stops. After DisableConveyor the
    // whole set-up runs again.
    if (isActive) {
        return;
    }
    isActive = true;
    thisBase = _base;
    node().SetActive(true);
    CollectStops();
    if (packageFinalPos == nullptr) {
        engine::log::Warn("FactoryConveyor {}: no head slot set; packages queue from the belt's own position",
                          node().PathName());
    }
    if (posArray.empty()) {
        engine::log::Warn("FactoryConveyor {}: no stop positions; workers cannot wait at this belt",
                          node().PathName());
    }
    nextPackagePos = HeadPosition();
}

void FactoryConveyor::CollectStops() {
    posArray.clear();
    node().GetComponentsInChildren<ConveyorStopPos>(posArray, true);
    for (ConveyorStopPos* stop : posArray) {
        // A stop position that has not woken yet still says where the worker stands.
        if (stop->posTrans == nullptr) {
            stop->posTrans = &stop->node();
        }
    }
}

void FactoryConveyor::DisableConveyor() {
    isActive = false;
    node().SetActive(false);
}

engine::Vec3 FactoryConveyor::HeadPosition() const {
    return packageFinalPos != nullptr ? packageFinalPos->position() : node().position();
}

bool FactoryConveyor::HasFreeStopPos() {
    // nextStopPos is written only on success, so a failed search keeps the stop found earlier,
    // which ChooseConveyor falls back on. The stop is not marked as occupied here.
    for (ConveyorStopPos* stop : posArray) {
        if (stop != nullptr && !stop->isOccupied) {
            nextStopPos = stop;
            return true;
        }
    }
    return false;
}

void FactoryConveyor::OnPackageArrive(Package* package) {
    packageList.push_back(package);
}

void FactoryConveyor::OnPackageSpawn(Package* package) {
    allPackageList.push_back(package);
}

void FactoryConveyor::PackageReachedFinalPos() {
    isPackageReady = true;
    UpdatePackagePos();
}

void FactoryConveyor::UpdatePackagePos() {
    const engine::Vec3 head = HeadPosition();
    for (std::size_t i = 0; i < packageList.size(); ++i) {
        // With the head slot at z 10 and three packages queued, they go to 10, 11.25 and 12.5, and
        // nextPackagePos becomes 13.75.
        packageList[i]->UpdateFinalPosition({head.x, head.y, head.z + kSlotSpacing * static_cast<float>(i)});
    }
    UpdateNextPackagePos();
}

void FactoryConveyor::UpdateNextPackagePos() {
    const engine::Vec3 head = HeadPosition();
    nextPackagePos = {head.x, head.y, head.z + kSlotSpacing * static_cast<float>(packageList.size())};
}

Package* FactoryConveyor::PickUpPackage(LoadingWorker* /*_worker*/) {
    if (!isPackageReady || packageList.empty() || packageList.front()->isMoving) {
        return nullptr;
    }
    // Only the lists change here: the packages behind keep their targets until UpdatePackagePos
    // sends them one slot forward.
    Package* head = packageList.front();
    packageList.erase(packageList.begin());
    if (thisBase != nullptr) {
        EraseFirst(thisBase->activePackages, head);
    }
    EraseFirst(allPackageList, head);
    return head;
}

FactoryConveyor* FactoryConveyor::ChooseConveyor(const std::vector<FactoryConveyor*>& activeConveyors,
                                                 engine::Random& random) {
    const std::size_t n = activeConveyors.size();
    if (n == 0) {
        return nullptr;
    }
    EnsurePermutationTables();
    FactoryConveyor* found = nullptr;
    if (n == 3) {
        found = FirstFreeInOrder(activeConveyors, GlobalClass::GetThreePosArray(random));
    } else if (n == 2) {
        found = FirstFreeInOrder(activeConveyors, GlobalClass::GetTwoPosArray(random));
    } else if (n == 1 && activeConveyors[0] != nullptr && activeConveyors[0]->HasFreeStopPos()) {
        found = activeConveyors[0];
    }
    if (found != nullptr) {
        return found;
    }
    // Reached when the drawn order found nothing, and directly for four or more belts, which have
    // no table and are served in list order.
    for (FactoryConveyor* conveyor : activeConveyors) {
        if (conveyor != nullptr && conveyor->HasFreeStopPos()) {
            return conveyor;
        }
    }
    // Every stop position is taken: the worker shares the one a random belt found last. A belt
    // that never found one (it has no stop positions) is passed over for the next that did.
    const std::size_t drawn = static_cast<std::size_t>(random.Range(0, static_cast<int>(n)));
    // The search wraps round the list: with three belts and 2 drawn, the order is 2, 0, 1.
    for (std::size_t k = 0; k < n; ++k) {
        FactoryConveyor* conveyor = activeConveyors[(drawn + k) % n];
        if (conveyor != nullptr && conveyor->nextStopPos != nullptr) {
            return conveyor;
        }
    }
    // No belt has ever found a stop position, so the drawn one is returned with its nextStopPos
    // still null.
    return activeConveyors[drawn];
}

}  // namespace game
