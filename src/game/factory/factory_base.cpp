/*
 * Runs one factory from opening through its upgrades, offers and boosts. Awake collects the pieces
 * from the scene subtree, InitFactory copies the saved levels of one index into the fields and
 * starts lines, workers and trucks, and BuyUpgrade leads to a handler that raises a level, passes
 * it to the running pieces, recomputes the output and saves. Interval and package speed come in
 * pairs: the prev values hold what the level gives, the curr values what runs now, so a rapid fill
 * can override them and later be undone. Boosts are flags whose start and end calls must be
 * paired.
 */
#include "game/factory/factory_base.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "game/director/gameplay_manager.h"
#include "game/director/main_director.h"
#include "game/distribution/truck_route.h"
#include "game/factory/factory_conveyor.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_worker.h"
#include "game/factory/manager_human.h"
#include "game/factory/next_factory_ui.h"
#include "game/factory/package.h"
#include "game/factory/process_line.h"
#include "game/factory/upgrade_cost.h"
#include "game/rules/game_data.h"
#include "game/rules/number_handler.h"
#include "game/rules/player_data.h"
#include "game/world/ad_requests.h"
#include "game/world/analytic_manager.h"
#include "game/world/audio_manager.h"
#include "game/world/camera_move.h"
#include "game/world/game_object_pool.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"

