#pragma once

// A factory's truck road: a chain of waypoints from an entry point past the loading stop at the
// loading bay to an end point, with a side branch and a waiting point that only VIP trucks use.
// The route lets trucks in one at a time while the road has room and the entry stretch is clear,
// keeps the list of its trucks on the road, derives how fast a normal truck is loaded from the
// factory's loading-speed level, and carries the switches of the VIP truck offer, the advertising
// campaign and the expedite-loading boost.
#include <cstddef>
#include <vector>

#include "engine/scene/component.h"

namespace game {

class FactoryBase;
class Truck;
class TruckCheckTrigger;
class TruckPool;
class Waypoint;

class TruckRoute : public engine::Component {
  public:
    // Seconds a spawn routine waits before each try.
    static constexpr double kSpawnWait = 2.0;
    // Extra trucks allowed on the road while an advertising campaign runs.
    static constexpr int kAdCampaignTrucks = 5;
    // Spawn routines each road makes room for when it is created. Nothing caps how many run at
    // once; a one-hour run at the top levels peaked at 134 on one road and 245 on all six.
    static constexpr std::size_t kSpawnRoutineReserve = 64;

    // A VIP truck has been asked for: the next truck to enter is the VIP truck.
    bool isVipTruckSpawned = false;
    // The hold: while set no truck enters. A waiting VIP truck sets it; its exit clears it.
    bool isVipResricted = false;
    int adCampaignTrucks = 0;
    // Scene: where every truck enters, the loading stop, the first point of the VIP branch and
    // the VIP waiting point.
    Waypoint* startWaypoint = nullptr;
    Waypoint* stopWaypoint = nullptr;
    Waypoint* vipTruckDeviateWP = nullptr;
    Waypoint* vipTruckWaitWP = nullptr;
    // Scene: the occupancy sensor on the entry stretch.
    TruckCheckTrigger* rhsTrigger = nullptr;
    // Trucks allowed on the road at once (the factory's truck count).
    int maxTrucks = 0;
    // Trucks on the road, in order of entry.
    std::vector<Truck*> currTrucks;
    // Seconds a normal truck takes to load fully; the last computed value, base of the next upgrade.
    float currTruckLoadTime = 0.f;
    float prevTruckLoadTime = 0.f;
    // Loading progress (0..1) a loading normal truck gains per fixed step.
    float truckLoadSpeed = 0.f;
    // The factory that owns the route.
    FactoryBase* thisBase = nullptr;

    // Once, when the factory opens (after it has set maxTrucks and its loading-speed level): load
    // time and rate, then the first spawn routine.
    void InitTruckRoute();
    // When the scene loads, for the factory open or not: makes the truck pool hold what this road
    // may have out at its top truck count (campaign included), in every truck size its capacity
    // levels from `capacity` up to `topCapacity` pick, and its VIP truck. Play then takes trucks
    // that exist, whatever the player buys.
    void ReserveTopDemand(int topTrucks, int capacity, int topCapacity);
    // Starts one more spawn routine (after a truck-count upgrade).
    void CheckSpawnTruck();
    // One loading-speed upgrade: the load time shrinks by the tuning's feature impact.
    void OnTruckLoadUpgrade();
    // truckLoadSpeed from currTruckLoadTime.
    void SetActualSpeed();
    // The next truck to enter is the VIP truck.
    void SpawnVIPTruck();
    void SetAdvertisingCampaign(bool status);
    // While on, a normal truck loads fully in one second whatever its level.
    void SetExpeditLoading(bool status);
    // Keeps normal trucks out until the waiting VIP truck has left.
    void RestrictNormalTrucksForVIP();
    // A truck reached the end of the road (before it goes back to its pool).
    void OnTruckExit(Truck* exitTruck);

    // Each call is an independent routine: it lets in at most one truck per kSpawnWait seconds and
    // ends as soon as the road is full.
    engine::Routine SpawnTruckCoroutine();

    // Spawn routines running now (tests and reports).
    int runningSpawnRoutines() const { return m_spawnRoutines; }

    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    bool HasRoomOnRoad() const;
    bool IsEntryFree() const;
    void EnterTruck();
    TruckPool* Pool();
    // Tells the truck pool how many trucks of which size this road may have out at once.
    void UpdatePoolDemand(TruckPool& pool);

    TruckPool* m_truckPool = nullptr;
    // This road's demand on the truck pool: the pool of its truck size and the trucks counted
    // there (-1: none yet), and whether its VIP truck is counted.
    int m_demandPool = -1;
    int m_demandTrucks = 0;
    bool m_demandsVip = false;
    int m_spawnRoutines = 0;
    bool m_noPoolLogged = false;
};

}  // namespace game
