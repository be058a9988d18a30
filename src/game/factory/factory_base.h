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
    engine::Routine UnlockEffectRoutine();

    bool m_productNotif = false;
    bool m_distribNotif = false;
    bool m_factoryNotif = false;
    bool m_rapidFill = false;
};

}  // namespace game