namespace game {

namespace {

// GetProductMesh returns a reference, so its fallback must outlive the call; a local string would
// leave the caller with a dangling reference.
const std::string kNoMesh;

// Room for the packages of six lines (the queue limits of three belts plus those on their way).
constexpr std::size_t kReservedPackages = 64;
// A starting capacity, not a limit: ReserveTopLevels and SpawnWorkers ask for more when the levels
// need it.
constexpr std::size_t kReservedWorkers = 32;

const GameData& Tuning() {
    return UpgradeCost::GetGameData();
}

// Accepts null because the parts of a site are optional in the scene; callers pass what Awake
// found without testing it.
void SetActive(engine::Node* node, bool active) {
    if (node != nullptr) {
        node->SetActive(active);
    }
}

}  // namespace

// The reference points into productMesh, so it holds until that vector changes. An index outside
// the list, such as 5 with five meshes, gives the fallback instead.
const std::string& FactoryBase::GetProductMesh() const {
    if (currProductIndex < 0 || currProductIndex >= static_cast<int>(productMesh.size())) {
        return kNoMesh;
    }
    return productMesh[static_cast<std::size_t>(currProductIndex)];
}

void FactoryBase::Reflect(engine::FieldVisitor& v) {
    v.Field("factoryId", factoryId);
    v.Field("productMesh", productMesh);
    v.Field("productMat", productMat);
    v.Ref("nextFactory", nextFactory);
    v.Field("uiRenderSpeed", uiRenderSpeed);
    v.Field("buildEffectRangeX", buildEffectRangeX);
    v.Field("buildEffectRangeZ", buildEffectRangeZ);
    v.Field("buildEffectHeight", buildEffectHeight);
    v.Field("celebrateOffset", celebrateOffset);
}

void FactoryBase::Awake() {
    engine::Node& self = node();
    activePackages.reserve(kReservedPackages);
    activeWorkers.reserve(kReservedWorkers);
    pendingMachineList.reserve(8);

    // The full model (hidden until the factory opens) and the placeholder.
    renderObj = self.childCount() > 0 ? self.GetChild(0) : nullptr;
    // Both parts are taken by child position, not by name: child 0 is the model and child 1 the
    // placeholder, so the order of the children in the scene matters.
    inActiveRenderObj = self.childCount() > 1 ? self.GetChild(1) : nullptr;
    SetActive(renderObj, false);
    nextFactoryUI = inActiveRenderObj != nullptr
                        ? inActiveRenderObj->GetComponentInChildren<NextFactoryUI>(true)
                        : nullptr;

    // The pieces of the site.
    processLines.clear();
    // Passing true includes inactive objects in a search. Lines and route are looked up with
    // false, so they must be active at this moment, after the model has been hidden.
    self.GetComponentsInChildren<ProcessLine>(processLines, false);
    thisRoute = self.GetComponentInChildren<TruckRoute>(false);
    thisLoadingArea = self.GetComponentInChildren<LoadingArea>(true);
    converyorBeltArray.clear();
    self.GetComponentsInChildren<FactoryConveyor>(converyorBeltArray, true);
    for (FactoryConveyor* conveyor : converyorBeltArray) {
        // Its stops are found with the scene: a line bought in play lists them in that room.
        conveyor->CollectStops();
        // Belts start disabled. SetBuildingRenderer later calls Initialise on those that an owned
        // line uses.
        conveyor->DisableConveyor();
    }
    activeConveyorList.clear();
    // SetBuildingRenderer lists a belt at most once, so room for the belts found here is enough
    // and a line purchase never grows the list.
    activeConveyorList.reserve(converyorBeltArray.size());

    thisUpgrades = self.GetComponent<UpgradeCost>();
    if (thisUpgrades != nullptr) {
        upgradeData = thisUpgrades->upgradeData;
    }
    // The manager figure is the child that carries the manager's walk, inactive included.
    ManagerHuman* figure = self.GetComponentInChildren<ManagerHuman>(true);
    managerGo = figure != nullptr ? &figure->node() : nullptr;
    if (figure != nullptr) {
        figure->ReservePatrol();
    }

    // The belts of every line share one material; scrolling it scrolls them all.
    // A belt whose material is not in the library draws with the shared default material, which
    // must not scroll: the factory then animates nothing.
    thisMaterial = nullptr;
    if (!processLines.empty() && processLines.front()->conveyorRender != nullptr) {
        const engine::MeshRenderer* belt = processLines.front()->conveyorRender;
        engine::Material* material = belt->sharedMaterial().get();
        if (material != nullptr && material->name == belt->materialName()) {
            thisMaterial = material;
        }
    }

    transformerUnits.clear();
    // The units are the first three children of the model's first child, in scene order.
    // SetTransformerUnits reveals them from the front, so that order decides which shows first.
    if (renderObj != nullptr && renderObj->childCount() > 0) {
        engine::Node* holder = renderObj->GetChild(0);
        for (std::size_t i = 0; i < 3 && i < holder->childCount(); ++i) {
            transformerUnits.push_back(holder->GetChild(i));
        }
    }
}

// An open popup stops both the belt animation and the click test, so a tap on the popup cannot
// also open the purchase screen of a site behind it.
void FactoryBase::Update() {
    if (TouchScript::isPopupPresent) {
        return;
    }
    // A site being built leaves here as well, so its placeholder takes no further clicks while the
    // flag is set.
    if (isUnlocked || isFactoryBuilding) {
        if (thisMaterial != nullptr) {
            const auto t = static_cast<float>(time().time());
            // The offset comes from the total time rather than from a sum per frame, so no scroll
            // state is kept: at 10 s and speed 0.5 it is -5.
            thisMaterial->textureOffset = engine::Vec2(0.f, -(t * uiRenderSpeed));
        }
        return;
    }
    if (isNextFactory && inActiveRenderObj != nullptr && inActiveRenderObj->activeInHierarchy() &&
        TouchScript::ClickedObject == inActiveRenderObj) {
        // The clicked object is shared, so it is cleared as soon as this factory takes the click;
        // otherwise the next frame would handle the same click again.
        TouchScript::ClickedObject = nullptr;
        if (GameplayManager* manager = GameplayManager::instance()) {
            manager->OpenFactoryPurchaseScreen(this);
        }
        GameplayManager::OnButtonClick();
    }
}

// Opens the factory once; a second call returns at once. The order inside matters: levels first,
// then the values derived from them, then the pieces that read those values, and the output
// estimate last.
void FactoryBase::InitFactory(int _factoryIndex, const PlayerData& _data, bool isRapidQueue) {
    if (isUnlocked) {
        return;
    }
    if (_factoryIndex < 0 || _factoryIndex >= static_cast<int>(PlayerData::kEntries)) {
        engine::log::Error("Factory: no saved levels for factory {}; it stays closed", _factoryIndex);
        return;
    }
    // Set after the index check, so a refused index leaves the factory closed and a later call
    // with a good index can still open it.
    isUnlocked = true;
    isNextFactory = false;
    SetActive(renderObj, true);
    SetActive(inActiveRenderObj, false);
    if (nextFactory != nullptr) {
        nextFactory->ShowInactiveRender();
    }
    // Its camera shot joins the camera's nearest-factory scan.
    if (CameraMove* camera = CameraMove::instance()) {
        camera->OnFactoryUnlock(_factoryIndex);
    }

    // Later saves and log lines address the record through this index, and the upgrade prices need
    // the same one, so both are set before any level is used.
    factoryindex = _factoryIndex;
    if (thisUpgrades != nullptr) {
        thisUpgrades->factoryIndex = _factoryIndex;
    }

    const auto i = static_cast<std::size_t>(_factoryIndex);
    managerMultiplier = _data.managerCount[i];
    currManagerVideoCount = _data.managerVideoCount[i];
    currProductIndex = _data.currProduct[i];
    currCostSubIndex = _data.currSubProduct[i];
    currProcessLines = _data.processLinesUnlocked[i];
    currProcessLineSpeedUpgradeIndex = _data.processUnitSpeed[i];
    currWorkerCountUpgrade = _data.workerCount[i];
    currWorkerSpeedUpgrade = _data.workerSpeed[i];
    currWorkerCapacityUpgrade = _data.workerCapacity[i];
    currTruckCountIndex = _data.trucksCount[i];
    if (thisRoute != nullptr) {
        // The route needs its truck limit before InitTruckRoute starts the first spawn routine,
        // because that routine ends as soon as the road counts as full.
        thisRoute->maxTrucks = currTruckCountIndex;
    }
    currTruckLoadUpgradeIndex = _data.truckLoadSpeed[i];
    currTruckCapacityUpgrade = _data.truckCapacity[i];

    const MainDirector* director = MainDirector::instance();
    const int materials = director != nullptr ? static_cast<int>(director->vehicleMatArray.size()) : 0;
    // The second modulo keeps the index in range for a negative level too: with 3 materials, level
    // 7 gives 1, and level -1 gives -1, then 2. Without materials it stays 0, which avoids a
    // division by zero.
    truckMatId = materials > 0 ? ((currTruckCapacityUpgrade % materials) + materials) % materials : 0;

    // Must come before the cost calculations below, which read the upgradeData and smartData it
    // fetches.
    CopyTuningData();
    if (!GlobalClass::isSmartData) {
        CalculateCostMultiplier();
    }
    uiRenderSpeed =
        Tuning().FactorySpeed_FeatureImpact * static_cast<float>(currProcessLineSpeedUpgradeIndex);
    CalculateProductCost();
    CalculateProductInterval();
    // Overrides the curr values only, after CalculateProductInterval has filled both sets. The
    // prev values keep the level's figures, which ResetFactorySpeedAfterInitSpeed puts back.
    if (isRapidQueue) {
        currProductInterval = kRapidProductInterval;
        currPackageSpeed = kRapidPackageSpeed;
        m_rapidFill = true;
    }

    SetTransformerUnits();
    // The saved count may exceed the lines in the scene, so the loop is capped; currProcessLines
    // itself keeps the saved number.
    const int lines = std::min(currProcessLines, static_cast<int>(processLines.size()));
    for (int a = 0; a < lines; ++a) {
        processLines[static_cast<std::size_t>(a)]->InitLine(false);
    }
    SetBuildingRenderer();
    if (thisLoadingArea != nullptr) {
        thisLoadingArea->InitLoading();
    }
    StartRoutine(SpawnWorkers());
    if (thisRoute != nullptr) {
        thisRoute->InitTruckRoute();
    }
    if (thisUpgrades != nullptr) {
        thisUpgrades->SetAllNextData();
    }
    // Last, because the estimate reads the route's load time, which InitTruckRoute has just worked
    // out, and the boost flags of the lines.
    UpdateOutput();
}

// InitFactory relies on this for smartData, since Awake fetches upgradeData alone.
// CalculateProductCost takes its start value from there.
void FactoryBase::CopyTuningData() {
    if (thisUpgrades != nullptr) {
        upgradeData = thisUpgrades->upgradeData;
        smartData = thisUpgrades->smartData;
    }
}

// Makes room ahead of play for the highest levels the player can buy, so purchases need not grow
// these lists and routine frames. `record` gives the levels now and `caps` the top ones. It needs
// factoryindex to be set already and does nothing when the index is out of range.
void FactoryBase::ReserveTopLevels(const PlayerData& record, const PlayerData& caps) {
    if (factoryindex < 0 || factoryindex >= static_cast<int>(PlayerData::kEntries)) {
        return;
    }
    const auto i = static_cast<std::size_t>(factoryindex);
    if (thisRoute != nullptr) {
        thisRoute->ReserveTopDemand(caps.trucksCount[i], record.truckCapacity[i], caps.truckCapacity[i]);
    }
    const int workers = std::max(caps.workerCount[i], 0);
    const int superWorkers = std::max(Tuning().SuperWorker_Count, 0);
    activeWorkers.reserve(static_cast<std::size_t>(workers));
    if (thisLoadingArea != nullptr) {
        // The bay holds the factory's own workers and the super workers of a boost, while
        // activeWorkers holds the first group alone: with caps of 10 and 5, the bay gets room for
        // 15 and this list for 10.
        thisLoadingArea->ReserveWorkers(static_cast<std::size_t>(workers + superWorkers));
        thisLoadingArea->superWorkerList.reserve(static_cast<std::size_t>(superWorkers));
    }
    // The routines purchases start: the building effect; the queue of lines being built, one
    // per line bought while earlier ones are still queued; each line's drop-in effect.
    const std::size_t lines = processLines.size();
    engine::World& w = world();
    // Added to the present capacity, so the shares of several factories sum up. Six lines ask for
    // 13 more: one building effect, six queue routines and six drop-in effects.
    w.ReserveRoutines(w.routineCapacity() + 1 + 2 * lines);
    engine::ReserveRoutineFrames(1, [this] { return UnlockEffectRoutine(); });
    engine::ReserveRoutineFrames(lines, [this] { return CheckPendingProcessLines(); });
    // Every line's effect is the same routine, so one probe sizes the frames for all of them.
    if (!processLines.empty() && processLines.front() != nullptr) {
        engine::ReserveRoutineFrames(lines, [line = processLines.front()] { return line->ShowEffect(); });
    }
}

// Brings one worker every two seconds until the list matches the level. At level 3 they come at 0,
// 2 and 4 s. If one is bought at 3 s, the level is 4 and the list already holds 3, so the spawn at
// 4 s completes it and the loop ends at its next test.
engine::Routine FactoryBase::SpawnWorkers() {
    GameplayManager* manager = GameplayManager::instance();
    // Room for all of them now, so the spawns that follow in play do not grow the lists.
    activeWorkers.reserve(activeWorkers.size() +
                          static_cast<std::size_t>(std::max(currWorkerCountUpgrade, 0)));
    if (thisLoadingArea != nullptr) {
        thisLoadingArea->ReserveWorkers(static_cast<std::size_t>(std::max(currWorkerCountUpgrade, 0)));
    }
    // The level is read again before every spawn; a worker bought meanwhile has come already (the
    // purchase adds its own), so the factory's workers are counted rather than the spawns.
    while (static_cast<int>(activeWorkers.size()) < currWorkerCountUpgrade) {
        // Tested inside the loop, so a factory with no worker due logs no error.
        if (manager == nullptr || manager->workerPool == nullptr || thisLoadingArea == nullptr) {
            engine::log::Error("Factory {}: no worker pool or loading bay; its workers stay away",
                               factoryindex);
            co_return;
        }
        engine::Node* worker = manager->workerPool->GetInstance(thisLoadingArea->node().position());
        LoadingWorker* added = worker != nullptr ? thisLoadingArea->AddWorker(worker) : nullptr;
        if (added == nullptr) {
            // The pool or the bay has said why; waiting would not bring a worker.
            co_return;
        }
        // Listed only once the bay has accepted it, because the loop counts this list to decide
        // whether another worker is due.
        activeWorkers.push_back(added);
        co_await engine::Seconds{2.0};
    }
}

// prevProductCost becomes the value of the product level alone; the sub-level is worked in by
// SetFinalProductCost, which replaces the currProductCost set here.
void FactoryBase::CalculateProductCost() {
    const double value = rules::ProductLevelValue(smartData.Product_StartVal, Tuning().Product_FeatureImpact,
                                                  currProductIndex);
    prevProductCost = value;
    currProductCost = value;
    SetFinalProductCost();
}

// Starts from prevProductCost and not from its own last result, so calling it repeatedly does not
// compound the sub-level's increase.
void FactoryBase::SetFinalProductCost() {
    currProductCost = rules::ProductValue(prevProductCost, Tuning().Product_FeatureImpact, currCostSubIndex);
}

// Used by the table economy. When the rules have no multiplier for the level, the value becomes 0
// instead of keeping the previous level's multiplier.
void FactoryBase::CalculateCostMultiplier() {
    if (const auto multiplier =
            rules::CostMultiplier(upgradeData.ProdCostMult, currProductIndex, currCostSubIndex)) {
        currCostMultiplier = *multiplier;
        return;
    }
    engine::log::Error("Factory {}: no value multiplier for product level {}; packages are worth nothing",
                       factoryindex, currProductIndex);
    currCostMultiplier = 0;
}

// Writes the curr and prev values alike, so it would wipe out a rapid fill if called during one.
// The check only decides whether an error is logged; the interval is asked from the rules in both
// cases.
void FactoryBase::CalculateProductInterval() {
    const GameData& g = Tuning();
    if (!rules::HasProductInterval(g)) {
        engine::log::Error("Factory {}: FactorySpeed_StartVal is {}; lines make one package a minute",
                           factoryindex, g.FactorySpeed_StartVal);
    }
    const float interval = rules::ProductInterval(g, currProcessLineSpeedUpgradeIndex);
    const float speed = rules::PackageSpeed(g, currProcessLineSpeedUpgradeIndex);
    currProductInterval = interval;
    prevProductInterval = interval;
    currPackageSpeed = speed;
    prevPackageSpeed = speed;
}

// Ends the rapid fill. Speed upgrades bought meanwhile have moved the prev values on, so the
// factory lands on its present level and not on the one it opened with. Packages already on the
// belts are slowed as well. The output estimate needs no refresh, as it never used the fill's
// interval.
void FactoryBase::ResetFactorySpeedAfterInitSpeed() {
    m_rapidFill = false;
    currProductInterval = prevProductInterval;
    currPackageSpeed = prevPackageSpeed;
    for (Package* package : activePackages) {
        package->UpdatePackageSpeed(currPackageSpeed);
    }
}

int FactoryBase::GetMaxTruck() const {
    return rules::MaxTrucksForLoadTime(thisRoute != nullptr ? thisRoute->currTruckLoadTime : 0.f);
}

// Recomputes the value of a package and the income estimate, then tells the manager. Whatever
// feeds them (levels, line boosts, truck limit, load time) must be changed before the call, or the
// estimate lags behind.
void FactoryBase::UpdateOutput() {
    float b = 1.f;
    const int n = currProcessLines;
    const int lines = std::min(n, static_cast<int>(processLines.size()));
    for (int a = 0; a < lines; ++a) {
        if (processLines[static_cast<std::size_t>(a)]->isBoostProduction) {
            // A boosted line adds a tenth to one factor shared by the whole factory: two boosted
            // lines give 1.2, whatever the number of lines.
            b += 0.1f;
        }
    }
    const int m = managerMultiplier;
    if (GlobalClass::isSmartData) {
        // The fill's short interval is not what the factory earns: the estimate (and the offline
        // earnings worked out from it at start-up) takes the level's interval while it runs.
        const float interval = m_rapidFill ? prevProductInterval : currProductInterval;
        // Tests the product and not just the cost, since a cost still in range can overflow once
        // multiplied. The exact branch starts again from the start value and the levels, because
        // an infinite double has lost the amount.
        if (std::isfinite(currProductCost * static_cast<double>(m))) {
            packageOutput = rules::FormulaPackageValue(currProductCost, m);
            currOutput = rules::FormulaOutput(currProductCost, m, n, b, interval);
        } else {
            // Past the double range: the same value and output, worked out exactly.
            packageOutput =
                rules::ExactFormulaPackageValue(smartData.Product_StartVal, Tuning().Product_FeatureImpact,
                                                currProductIndex, currCostSubIndex, m);
            currOutput = rules::ExactFormulaOutput(packageOutput, n, b, interval);
        }
    } else {
        // In the table economy the truck limit and load time enter the estimate, so truck upgrades
        // have to reach the route before UpdateOutput runs. Without a route both count as 0.
        const int routeTrucks = thisRoute != nullptr ? thisRoute->maxTrucks : 0;
        const float loadTime = thisRoute != nullptr ? thisRoute->currTruckLoadTime : 0.f;
        packageOutput = rules::TablePackageValue(m, currCostMultiplier, upgradeData.BaseCost);
        currOutput = rules::TableOutput(Tuning(), packageOutput, routeTrucks, loadTime, b, n);
    }
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->OnUpdateOutput();
    }
}

