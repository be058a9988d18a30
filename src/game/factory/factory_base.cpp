#include "game/factory/factory_base.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
#include "game/world/audio_manager.h"
#include "game/world/camera_move.h"
#include "game/world/game_object_pool.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"

namespace game {

namespace {

const std::string kNoMesh;

// Room for the packages of six lines (the queue limits of three belts plus those on their way).
constexpr std::size_t kReservedPackages = 64;
constexpr std::size_t kReservedWorkers = 32;

const GameData& Tuning() {
    return UpgradeCost::GetGameData();
}

void SetActive(engine::Node* node, bool active) {
    if (node != nullptr) {
        node->SetActive(active);
    }
}

}  // namespace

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
    inActiveRenderObj = self.childCount() > 1 ? self.GetChild(1) : nullptr;
    SetActive(renderObj, false);
    nextFactoryUI = inActiveRenderObj != nullptr
                        ? inActiveRenderObj->GetComponentInChildren<NextFactoryUI>(true)
                        : nullptr;

    // The pieces of the site.
    processLines.clear();
    self.GetComponentsInChildren<ProcessLine>(processLines, false);
    thisRoute = self.GetComponentInChildren<TruckRoute>(false);
    thisLoadingArea = self.GetComponentInChildren<LoadingArea>(true);
    converyorBeltArray.clear();
    self.GetComponentsInChildren<FactoryConveyor>(converyorBeltArray, true);
    for (FactoryConveyor* conveyor : converyorBeltArray) {
        conveyor->DisableConveyor();
    }
    activeConveyorList.clear();
    activeConveyorList.reserve(converyorBeltArray.size());

    thisUpgrades = self.GetComponent<UpgradeCost>();
    if (thisUpgrades != nullptr) {
        upgradeData = thisUpgrades->upgradeData;
    }
    // The manager figure is the child that carries the manager's walk, inactive included.
    const ManagerHuman* figure = self.GetComponentInChildren<ManagerHuman>(true);
    managerGo = figure != nullptr ? &figure->node() : nullptr;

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
    if (renderObj != nullptr && renderObj->childCount() > 0) {
        engine::Node* holder = renderObj->GetChild(0);
        for (std::size_t i = 0; i < 3 && i < holder->childCount(); ++i) {
            transformerUnits.push_back(holder->GetChild(i));
        }
    }
}

void FactoryBase::Update() {
    if (TouchScript::isPopupPresent) {
        return;
    }
    if (isUnlocked || isFactoryBuilding) {
        if (thisMaterial != nullptr) {
            const auto t = static_cast<float>(time().time());
            thisMaterial->textureOffset = engine::Vec2(0.f, -(t * uiRenderSpeed));
        }
        return;
    }
    if (isNextFactory && inActiveRenderObj != nullptr && inActiveRenderObj->activeInHierarchy() &&
        TouchScript::ClickedObject == inActiveRenderObj) {
        TouchScript::ClickedObject = nullptr;
        GameplayManager::OnButtonClick();
    }
}

void FactoryBase::InitFactory(int _factoryIndex, const PlayerData& _data, bool isRapidQueue) {
    if (isUnlocked) {
        return;
    }
    if (_factoryIndex < 0 || _factoryIndex >= static_cast<int>(PlayerData::kEntries)) {
        engine::log::Error("Factory: no saved levels for factory {}; it stays closed", _factoryIndex);
        return;
    }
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
        thisRoute->maxTrucks = currTruckCountIndex;
    }
    currTruckLoadUpgradeIndex = _data.truckLoadSpeed[i];
    currTruckCapacityUpgrade = _data.truckCapacity[i];

    const MainDirector* director = MainDirector::instance();
    const int materials = director != nullptr ? static_cast<int>(director->vehicleMatArray.size()) : 0;
    truckMatId = materials > 0 ? ((currTruckCapacityUpgrade % materials) + materials) % materials : 0;

    if (thisUpgrades != nullptr) {
        upgradeData = thisUpgrades->upgradeData;
        smartData = thisUpgrades->smartData;
    }
    if (!GlobalClass::isSmartData) {
        CalculateCostMultiplier();
    }
    uiRenderSpeed =
        Tuning().FactorySpeed_FeatureImpact * static_cast<float>(currProcessLineSpeedUpgradeIndex);
    CalculateProductCost();
    CalculateProductInterval();
    if (isRapidQueue) {
        currProductInterval = kRapidProductInterval;
        currPackageSpeed = kRapidPackageSpeed;
        m_rapidFill = true;
    }

    SetTransformerUnits();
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
    UpdateOutput();
}

