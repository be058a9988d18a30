#pragma once

// One of the six production sites. A factory owns the player's upgrade levels for its site, the
// values derived from them (production interval, package speed, package value, income estimate),
// and reaches every piece of the site: its process lines, conveyors, loading bay, truck route and
// manager figure. It is locked, then the next one on offer (placeholder model), then building (the
// unlock effect plays), then unlocked (running). Nothing is ever destroyed or locked again.
//
// Expected scene structure of a factory object:
//   child 0: the full model; its child 0 holds the three transformer units as children 0, 1, 2
//   child 1: the placeholder model; its child 0 marks where the label goes
//   somewhere below: the process lines, the conveyors, one LoadingArea, one TruckRoute and the
//   manager figure (a node named "Manager")
//   on the factory object itself: its UpgradeCost.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "game/rules/big_integer.h"
#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/output_estimate.h"
#include "game/rules/package_value.h"

namespace engine {
class Material;
}

namespace game {

class PlayerData;
class UpgradeCost;
class Package;
class LoadingWorker;
class LoadingArea;
class TruckRoute;
class ProcessLine;
class FactoryConveyor;
class NextFactoryUI;

// Running totals of what a factory has done since the scene started; the headless report and the
// tests read them. The pieces of the site bump them where the event happens.
struct FactoryCounters {
    // Packages a process line has put on a belt.
    std::int64_t packagesMade = 0;
    // Packages a truck has loaded (and paid for).
    std::int64_t packagesDelivered = 0;
    // Packages a worker dropped because the bay was full.
    std::int64_t packagesLost = 0;
    // Packages a thief carried off.
    std::int64_t packagesStolen = 0;
    // Trucks that finished loading and drove off.
    std::int64_t trucksServed = 0;
    // Taps that sped up a truck's driving or its loading.
    std::int64_t truckTaps = 0;
    // Credit paid by trucks for this factory's packages.
    BigInteger creditEarned;
    // Upgrades bought (or earned with a video), by kind: the handler's feature number - 1.
    std::array<std::int64_t, 9> upgradesBought{};
    // Managers hired and manager videos watched.
    std::int64_t managersHired = 0;
    std::int64_t managerVideos = 0;
    // Offers taken and ended.
    std::int64_t vipTrucks = 0;
    std::int64_t vipTrucksLeft = 0;
    std::int64_t guardsHired = 0;
    std::int64_t guardsEnded = 0;
    std::int64_t loadingBoostsStarted = 0;
    std::int64_t loadingBoostsEnded = 0;
    std::int64_t productionBoostsStarted = 0;
    std::int64_t productionBoostsEnded = 0;
};

// The nine upgrade kinds, numbered as the analytics counts them (feature numbers 1 to 9).
enum class UpgradeKind {
    Product = 1,
    ProcessLine = 2,
    ProcessLineSpeed = 3,
    WorkerCount = 4,
    WorkerSpeed = 5,
    WorkerCapacity = 6,
    TruckCount = 7,
    TruckLoadSpeed = 8,
    TruckCapacity = 9,
};

class FactoryBase : public engine::Component {
  public:
    // Number of product levels the table-driven multiplier blends towards (levels 0..9 blend with
    // the next entry of the table).
    static constexpr int kLastBlendedProduct = rules::kLastBlendedProduct;
    // Rapid start-up fill: interval and package speed while the loading screen is up.
    static constexpr float kRapidProductInterval = 0.5f;
    static constexpr float kRapidPackageSpeed = 15.f;
    // Package speed of speed level 1, world units per second.
    static constexpr float kStartPackageSpeed = rules::kStartPackageSpeed;
    // Seconds between the builds of two lines bought in one visit of the production screen.
    static constexpr double kPendingLineWait = 3.5;
    // Manager videos that hire the manager.
    static constexpr int kManagerVideos = 6;
    // Speed level whose package speed and interval expedite production uses.
    static constexpr int kExpediteSpeedLevel = 10;