std::string FactoryBase::GetCurrOutputString() const {
    return NumberHandler::GetString(currOutput);
}

// Hides the units first and then shows the first ones for the level, so it can be called again
// after any level change.
void FactoryBase::SetTransformerUnits() {
    for (engine::Node* unit : transformerUnits) {
        SetActive(unit, false);
    }
    const int level = currProcessLineSpeedUpgradeIndex;
    // Levels below 4 show one unit, 4 to 7 two, and 8 or more three; level 5 therefore shows two.
    // The loop below also stops at the units the scene has.
    const int shown = level < 4 ? 1 : (level < 8 ? 2 : 3);
    for (int u = 0; u < shown && u < static_cast<int>(transformerUnits.size()); ++u) {
        SetActive(transformerUnits[static_cast<std::size_t>(u)], true);
    }
}

// Rebuilds the line-to-belt assignment from the number of owned lines, so it serves both the
// opening and a later purchase.
void FactoryBase::SetBuildingRenderer() {
    activeConveyorList.clear();
    for (int a = 0; a < currProcessLines; ++a) {
        const int belt = a / 2;
        if (belt > 2 || a >= static_cast<int>(processLines.size()) ||
            belt >= static_cast<int>(converyorBeltArray.size())) {
            continue;
        }
        FactoryConveyor* conveyor = converyorBeltArray[static_cast<std::size_t>(belt)];
        processLines[static_cast<std::size_t>(a)]->thisConveyor = conveyor;
        // Runs for both lines of a pair and again after each line purchase, so Initialise has to
        // bear repeated calls on the same belt.
        conveyor->Initialise(this);
        // The second line of a pair finds its belt already listed; without this test the belt
        // would stand in the list twice.
        if (std::find(activeConveyorList.begin(), activeConveyorList.end(), conveyor) ==
            activeConveyorList.end()) {
            activeConveyorList.push_back(conveyor);
        }
    }
    // OnManagerHire adds one to the multiplier, so a value above 1 marks a hired manager. The
    // figure is only switched on here, never off.
    if (managerMultiplier > 1) {
        SetActive(managerGo, true);
    }
}