engine::Routine FactoryBase::SpawnWorkers() {
    GameplayManager* manager = GameplayManager::instance();
    // Room for all of them now, so the spawns that follow in play do not grow the lists.
    activeWorkers.reserve(activeWorkers.size() +
                          static_cast<std::size_t>(std::max(currWorkerCountUpgrade, 0)));
    if (thisLoadingArea != nullptr) {
        thisLoadingArea->ReserveWorkers(static_cast<std::size_t>(std::max(currWorkerCountUpgrade, 0)));
    }
    for (int i = 0; i < currWorkerCountUpgrade; ++i) {
        if (manager == nullptr || manager->workerPool == nullptr || thisLoadingArea == nullptr) {
            engine::log::Error("Factory {}: no worker pool or loading bay; its workers stay away",
                               factoryindex);
            co_return;
        }
        engine::Node* worker = manager->workerPool->GetInstance(thisLoadingArea->node().position());
        if (worker != nullptr) {
            if (LoadingWorker* added = thisLoadingArea->AddWorker(worker)) {
                activeWorkers.push_back(added);
            }
        }
        co_await engine::Seconds{2.0};
    }
}

void FactoryBase::CalculateProductCost() {
    const double i = static_cast<double>(Tuning().Product_FeatureImpact);
    double value = smartData.Product_StartVal;
    for (int p = 0; p < currProductIndex; ++p) {
        value = value + value * i;
    }
    prevProductCost = value;
    currProductCost = value;
    SetFinalProductCost();
}

void FactoryBase::SetFinalProductCost() {
    const double i = static_cast<double>(Tuning().Product_FeatureImpact);
    // Round half to even: the default rounding mode of nearbyint.
    currProductCost =
        std::nearbyint(prevProductCost + prevProductCost * i * 0.25 * static_cast<double>(currCostSubIndex));
}

void FactoryBase::CalculateCostMultiplier() {
    const auto& mult = upgradeData.ProdCostMult;
    const int p = currProductIndex;
    if (p < 0 || p >= static_cast<int>(mult.size())) {
        engine::log::Error("Factory {}: no value multiplier for product level {}; packages are worth nothing",
                           factoryindex, p);
        currCostMultiplier = 0;
        return;
    }
    const auto here = mult[static_cast<std::size_t>(p)];
    if (p <= kLastBlendedProduct && p + 1 < static_cast<int>(mult.size())) {
        // The step towards the next level is worked out in single precision and truncated; the
        // level's own multiplier is added exactly (a float would round multipliers above 2^24).
        const auto next = mult[static_cast<std::size_t>(p) + 1];
        const float step =
            static_cast<float>(currCostSubIndex) * 0.25f *
            static_cast<float>(static_cast<std::int64_t>(next) - static_cast<std::int64_t>(here));
        currCostMultiplier = static_cast<std::int64_t>(here) + static_cast<std::int64_t>(step);
    } else {
        currCostMultiplier = here;
    }
}

void FactoryBase::CalculateProductInterval() {
    const GameData& g = Tuning();
    const float f = g.FactorySpeed_FeatureImpact;
    float interval = 60.f;
    if (g.FactorySpeed_StartVal > 0) {
        interval = static_cast<float>(60 / g.FactorySpeed_StartVal);
    } else {
        engine::log::Error("Factory {}: FactorySpeed_StartVal is {}; lines make one package a minute",
                           factoryindex, g.FactorySpeed_StartVal);
    }
    float speed = kStartPackageSpeed;
    for (int level = 1; level < currProcessLineSpeedUpgradeIndex; ++level) {
        interval = interval - interval * f;
        speed = speed + speed * f;
    }
    currProductInterval = interval;
    prevProductInterval = interval;
    currPackageSpeed = speed;
    prevPackageSpeed = speed;
}

void FactoryBase::ResetFactorySpeedAfterInitSpeed() {
    m_rapidFill = false;
    currProductInterval = prevProductInterval;
    currPackageSpeed = prevPackageSpeed;
    for (Package* package : activePackages) {
        package->UpdatePackageSpeed(currPackageSpeed);
    }
}