    std::string factoryId;
    int factoryindex = 0;
    // Scene: the product's mesh name for each product level.
    std::vector<std::string> productMesh;
    // Scene: material name of a freshly made product.
    std::string productMat;
    // Scene: the factory offered next when this one opens; none for the last.
    FactoryBase* nextFactory = nullptr;
    int currManagerVideoCount = 0;
    int currProductIndex = 0;
    int currCostSubIndex = 1;
    int currProcessLines = 0;
    int currProcessLineSpeedUpgradeIndex = 1;
    int currWorkerCountUpgrade = 0;
    int currWorkerSpeedUpgrade = 1;
    int currWorkerCapacityUpgrade = 0;
    int currTruckCountIndex = 0;
    int currTruckCapacityUpgrade = 0;
    int currTruckLoadUpgradeIndex = 1;
    // Packages made and not yet picked up by a worker (reserved at creation).
    std::vector<Package*> activePackages;
    std::vector<LoadingWorker*> activeWorkers;
    std::int64_t currCostMultiplier = 0;
    // Income estimate, credit per minute.
    BigInteger currOutput;
    // Credit paid for one package loaded into a truck.
    BigInteger packageOutput;
    UpgradeCost* thisUpgrades = nullptr;
    FactoryUpgradeData upgradeData;
    FactorySmartData smartData;
    float uiRenderSpeed = 0.1f;
    double currProductCost = 0.0;
    double prevProductCost = 0.0;
    float currProductInterval = 0.f;
    float prevProductInterval = 0.f;
    float currPackageSpeed = 0.f;
    float prevPackageSpeed = 0.f;
    int truckMatId = 0;
    bool isVipTruckActive = false;
    bool isHireSecurityActive = false;
    bool isAdvertisingCampaignActive = false;
    bool isExpeditLoadingActive = false;
    bool isExpeditProductionActive = false;
    bool isProtestRVActive = false;
    bool isFactoryBuilding = false;
    bool isUnlocked = false;
    bool isNextFactory = false;
    int managerMultiplier = 1;
    // The shared conveyor material whose texture scrolls (the first line's conveyor belt).
    engine::Material* thisMaterial = nullptr;
    engine::Node* renderObj = nullptr;
    engine::Node* inActiveRenderObj = nullptr;
    NextFactoryUI* nextFactoryUI = nullptr;
    LoadingArea* thisLoadingArea = nullptr;
    engine::Node* managerGo = nullptr;
    TruckRoute* thisRoute = nullptr;
    std::vector<engine::Node*> transformerUnits;
    std::vector<ProcessLine*> processLines;
    std::vector<FactoryConveyor*> converyorBeltArray;
    std::vector<FactoryConveyor*> activeConveyorList;
    std::vector<int> pendingMachineList;

    // Scene: where the build effect bursts (whole-unit offsets from the factory's origin, x and z
    // ranges inclusive) and where the celebration plays.
    engine::Vec2 buildEffectRangeX{-8.f, 8.f};
    engine::Vec2 buildEffectRangeZ{-12.f, 12.f};
    float buildEffectHeight = 3.5f;
    engine::Vec3 celebrateOffset{0.f, 5.f, 0.f};

    // What this factory has done so far (not saved).
    FactoryCounters counters;

    int GetManagerMultiplier() const { return managerMultiplier; }
    LoadingArea* GetLoadingArea() const { return thisLoadingArea; }
    // The product look for new packages: productMesh[currProductIndex] (empty name when the scene
    // gives none for this level).
    const std::string& GetProductMesh() const;
    TruckRoute* GetRoute() const { return thisRoute; }

    void Reflect(engine::FieldVisitor& v) override;
    // Wiring, once at creation.
    void Awake() override;
    // Belt scroll while running; the placeholder tap while this is the next factory.
    void Update() override;

    // Brings the factory to life from the saved levels; nothing happens if it is already unlocked.
    // With `isRapidQueue` the lines run fast until ResetFactorySpeedAfterInitSpeed.
    void InitFactory(int _factoryIndex, const PlayerData& _data, bool isRapidQueue);
    // Takes its copy of the factory's tuning from its UpgradeCost (when it opens, and once when
    // the scene loads so that the copy made when it opens in play fits the room it has).
    void CopyTuningData();
    // When the scene loads, open or not: the truck pool's copies for its road at its top truck
    // count and every truck size from its saved capacity up (TruckRoute::ReserveTopDemand), and
    // room for its top worker count and the boost's super workers, so that buying allocates
    // nothing. `record` holds the saved levels, `caps` the top ones.
    void ReserveTopLevels(const PlayerData& record, const PlayerData& caps);
    // Makes this the factory offered for purchase.
    void ShowInactiveRender();
    // Starts the build sequence of a bought factory (already paid for).
    void UnlockFactoryEffect(int index);
    // Ends the start-up rapid fill.
    void ResetFactorySpeedAfterInitSpeed();

    // Recomputes packageOutput and currOutput, then the game's credit per minute. During the
    // start-up rapid fill the estimate uses the speed level's interval, not the fill's.
    virtual void UpdateOutput();
    virtual BigInteger GetCurrOutput() const { return currOutput; }
    virtual std::string GetCurrOutputString() const;
    // Largest number of trucks that counts for the output estimate, from the route's load time.
    int GetMaxTruck() const;