FactoryConveyor* FactoryBase::GetActiveConveyorBelt() {
    return FactoryConveyor::ChooseConveyor(activeConveyorList, world().random());
}

void FactoryBase::SetManager(bool status) {
    SetActive(managerGo, status);
}

// An open factory asks its upgrades about production and distribution separately; a closed one
// only checks whether the player's credit covers its price.
void FactoryBase::CheckUpdateNotifications(bool isForced) {
    if (thisUpgrades == nullptr) {
        return;
    }
    if (isUnlocked) {
        SetUnlockNotification(thisUpgrades->OnCheckForUpdateForProduction(isForced),
                              thisUpgrades->OnCheckForUpdateForTruck(isForced));
        return;
    }
    const GameplayManager* manager = GameplayManager::instance();
    m_factoryNotif = manager != nullptr && manager->CheckForSufficientCredit(thisUpgrades->m_factoryCost);
}

void FactoryBase::SetUnlockNotification(int productStatus, int truckStatus) {
    m_productNotif = productStatus > 0;
    m_distribNotif = truckStatus > 0;
}

void FactoryBase::ShowInactiveRender() {
    isNextFactory = true;
    // The placeholder first: the label in it wakes with it, and is then placed and priced.
    SetActive(inActiveRenderObj, true);
    if (nextFactoryUI != nullptr && inActiveRenderObj != nullptr && inActiveRenderObj->childCount() > 0) {
        nextFactoryUI->Init(inActiveRenderObj->GetChild(0)->position());
        if (thisUpgrades != nullptr) {
            nextFactoryUI->SetPrice(thisUpgrades->m_factoryCost);
        }
    }
}

