#include "game/distribution/truck_route.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "game/director/gameplay_manager.h"
#include "game/distribution/truck.h"
#include "game/distribution/truck_check_trigger.h"
#include "game/distribution/truck_pool.h"
#include "game/distribution/waypoint.h"
#include "game/factory/factory_base.h"
#include "game/rules/game_data.h"
#include "game/rules/output_estimate.h"
#include "game/world/global_class.h"
#include "game/world/tutorial_events.h"

namespace game {

namespace {

// Counts a routine as running for as long as its frame lives, however it ends.
class RoutineCount {
  public:
    explicit RoutineCount(int& count) : m_count(count) { ++m_count; }
    ~RoutineCount() { --m_count; }
    RoutineCount(const RoutineCount&) = delete;
    RoutineCount& operator=(const RoutineCount&) = delete;

  private:
    int& m_count;
};

const GameData& Tuning() {
    static const GameData kDefaults;
    const GameplayManager* manager = GameplayManager::instance();
    return manager != nullptr ? manager->gameData : kDefaults;
}

}  // namespace

void TruckRoute::Awake() {
    // Room for every truck a road holds, campaign included, so entering never allocates.
    currTrucks.reserve(32);
    // Spawn routines pile up while the entry stretch stays busy: every exit starts one and only a
    // full road ends them. Their scheduler records and frames are made here, once, so that a busy
    // road does not allocate in play.
    engine::World& w = world();
    w.ReserveRoutines(w.routineCapacity() + kSpawnRoutineReserve);
    engine::ReserveRoutineFrames(kSpawnRoutineReserve, [this] { return SpawnTruckCoroutine(); });
}

void TruckRoute::Reflect(engine::FieldVisitor& v) {
    v.Ref("startWaypoint", startWaypoint);
    v.Ref("stopWaypoint", stopWaypoint);
    v.Ref("vipTruckDeviateWP", vipTruckDeviateWP);
    v.Ref("vipTruckWaitWP", vipTruckWaitWP);
    v.Ref("rhsTrigger", rhsTrigger);
}

void TruckRoute::InitTruckRoute() {
    thisBase = node().GetComponentInParent<FactoryBase>();
    if (thisBase == nullptr) {
        engine::log::Error("TruckRoute {} has no factory above it; its trucks cannot load",
                           node().PathName());
    }
    if (startWaypoint == nullptr) {
        engine::log::Error("TruckRoute {} has no start waypoint; no truck can enter", node().PathName());
    }
    const GameData& data = Tuning();
    currTruckLoadTime = prevTruckLoadTime =
        rules::TruckLoadTime(data, thisBase != nullptr ? thisBase->currTruckLoadUpgradeIndex : 1);
    truckLoadSpeed = time().fixedDeltaTime() * (1.f / currTruckLoadTime);
    if (thisBase != nullptr) {
        if (TruckPool* pool = Pool()) {
            UpdatePoolDemand(*pool);
        }
    }
    CheckSpawnTruck();
}

void TruckRoute::ReserveTopDemand(int topTrucks, int capacity, int topCapacity) {
    TruckPool* pool = Pool();
    if (pool == nullptr) {
        return;
    }
    const int trucks = std::max(0, topTrucks + kAdCampaignTrucks);
    const int last = TruckPool::PoolIndexForCapacity(std::max(capacity, topCapacity));
    for (int p = TruckPool::PoolIndexForCapacity(capacity); p <= last; ++p) {
        pool->ReserveRoom(p, trucks);
    }
    // One VIP truck at most is on a road.
    pool->ReserveRoom(TruckPool::kVipPoolIndex, 1);
}

void TruckRoute::UpdatePoolDemand(TruckPool& pool) {
    const int poolIndex = TruckPool::PoolIndexForCapacity(thisBase->currTruckCapacityUpgrade);
    const int trucks = std::max(0, maxTrucks + adCampaignTrucks);
    if (poolIndex != m_demandPool || trucks != m_demandTrucks) {
        if (m_demandPool >= 0) {
            pool.ChangeDemand(m_demandPool, -m_demandTrucks);
        }
        m_demandPool = poolIndex;
        m_demandTrucks = trucks;
        pool.ChangeDemand(m_demandPool, m_demandTrucks);
    }
    if (!m_demandsVip) {
        // One VIP truck at most is on a road.
        m_demandsVip = true;
        pool.ChangeDemand(TruckPool::kVipPoolIndex, 1);
    }
}

void TruckRoute::CheckSpawnTruck() {
    StartRoutine(SpawnTruckCoroutine());
}

void TruckRoute::OnTruckLoadUpgrade() {
    // One level up from the previous load time.
    const float t = rules::FeatureShrunk(prevTruckLoadTime, Tuning().TruckLoad_FeatureImpact, 2);
    currTruckLoadTime = prevTruckLoadTime = t;
    // While expedite loading runs trucks keep loading in one second; its end sets the new rate.
    if (thisBase == nullptr || !thisBase->isExpeditLoadingActive) {
        truckLoadSpeed = time().fixedDeltaTime() * (1.f / t);
    }
}

void TruckRoute::SetActualSpeed() {
    truckLoadSpeed = time().fixedDeltaTime() / currTruckLoadTime;
}

void TruckRoute::SpawnVIPTruck() {
    isVipTruckSpawned = true;
}

void TruckRoute::SetAdvertisingCampaign(bool status) {
    adCampaignTrucks = status ? kAdCampaignTrucks : 0;
}

void TruckRoute::SetExpeditLoading(bool status) {
    if (status) {
        truckLoadSpeed = time().fixedDeltaTime();
    } else {
        SetActualSpeed();
    }
}

void TruckRoute::RestrictNormalTrucksForVIP() {
    isVipResricted = true;
}

void TruckRoute::OnTruckExit(Truck* exitTruck) {
    if (exitTruck != nullptr && exitTruck->isVipTruck) {
        if (thisBase != nullptr) {
            thisBase->VIPTruckExit();
        }
        isVipResricted = false;
    }
    const auto it = std::find(currTrucks.begin(), currTrucks.end(), exitTruck);
    if (it != currTrucks.end()) {
        currTrucks.erase(it);
    }
    CheckSpawnTruck();
}

bool TruckRoute::HasRoomOnRoad() const {
    return static_cast<int>(currTrucks.size()) < maxTrucks + adCampaignTrucks;
}

bool TruckRoute::IsEntryFree() const {
    return rhsTrigger == nullptr || !rhsTrigger->isInTrigger;
}

engine::Routine TruckRoute::SpawnTruckCoroutine() {
    const RoutineCount running(m_spawnRoutines);
    for (;;) {
        if (!HasRoomOnRoad()) {
            co_await engine::NextFrame{};
            co_return;
        }
        co_await engine::Seconds{kSpawnWait};
        // Another routine may have filled the road during the wait.
        if (HasRoomOnRoad() && IsEntryFree() && !isVipResricted) {
            EnterTruck();
        }
    }
}

TruckPool* TruckRoute::Pool() {
    if (m_truckPool == nullptr) {
        if (const GameplayManager* manager = GameplayManager::instance()) {
            m_truckPool = manager->truckPool;
        }
    }
    if (m_truckPool == nullptr) {
        // The game manager was given none: the scene's one truck pool owner.
        m_truckPool = world().FindComponent<TruckPool>(true);
        if (m_truckPool == nullptr && !m_noPoolLogged) {
            engine::log::Error("TruckRoute {}: the scene has no TruckPool; no truck can enter",
                               node().PathName());
            m_noPoolLogged = true;
        }
    }
    return m_truckPool;
}

void TruckRoute::EnterTruck() {
    TruckPool* pool = Pool();
    // Without a factory a truck would have nothing to load and no one to pay for.
    if (pool == nullptr || startWaypoint == nullptr || thisBase == nullptr) {
        return;
    }
    // A truck-count or capacity upgrade since the last truck changes what the pool must hold.
    UpdatePoolDemand(*pool);
    engine::Node* truckNode = nullptr;
    if (isVipTruckSpawned) {
        // A missing VIP pool drops the request rather than holding every normal truck back.
        isVipTruckSpawned = false;
        truckNode = pool->GetVipTruck();
        if (truckNode == nullptr) {
            // No VIP truck will come: the offer ends here, so the player can be offered another.
            thisBase->VIPTruckExit();
        }
    } else {
        truckNode = pool->GetObject(thisBase->currTruckCapacityUpgrade);
    }
    if (truckNode == nullptr) {
        return;
    }
    Truck* truck = truckNode->GetComponent<Truck>();
    truck->InitTruck(startWaypoint, this, thisBase);
    currTrucks.push_back(truck);
    // The tutorial's truck-arrival step should not keep a new player waiting.
    if (GlobalClass::isTutorialActive && currTrucks.size() == 1 &&
        GlobalClass::tutorialStep == tutorial_step::kTruckArrival) {
        truck->TutorialFastMove(2);
    }
}

}  // namespace game