    // --- Upgrades. The caller has paid (or the upgrade was earned with a video) and has checked
    // that the kind is not exhausted; each handler raises its level, applies the effect at once,
    // asks the cost model for the next price, recomputes the output estimate, saves the record and
    // logs the analytics events. The caller then refreshes the markers and its screen.
    // Product value: sub-levels 1, 2, 3; a purchase at sub-level 3 moves to sub-level 1 of the next
    // product level, which applies the value's growth step.
    virtual void OnProductUpgrade();
    // One more line: its conveyor runs at once, the line itself is built by CheckPendingProcessLines.
    virtual void OnProcessLinePurchase();
    virtual void OnProcessLineSpeedUpgrade();
    virtual void OnWorkerCountPurchase();
    // Normal workers take the new speed at once; super workers on duty keep theirs.
    virtual void OnWorkerSpeedPurchase();
    // Takes effect at each worker's next pick-up.
    virtual void OnWorkerCapacityPurchase();
    virtual void TruckCountUpgrade();
    virtual void TruckLoadSpeedUpgrade();
    virtual void TruckCapacityUpgrade();
    // The handler of an upgrade kind (the screens' buy and free-video buttons).
    void BuyUpgrade(UpgradeKind kind);

    // Builds the lines bought since the last run, in purchase order, kPendingLineWait seconds apart
    // (the drop-in effect). Started by the production screen on its own object when it is left:
    // `screen.StartRoutine(factory->CheckPendingProcessLines())`. A line is taken off the list as
    // it is built, so a second run started meanwhile builds only what is still waiting, and a line
    // bought while a run is on is built by it too.
    engine::Routine CheckPendingProcessLines();
    // Lines bought and not built yet (in purchase order).
    const std::vector<int>& PendingLines() const { return pendingMachineList; }

    // --- Manager: six rewarded videos hire one.
    // Asks for a "manager" video for this factory.
    void WatchAdManager();
    // A "manager" video was watched to the end: one more video counted (and saved); the sixth hires.
    void OnWatchAdManagerComplete();
    // Hires one manager: the multiplier grows by one, the figure shows, output and save follow.
    virtual void OnManagerHire();
    // The two-lane video: asked for, but nothing grants its reward.
    void WatchAdDualLane();
    void OnWatchAdDualLaneComplete();

    // --- Offers earned with rewarded videos.
    // The next truck on the road is the VIP truck; VIPTruckExit when it leaves.
    void SpawnVIPTruck();
    void VIPTruckExit();
    // A guard at the bay for HireSecurity_Duration seconds.
    void HireSecurity();
    void HireSecurityTimeOut();
    // Trucks load in one second and the super workers come; ends when a VIP truck is fully loaded.
    void StartExpeditLoading();
    void EndExpeditLoading();
    // Lines and new packages run at the speed of speed level 10; ends with a fully loaded VIP truck.
    void StartExpeditProduction();
    void EndExpeditProduction();
    // The tap boost of process line `index` (an unbuilt or missing line is ignored).
    void BoostProduction(int index);
    // The boost on lines 0 and 1.
    void TutorialBoostProduction();

    // HUD markers for affordable upgrades.
    void CheckUpdateNotifications(bool isForced);
    void SetUnlockNotification(int productStatus, int truckStatus);
    // Shows or hides the manager figure.
    void SetManager(bool status);
    // A conveyor with a free worker stop position (see the body for the order of the search).
    FactoryConveyor* GetActiveConveyorBelt();

    // Product value from prevProductCost and the sub-level, rounded half to even.
    void SetFinalProductCost();
    // Product value, table multiplier, interval and package speed from the current levels.
    void CalculateProductCost();
    void CalculateCostMultiplier();
    void CalculateProductInterval();
    // Transformer units for the speed level: 1 below level 4, 2 up to 7, 3 from 8.
    void SetTransformerUnits();
    // Assigns conveyors to the owned process lines and shows the manager figure when hired.
    void SetBuildingRenderer();

    // The HUD markers as last set (production, distribution, factory purchase); the HUD reads them.
    bool productNotifShown() const { return m_productNotif; }
    bool distribNotifShown() const { return m_distribNotif; }
    bool factoryNotifShown() const { return m_factoryNotif; }

    // True from a rapid-fill start until ResetFactorySpeedAfterInitSpeed.
    bool isRapidFill() const { return m_rapidFill; }

  private:
    engine::Routine SpawnWorkers();
    // The end of an upgrade handler: analytics (feature number, then the unit with its new level),
    // the count for the report, the output estimate and the save.
    void FinishUpgrade(UpgradeKind kind, const char* unitType, int level);
    // Every package on the belts takes `speed`.
    void ApplyPackageSpeed(float speed);
    // The saved record's entry of this factory is written by `set`, then the record is saved.
    template <typename Set>
    void SaveLevel(Set set);
    engine::Routine UnlockEffectRoutine();

    bool m_productNotif = false;
    bool m_distribNotif = false;
    bool m_factoryNotif = false;
    bool m_rapidFill = false;
};

}  // namespace game