// The index is stored before the routine starts because the routine hands it to the manager when
// the building effect is over.
void FactoryBase::UnlockFactoryEffect(int index) {
    isFactoryBuilding = true;
    factoryindex = index;
    if (nextFactoryUI != nullptr) {
        nextFactoryUI->HideUI();
    }
    StartRoutine(UnlockEffectRoutine());
}

// Six bursts half a second apart fill the first 3 s, then the celebration starts. The manager is
// told at 5.5 s, and sound and confetti follow at 7 s. A missing particle system is skipped
// without shortening the waits, so the manager is told at the same moment.
engine::Routine FactoryBase::UnlockEffectRoutine() {
    GameplayManager* manager = GameplayManager::instance();
    engine::ParticleSystem* build = manager != nullptr ? manager->buildParticles : nullptr;
    engine::ParticleSystem* celebrate = manager != nullptr ? manager->celebrateParticles : nullptr;
    engine::ParticleSystem* confetti = manager != nullptr ? manager->confettiParticles : nullptr;
    const engine::Vec3 origin = node().position();
    for (int burst = 0; burst < 6; ++burst) {
        // The scene's range is cut to whole numbers before the draw: an upper end of 2.9 counts as
        // 2.
        const int dx = world().random().Range(static_cast<int>(buildEffectRangeX.x),
                                              static_cast<int>(buildEffectRangeX.y) + 1);
        const int dz = world().random().Range(static_cast<int>(buildEffectRangeZ.x),
                                              static_cast<int>(buildEffectRangeZ.y) + 1);
        if (build != nullptr) {
            // One particle system is moved from burst to burst. x and z are offsets from the
            // factory, but the height is used as it stands and not added to the factory's own.
            build->node().SetPosition(engine::Vec3(origin.x + static_cast<float>(dx), buildEffectHeight,
                                                   origin.z + static_cast<float>(dz)));
            build->Play();
        }
        co_await engine::Seconds{0.5};
    }
    if (build != nullptr) {
        build->Stop();
    }
    if (celebrate != nullptr) {
        celebrate->node().SetPosition(origin + celebrateOffset);
        celebrate->Play();
    }
    co_await engine::Seconds{2.5};
    if (manager != nullptr) {
        manager->OnUnlockEffectComplete(factoryindex);
    }
    co_await engine::Seconds{1.5};
    if (AudioManager* audio = AudioManager::instance()) {
        audio->PlayOnFactoryUnlockSoundClip();
    }
    if (celebrate != nullptr) {
        celebrate->Stop();
    }
    if (confetti != nullptr) {
        confetti->Play();
    }
}

// --- Upgrades ---

template <typename Set>
void FactoryBase::SaveLevel(Set set) {
    // The caller's lambda writes into the manager's record and one save request follows, even if
    // the lambda sets two fields. Without a record the new level stays in force in this factory
    // and is just not saved.
    GameplayManager* manager = GameplayManager::instance();
    PlayerData* data = manager != nullptr ? manager->GetPlayerData() : nullptr;
    if (data == nullptr) {
        engine::log::Warn("Factory {}: no save layer; the new level is not saved", factoryindex);
        return;
    }
    set(*data);
    manager->SaveUpgrades();
}

// The kinds count from 1 and the counters from 0, so kind 1 goes to slot 0. A new kind needs a
// slot in that array. The first report takes the factory number counted from 1, the second the
// index as it is.
void FactoryBase::FinishUpgrade(UpgradeKind kind, const char* unitType, int level) {
    const int feature = static_cast<int>(kind);
    ++counters.upgradesBought[static_cast<std::size_t>(feature - 1)];
    if (AnalyticManager* analytics = AnalyticManager::instance()) {
        analytics->LogUpgradeFeature(feature, factoryindex + 1);
        analytics->UnlockedUnit(unitType, factoryindex, level);
    }
}

void FactoryBase::ApplyPackageSpeed(float speed) {
    for (Package* package : activePackages) {
        package->UpdatePackageSpeed(speed);
    }
}