int FactoryBase::GetMaxTruck() const {
    const float t = thisRoute != nullptr ? thisRoute->currTruckLoadTime : 0.f;
    if (t < 1.5f) {
        return 4;
    }
    if (t < 2.f) {
        return 5;
    }
    if (t < 2.5f) {
        return 6;
    }
    if (t < 3.f) {
        return 7;
    }
    if (t < 4.5f) {
        return 8;
    }
    if (t < 5.f) {
        return 9;
    }
    return 10;
}

void FactoryBase::UpdateOutput() {
    float b = 1.f;
    const int n = currProcessLines;
    const int lines = std::min(n, static_cast<int>(processLines.size()));
    for (int a = 0; a < lines; ++a) {
        if (processLines[static_cast<std::size_t>(a)]->isBoostProduction) {
            b += 0.1f;
        }
    }
    const int m = managerMultiplier;
    if (GlobalClass::isSmartData) {
        const double value = currProductCost * static_cast<double>(m);
        // The fill's short interval is not what the factory earns: the estimate (and the offline
        // earnings worked out from it at start-up) takes the level's interval while it runs.
        const float perMinute = 60.f / (m_rapidFill ? prevProductInterval : currProductInterval);
        const double output =
            value * static_cast<double>(n) * static_cast<double>(b) * static_cast<double>(perMinute);
        packageOutput = std::isfinite(value) ? BigInteger::FromDoubleTrunc(value) : BigInteger();
        currOutput = std::isfinite(output) ? BigInteger::FromDoubleTrunc(output) : BigInteger();
    } else {
        const int routeTrucks = thisRoute != nullptr ? thisRoute->maxTrucks : 0;
        const int t = std::min(routeTrucks, GetMaxTruck());
        const float loadTime = thisRoute != nullptr ? thisRoute->currTruckLoadTime : 0.f;
        const float cycle =
            40.f / static_cast<float>(t) + static_cast<float>(Tuning().TruckLoad_StartVal) / loadTime;
        // Exact product: the 64-bit one of the tables, without its overflow.
        packageOutput = BigInteger(m) * BigInteger(currCostMultiplier) * BigInteger(upgradeData.BaseCost);
        const float trips = (60.f / cycle) * (b * static_cast<float>(n));
        currOutput = std::isfinite(trips)
                         ? packageOutput * BigInteger::FromDoubleTrunc(static_cast<double>(trips))
                         : BigInteger();
    }
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->OnUpdateOutput();
    }
}

std::string FactoryBase::GetCurrOutputString() const {
    return NumberHandler::GetString(currOutput);
}

void FactoryBase::SetTransformerUnits() {
    for (engine::Node* unit : transformerUnits) {
        SetActive(unit, false);
    }
    const int level = currProcessLineSpeedUpgradeIndex;
    const int shown = level < 4 ? 1 : (level < 8 ? 2 : 3);
    for (int u = 0; u < shown && u < static_cast<int>(transformerUnits.size()); ++u) {
        SetActive(transformerUnits[static_cast<std::size_t>(u)], true);
    }
}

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
        conveyor->Initialise(this);
        if (std::find(activeConveyorList.begin(), activeConveyorList.end(), conveyor) ==
            activeConveyorList.end()) {
            activeConveyorList.push_back(conveyor);
        }
    }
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

void FactoryBase::UnlockFactoryEffect(int index) {
    isFactoryBuilding = true;
    factoryindex = index;
    if (nextFactoryUI != nullptr) {
        nextFactoryUI->HideUI();
    }
    StartRoutine(UnlockEffectRoutine());
}

engine::Routine FactoryBase::UnlockEffectRoutine() {
    GameplayManager* manager = GameplayManager::instance();
    engine::ParticleSystem* build = manager != nullptr ? manager->buildParticles : nullptr;
    engine::ParticleSystem* celebrate = manager != nullptr ? manager->celebrateParticles : nullptr;
    engine::ParticleSystem* confetti = manager != nullptr ? manager->confettiParticles : nullptr;
    const engine::Vec3 origin = node().position();
    for (int burst = 0; burst < 6; ++burst) {
        const int dx = world().random().Range(static_cast<int>(buildEffectRangeX.x),
                                              static_cast<int>(buildEffectRangeX.y) + 1);
        const int dz = world().random().Range(static_cast<int>(buildEffectRangeZ.x),
                                              static_cast<int>(buildEffectRangeZ.y) + 1);
        if (build != nullptr) {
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

}  // namespace game