// The handlers raise their level without asking about credit first, so the caller must have
// settled the purchase. There is no default case: a new kind does nothing until it gets its own.
void FactoryBase::BuyUpgrade(UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::Product:
            OnProductUpgrade();
            break;
        case UpgradeKind::ProcessLine:
            OnProcessLinePurchase();
            break;
        case UpgradeKind::ProcessLineSpeed:
            OnProcessLineSpeedUpgrade();
            break;
        case UpgradeKind::WorkerCount:
            OnWorkerCountPurchase();
            break;
        case UpgradeKind::WorkerSpeed:
            OnWorkerSpeedPurchase();
            break;
        case UpgradeKind::WorkerCapacity:
            OnWorkerCapacityPurchase();
            break;
        case UpgradeKind::TruckCount:
            TruckCountUpgrade();
            break;
        case UpgradeKind::TruckLoadSpeed:
            TruckLoadSpeedUpgrade();
            break;
        case UpgradeKind::TruckCapacity:
            TruckCapacityUpgrade();
            break;
    }
}

// Moves one sub-level up; the fourth step becomes sub-level 1 of the next product. From product 0,
// sub-level 3, the count reaches 4 and wraps to product 1, sub-level 1.
void FactoryBase::OnProductUpgrade() {
    ++currCostSubIndex;
    const bool wrapped = currCostSubIndex >= 4;
    if (wrapped) {
        ++currProductIndex;
        currCostSubIndex = 1;
        // Here the smart economy moves its sub-cost on only when the product wraps; the table
        // economy does it on every upgrade, further down.
        if (thisUpgrades != nullptr && GlobalClass::isSmartData) {
            thisUpgrades->SetNextSubCostIndex();
        }
        const double i = static_cast<double>(Tuning().Product_FeatureImpact);
        // The base value grows from the previous product's: 100 with an impact of 0.5 becomes 150.
        // SetFinalProductCost then works the sub-level in.
        prevProductCost = prevProductCost + prevProductCost * i;
        currProductCost = prevProductCost;
    }
    SetFinalProductCost();
    if (!GlobalClass::isSmartData) {
        // The table economy: the package multiplier of the new sub-level, blended towards the next
        // product level as at start-up, and the sub-level's price as a restart would offer it.
        CalculateCostMultiplier();
        if (thisUpgrades != nullptr) {
            thisUpgrades->SetNextSubCostIndex();
        }
    }
    if (thisUpgrades != nullptr) {
        thisUpgrades->CheckForMaxUpgrade();
    }
    // Product and sub-level are folded into one reported number: product 1, sub-level 1 gives 1 +
    // 1 * 4 = 5.
    FinishUpgrade(UpgradeKind::Product, "product_upgrade", currCostSubIndex + currProductIndex * 4);
    UpdateOutput();
    // The sub-level changes with every upgrade, the product index only on a wrap, so the index is
    // written just then. Both go into the same save.
    SaveLevel([&](PlayerData& d) {
        if (wrapped) {
            d.SetFactoryProduct(factoryindex, currProductIndex);
        }
        d.SetProductSubCount(factoryindex, currCostSubIndex);
    });
}

void FactoryBase::OnProcessLinePurchase() {
    // The old count is the index of the new line: with two lines owned, index 2, the third line,
    // is queued. This must precede the increment. The line gets its belt and counts in the output
    // at once, but is built when CheckPendingProcessLines reaches it.
    pendingMachineList.push_back(currProcessLines);
    ++currProcessLines;
    SetBuildingRenderer();
    if (thisUpgrades != nullptr) {
        thisUpgrades->SetNextProcessLineUnlock();
        thisUpgrades->CheckForMaxUpgrade();
    }
    FinishUpgrade(UpgradeKind::ProcessLine, "process_line_buy", currProcessLines);
    UpdateOutput();
    SaveLevel([&](PlayerData& d) { d.SetProcessLineUnlocked(factoryindex, currProcessLines); });
}

// Builds queued lines in the order they were bought, with a wait after each. The list is tested
// again after the wait, so a line bought meanwhile is picked up too.
engine::Routine FactoryBase::CheckPendingProcessLines() {
    while (!pendingMachineList.empty()) {
        const int index = pendingMachineList.front();
        // Removed before the wait, so another routine of this kind running at the same time takes
        // the next line and not the same one again.
        pendingMachineList.erase(pendingMachineList.begin());
        if (index >= 0 && index < static_cast<int>(processLines.size())) {
            processLines[static_cast<std::size_t>(index)]->InitLine(true);
        } else {
            engine::log::Error("Factory {}: no process line {} to build", factoryindex, index);
        }
        co_await engine::Seconds{kPendingLineWait};
    }
}

void FactoryBase::OnProcessLineSpeedUpgrade() {
    ++currProcessLineSpeedUpgradeIndex;
    const float f = Tuning().FactorySpeed_FeatureImpact;
    // The step is taken on the prev values, so it counts even during a rapid fill: with f at 0.1
    // an interval of 2.0 becomes 1.8 and a speed of 1.0 becomes 1.1. The curr values follow only
    // when no fill is running.
    prevProductInterval = prevProductInterval - prevProductInterval * f;
    prevPackageSpeed = prevPackageSpeed + prevPackageSpeed * f;
    if (!m_rapidFill) {
        currProductInterval = prevProductInterval;
        currPackageSpeed = prevPackageSpeed;
    }
    uiRenderSpeed = f * static_cast<float>(currProcessLineSpeedUpgradeIndex);
    SetTransformerUnits();
    // During a boost or a fill the packages keep their temporary speed; EndExpeditProduction or
    // ResetFactorySpeedAfterInitSpeed passes the new one on afterwards.
    if (!isExpeditProductionActive && !m_rapidFill) {
        ApplyPackageSpeed(currPackageSpeed);
    }
    if (thisUpgrades != nullptr) {
        thisUpgrades->SetNextProcessLineUpgrade();
        thisUpgrades->CheckForMaxUpgrade();
    }
    FinishUpgrade(UpgradeKind::ProcessLineSpeed, "process_line_upgrade", currProcessLineSpeedUpgradeIndex);
    UpdateOutput();
    SaveLevel([&](PlayerData& d) { d.SetProcessLineSpeed(factoryindex, currProcessLineSpeedUpgradeIndex); });
}

void FactoryBase::OnWorkerCountPurchase() {
    // Raised whether or not a worker can be added. The saved level still counts, so the next
    // opening tries to bring that worker through SpawnWorkers.
    ++currWorkerCountUpgrade;
    GameplayManager* manager = GameplayManager::instance();
    if (manager == nullptr || manager->workerPool == nullptr || thisLoadingArea == nullptr) {
        engine::log::Error("Factory {}: no worker pool or loading bay; the new worker stays away",
                           factoryindex);
    } else if (LoadingWorker* added = thisLoadingArea->AddWorker(
                   manager->workerPool->GetInstance(thisLoadingArea->node().position()))) {
        // Also keeps a running SpawnWorkers right: it compares this list with the raised level and
        // so does not bring this worker twice.
        activeWorkers.push_back(added);
    }
    if (thisUpgrades != nullptr) {
        thisUpgrades->SetNextWorkerCount();
        thisUpgrades->CheckForMaxUpgrade();
    }
    FinishUpgrade(UpgradeKind::WorkerCount, "worker_count_buy", currWorkerCountUpgrade);
    UpdateOutput();
    SaveLevel([&](PlayerData& d) { d.SetWorkerCount(factoryindex, currWorkerCountUpgrade); });
}

void FactoryBase::OnWorkerSpeedPurchase() {
    ++currWorkerSpeedUpgrade;
    if (thisLoadingArea != nullptr) {
        // The bay moves to the new speed first, because the loop then hands the bay's figure to
        // the workers.
        thisLoadingArea->SetNextWorkerSpeed();
        // The factory's own workers; the super workers of a running boost are not among them.
        for (LoadingWorker* worker : activeWorkers) {
            worker->SetSpeed(thisLoadingArea->GetWorkerSpeed());
        }
    }
    if (thisUpgrades != nullptr) {
        thisUpgrades->SetNextWorkerSpeedUpgrade();
        thisUpgrades->CheckForMaxUpgrade();
    }
    FinishUpgrade(UpgradeKind::WorkerSpeed, "worker_speed_buy", currWorkerSpeedUpgrade);
    UpdateOutput();
    SaveLevel([&](PlayerData& d) { d.SetWorkerSpeed(factoryindex, currWorkerSpeedUpgrade); });
}

void FactoryBase::OnWorkerCapacityPurchase() {
    // Unlike the speed upgrade, nothing is passed to the workers here; the level itself is the
    // whole change.
    ++currWorkerCapacityUpgrade;
    if (thisUpgrades != nullptr) {
        thisUpgrades->SetNextWorkerCapacityUpgrade();
        thisUpgrades->CheckForMaxUpgrade();
    }
    FinishUpgrade(UpgradeKind::WorkerCapacity, "worker_capacity_buy", currWorkerCapacityUpgrade);
    UpdateOutput();
    SaveLevel([&](PlayerData& d) { d.SetWorkerCapacity(factoryindex, currWorkerCapacityUpgrade); });
}

void FactoryBase::TruckCountUpgrade() {
    if (thisRoute != nullptr) {
        // The limit goes up before the new spawn routine starts, since a routine that finds the
        // road full ends at once. The route's limit is then copied back, so the level saved is the
        // one in use.
        ++thisRoute->maxTrucks;
        thisRoute->CheckSpawnTruck();
        currTruckCountIndex = thisRoute->maxTrucks;
    } else {
        ++currTruckCountIndex;
    }
    if (thisUpgrades != nullptr) {
        thisUpgrades->SetNextTruckCount();
        thisUpgrades->CheckForMaxUpgrade();
    }
    FinishUpgrade(UpgradeKind::TruckCount, "truck_count", currTruckCountIndex);
    UpdateOutput();
    SaveLevel([&](PlayerData& d) { d.SetTruckCount(factoryindex, currTruckCountIndex); });
}

void FactoryBase::TruckLoadSpeedUpgrade() {
    ++currTruckLoadUpgradeIndex;
    if (thisRoute != nullptr) {
        // The route shortens its load time here, ahead of UpdateOutput, which reads that time in
        // the table economy.
        thisRoute->OnTruckLoadUpgrade();
    }
    if (thisUpgrades != nullptr) {
        thisUpgrades->SetNextTruckLoadSpeedUpgrade();
        thisUpgrades->CheckForMaxUpgrade();
    }
    FinishUpgrade(UpgradeKind::TruckLoadSpeed, "truck_load_speed", currTruckLoadUpgradeIndex);
    UpdateOutput();
    SaveLevel([&](PlayerData& d) { d.SetTruckLoadSpeed(factoryindex, currTruckLoadUpgradeIndex); });
}

void FactoryBase::TruckCapacityUpgrade() {
    ++currTruckCapacityUpgrade;
    const MainDirector* director = MainDirector::instance();
    const int materials = director != nullptr ? static_cast<int>(director->vehicleMatArray.size()) : 0;
    // The same cycle as in InitFactory, so trucks keep their material after a restart: with 4
    // materials, level 5 gives 1.
    truckMatId = materials > 0 ? currTruckCapacityUpgrade % materials : 0;
    if (thisUpgrades != nullptr) {
        thisUpgrades->SetNextTruckCapacityUpgrade();
        thisUpgrades->CheckForMaxUpgrade();
    }
    FinishUpgrade(UpgradeKind::TruckCapacity, "truck_capacity", currTruckCapacityUpgrade);
    UpdateOutput();
    SaveLevel([&](PlayerData& d) { d.SetTruckCapacity(factoryindex, currTruckCapacityUpgrade); });
}

// --- Manager ---

void FactoryBase::WatchAdManager() {
    // Asking for the video changes no count; that happens in OnWatchAdManagerComplete. The factory
    // passes itself along with the request.
    if (AdRequests* ads = AdRequests::instance()) {
        ads->ShowRewardVideo("manager", this);
    } else {
        engine::log::Warn("Factory {}: no ads manager; no manager video", factoryindex);
    }
}

void FactoryBase::OnWatchAdManagerComplete() {
    ++currManagerVideoCount;
    ++counters.managerVideos;
    SaveLevel([&](PlayerData& d) { d.SetManagerVideoCount(factoryindex, currManagerVideoCount); });
    // An exact match, so the manager is hired once, at the moment the count arrives at
    // kManagerVideos. Further videos raise and save the count without hiring again.
    if (currManagerVideoCount == kManagerVideos) {
        OnManagerHire();
    }
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->RefreshHireManagerScreen();
    }
}

void FactoryBase::OnManagerHire() {
    // The multiplier is what the save keeps as the manager count, and it raises the package value
    // in both economies, hence the new estimate below.
    ++managerMultiplier;
    ++counters.managersHired;
    if (AnalyticManager* analytics = AnalyticManager::instance()) {
        analytics->UnlockedUnit("manager_hire", factoryindex, 1);
    }
    SetManager(true);
    UpdateOutput();
    SaveLevel([&](PlayerData& d) { d.SetManagerCount(factoryindex, managerMultiplier); });
}

void FactoryBase::WatchAdDualLane() {
    if (AdRequests* ads = AdRequests::instance()) {
        ads->ShowRewardVideo("dual_lane", this);
    }
}

void FactoryBase::OnWatchAdDualLaneComplete() {
    engine::log::Debug("save data for watching ad");
}

// --- Offers ---

void FactoryBase::SpawnVIPTruck() {
    // Marks the offer as running from the request on; the truck itself comes with the route's next
    // entry.
    isVipTruckActive = true;
    ++counters.vipTrucks;
    if (thisRoute != nullptr) {
        thisRoute->SpawnVIPTruck();
    }
}

void FactoryBase::VIPTruckExit() {
    // The departure is counted only while the offer is marked active, so a repeated call does not
    // count the same truck twice.
    if (isVipTruckActive) {
        ++counters.vipTrucksLeft;
    }
    isVipTruckActive = false;
}

void FactoryBase::HireSecurity() {
    // A second guard while one is on duty only starts the duty again: one guard, one time-out.
    if (!isHireSecurityActive) {
        ++counters.guardsHired;
        if (thisLoadingArea != nullptr) {
            thisLoadingArea->OnHireSecurity();
        }
    }
    isHireSecurityActive = true;
    // The earlier timer has to go before a new one is set, or it would end the renewed duty too
    // soon: with a duration of 60 s, a second hire at 40 s lasts until 100 s instead of 60 s.
    CancelInvoke("HireSecurityTimeOut");
    const auto duration = static_cast<float>(Tuning().HireSecurity_Duration);
    Invoke("HireSecurityTimeOut", duration, [this] { HireSecurityTimeOut(); });
}

void FactoryBase::HireSecurityTimeOut() {
    // With no guard on duty the call does nothing, so the bay is told once per duty and the
    // counters of hired and ended guards stay in step.
    if (!isHireSecurityActive) {
        return;
    }
    isHireSecurityActive = false;
    ++counters.guardsEnded;
    if (thisLoadingArea != nullptr) {
        thisLoadingArea->OnEndHireSecurity();
    }
}

void FactoryBase::StartExpeditLoading() {
    if (isExpeditLoadingActive) {
        return;  // one crew of super workers at a time
    }
    // No time-out is set here, unlike for the guard: the boost lasts until EndExpeditLoading is
    // called.
    isExpeditLoadingActive = true;
    ++counters.loadingBoostsStarted;
    if (thisRoute != nullptr) {
        thisRoute->SetExpeditLoading(true);
    }
    if (thisLoadingArea != nullptr) {
        // Started on the bay and not on the factory, so the routine belongs to the bay, whose
        // super workers it brings.
        thisLoadingArea->StartRoutine(thisLoadingArea->SpawnSuperWorkers());
    }
}

void FactoryBase::EndExpeditLoading() {
    // Lets only the first end call through, so route and bay are switched back once and the boost
    // is counted as ended once.
    if (!isExpeditLoadingActive) {
        return;
    }
    isExpeditLoadingActive = false;
    ++counters.loadingBoostsEnded;
    if (thisRoute != nullptr) {
        thisRoute->SetExpeditLoading(false);
    }
    if (thisLoadingArea != nullptr) {
        thisLoadingArea->EndExpeditLoading();
    }
}

void FactoryBase::StartExpeditProduction() {
    // Starting again during a boost is harmless to the count: it is not a new boost, and the flag
    // and scroll speed are set to the same values.
    if (!isExpeditProductionActive) {
        ++counters.productionBoostsStarted;
    }
    isExpeditProductionActive = true;
    // The belts scroll as if the factory were at kExpediteSpeedLevel; the real level is left
    // untouched so that the end call can return to it.
    uiRenderSpeed = Tuning().FactorySpeed_FeatureImpact * static_cast<float>(kExpediteSpeedLevel);
}

void FactoryBase::EndExpeditProduction() {
    if (!isExpeditProductionActive) {
        return;
    }
    isExpeditProductionActive = false;
    ++counters.productionBoostsEnded;
    // Worked out from the level as it is now, so a speed upgrade bought during the boost shows in
    // the scroll speed and in the packages.
    uiRenderSpeed =
        Tuning().FactorySpeed_FeatureImpact * static_cast<float>(currProcessLineSpeedUpgradeIndex);
    ApplyPackageSpeed(currPackageSpeed);
}

void FactoryBase::BoostProduction(int index) {
    // The index must be among the owned lines and exist in the scene, as the saved count can be
    // larger than the number of lines found.
    if (index < 0 || index >= currProcessLines || index >= static_cast<int>(processLines.size())) {
        return;
    }
    ProcessLine* line = processLines[static_cast<std::size_t>(index)];
    // A bought line may still be waiting in the pending list, so being within the count is not
    // enough; a line that is not unlocked ignores the boost.
    if (line->isUnlocked) {
        line->BoostProduction();
    }
}

// Boosts the first two lines. With a single line owned, the second call falls out at the index
// check.
void FactoryBase::TutorialBoostProduction() {
    BoostProduction(0);
    BoostProduction(1);
}

}  // namespace game
