/*
 * Keeps the player's credit, works out the income per minute and decides which factories are open.
 * Awake gathers the factories, then Initialise gives them their tuning and saved levels, pays for
 * time away and starts the periodic credit save. Earnings and purchases pass through OnSetCredit,
 * which updates the balance, the banner, the upgrade markers and the open upgrade popups in one
 * go. The factories hold the marker flags, and this code copies them to the HUD. Managers and
 * screens are looked up at the moment of use, so a scene without one of them skips that step.
 */
#include "game/director/gameplay_manager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/render/mesh_renderer.h"
#include "game/director/ads_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/director/notification_manager.h"
#include "game/director/r_config_manager.h"
#include "game/distribution/traffic_manager.h"
#include "game/distribution/traffic_pool.h"
#include "game/distribution/truck_exit_ui_pool.h"
#include "game/distribution/truck_pool.h"
#include "game/factory/factory_base.h"
#include "game/factory/human_pool.h"
#include "game/factory/upgrade_cost.h"
#include "game/rules/number_handler.h"
#include "game/rules/offline_earnings.h"
#include "game/rules/output_estimate.h"
#include "game/rules/player_data.h"
#include "game/screens/boost_screen.h"
#include "game/screens/factory_purchase_screen.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/hire_manager_screen.h"
#include "game/screens/loading_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/rate_us_screen.h"
#include "game/screens/top_banner_ui.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/screens/welcome_back_screen.h"
#include "game/tutorial/tutorial_manager.h"
#include "game/world/analytic_manager.h"
#include "game/world/audio_manager.h"
#include "game/world/camera_move.h"
#include "game/world/game_object_pool.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/haptics/haptics.h"

namespace game {

namespace {

// The ambient traffic learns how many factories are open.
void TellTraffic(int factoryUnlocked) {
    if (TrafficManager* traffic = TrafficManager::instance()) {
        traffic->OnFactoryUnlock(factoryUnlocked);
    }
}

// Once for the process: a missing service is a fault of how the program was put together.
std::atomic<bool> s_hapticsMissingLogged{false};

// The vibration setting is tested before the service, so a player who has vibration off never
// triggers the warning about a missing service.
void Pulse(services::HapticPulse pulse) {
    if (!GlobalClass::VibrationVoulme) {
        return;
    }
    services::Haptics* haptics = GameServices::Get().haptics;
    if (haptics == nullptr) {
        // exchange returns the former value while setting the flag, so just the first caller sees
        // false and writes the warning, even if two threads arrive together.
        if (!s_hapticsMissingLogged.exchange(true)) {
            engine::log::Warn("GameplayManager: no haptics service; pulses are not given");
        }
        return;
    }
    haptics->Pulse(pulse);
}

}  // namespace

void GameplayManager::Awake() {
    RegisterInstance(this);
    m_creditText.reserve(32);
    m_creditPerMinText.reserve(32);
    factories.clear();
    // The order of this list matters: Initialise turns each position into the factory's index, and
    // the saved count of open factories is read against it.
    node().GetComponentsInChildren<FactoryBase>(factories, true);
}

void GameplayManager::OnDestroy() {
    UnregisterInstance(this);
}

// Hands the scene-set fields to the visitor by name. The factories are absent here because Awake
// collects them from the child nodes.
void GameplayManager::Reflect(engine::FieldVisitor& v) {
    v.Field("creditSaveInterval", creditSaveInterval);
    v.Ref("truckPool", truckPool);
    v.Ref("humanPool", humanPool);
    v.Ref("packagePool", packagePool);
    v.Ref("workerPool", workerPool);
    v.Ref("superWorkerPool", superWorkerPool);
    v.Ref("thiefPool", thiefPool);
    v.Ref("thiefParticlePool", thiefParticlePool);
    v.Ref("normalTruckExitUI", normalTruckExitUI);
    v.Ref("vipTruckExitUI", vipTruckExitUI);
    v.Ref("buildParticles", buildParticles);
    v.Ref("celebrateParticles", celebrateParticles);
    v.Ref("confettiParticles", confettiParticles);
    v.Ref("processLineParticle", processLineParticle);
    v.Ref("trafficPool", trafficPool);
    v.Ref("securityPool", securityPool);
    v.Ref("loadingScreen", loadingScreen);
}

// The order of the steps matters. Tuning goes in before the factories start, the factories start
// before one is made current, and the offline pay needs their income.
void GameplayManager::Initialise() {
    openFactorys.clear();
    openFactorys.reserve(factories.size());  // a factory bought in play joins in this room
    LocalDataManager* save = LocalDataManager::instance();
    if (save != nullptr) {
        // This is a count, not an index: 3 means that factories 0, 1 and 2 are open. Without a
        // save layer it keeps the value it had.
        factoryUnlocked = save->GetPlayerData().factoryUnlocked;
    } else {
        engine::log::Error("GameplayManager: no LocalDataManager in the scene; no saved factories");
    }
    // Every factory learns its index and its prices; every open one starts from its saved levels
    // at the rapid start rate.
    const RConfigManager* tuning = RConfigManager::instance();
    // Closed factories go through this loop as well, because their prices must be known before
    // they can be bought. SetTuningData has to come before CopyTuningData, which otherwise would
    // copy the values from before the tuning arrived.
    for (std::size_t i = 0; i < factories.size(); ++i) {
        factories[i]->factoryindex = static_cast<int>(i);
        if (tuning != nullptr && factories[i]->thisUpgrades != nullptr &&
            i < tuning->factorySmartData.size()) {
            factories[i]->thisUpgrades->SetTuningData(tuning->factorySmartData[i],
                                                      tuning->factoryUpgradeData[i]);
        }
        // A factory opened in play copies its tuning into this room.
        factories[i]->CopyTuningData();
    }
    // The saved count may exceed what the scene holds, so it is capped: a count of 6 in a scene
    // with 4 factories starts 4 and stays within the list.
    const int open = std::min(factoryUnlocked, static_cast<int>(factories.size()));
    for (int i = 0; i < open; ++i) {
        FactoryBase* factory = factories[static_cast<std::size_t>(i)];
        if (save != nullptr) {
            factory->InitFactory(i, save->GetPlayerData(), true);
        }
        openFactorys.push_back(factory);
    }
    if (save != nullptr) {
        ReserveTopLevels(*save);
    }
    if (TrafficManager* traffic = TrafficManager::instance()) {
        traffic->OnFactoryUnlock(factoryUnlocked);
        traffic->InitTrafficManager();
    } else {
        engine::log::Warn("GameplayManager: no TrafficManager in the scene; no traffic");
    }
    // Turns the count into the index of the last opened factory: with 3 open it picks index 2.
    // With none open it asks for -1, which SwitchFactory ignores, so there is no current factory.
    SwitchFactory(factoryUnlocked - 1, true, false);
    // Comes before the boost is restored, because creditPerMin contains boostProdValue as a factor
    // and a running boost would raise the pay for the time away.
    PayOfflineEarnings();
    RestoreBoost();

    const float fixedStep = world().time().fixedDeltaTime();
    // A share of the whole meter per fixed step. With a step of 0.02 s and a loading time of 4 s
    // it is 0.005, so 200 steps, or 4 s, add up to 1. Both times are divisors and must be above
    // zero.
    VIPTruckLoadingSpeed = fixedStep * (1.f / gameData.VIPTruck_Loading_Time);
    VIPTruckWaitingSpeed = fixedStep * (1.f / gameData.VIPTruck_Waiting_Time);
    WorkerMaxSpeed = gameData.Worker_Tap_Speed;

    if (AudioManager* audio = AudioManager::instance()) {
        audio->OnMenuLoad();
    }
    StartRoutine(SaveCreditsLoop());
    CalculateExpediteProducValues();
    // The tutorial decides whether it runs; ads wait for it when it does.
    if (TutorialManager* tutorial = TutorialManager::instance()) {
        tutorial->InitTutorialManager();
    }
    // Read only after the tutorial manager has been initialised, since that call decides whether
    // the tutorial runs. Testing the flag earlier could let the ads start during the tutorial.
    if (!GlobalClass::isTutorialActive) {
        TutorialGameInitComplete();
    }
    MainDirector::RemoveUnUsedAssets();
    if (GamePlayScreen* hud = GamePlayScreen::instance()) {
        hud->InitScreen();
    }
    if (LoadingScreen* screen = LoadingScreen::instance()) {
        screen->DelayExitLoadingScreen();
    } else {
        engine::log::Warn("GameplayManager: no LoadingScreen in the scene");
    }
    // Raised once the factories, the credit and the HUD have been set up, and before the
    // notifications are initialised.
    isInitCompleted = true;
    if (NotificationManager* notifications = NotificationManager::instance()) {
        notifications->InitNotifManager();
    }
    // A negative delay in the tuning data counts as zero.
    Invoke("CheckToShowRateUsScreen", static_cast<float>(std::max(gameData.RateUsPopUpDelay, 0)),
           [this] { CheckToShowRateUsScreen(); });
}

// Runs after the open factories have been started from the save. The caps are fetched once and
// shared by the whole loop, and each factory gets them next to the player's present levels.
void GameplayManager::ReserveTopLevels(LocalDataManager& save) {
    // Every factory, open or not, may reach its top levels in play: what they need is made now,
    // with the scene.
    const PlayerData caps = save.LevelCaps();
    for (FactoryBase* factory : factories) {
        factory->ReserveTopLevels(save.GetPlayerData(), caps);
    }
    // The renderers of lines, workers and trucks not bought yet wake when they are.
    engine::MeshRenderer::ReserveForAll(world());
}

void GameplayManager::CheckToShowRateUsScreen() {
    if (RateUsScreen* screen = RateUsScreen::instance()) {
        screen->ChecktoShowRateUsScreen();
    }
}

// Needs both the save layer and the boost screen. The remaining time is passed on as it is, even
// when nothing is left, so the boost screen has to cope with zero.
void GameplayManager::RestoreBoost() {
    LocalDataManager* save = LocalDataManager::instance();
    BoostScreen* boost = BoostScreen::instance();
    if (save == nullptr || boost == nullptr) {
        return;
    }
    boost->RestoreBoost(save->SavedBoostRemaining());
}

// The rule gives no value when the rate is unusable; that becomes zero here, so callers can add
// the result without a check. For example, 1000 per minute for 60 minutes at a rate of 10 gives
// 60000 x 0.1 = 6000.
BigInteger GameplayManager::OfflineEarnings(const BigInteger& creditPerMin, std::int64_t minutes,
                                            float offlineEarningsRate) {
    if (const auto amount = rules::OfflineEarnings(creditPerMin, minutes, offlineEarningsRate)) {
        return *amount;
    }
    engine::log::Error("GameplayManager: offline earnings rate {} is not a number; nothing paid",
                       offlineEarningsRate);
    return BigInteger();
}

void GameplayManager::PayOfflineEarnings() {
    // The limit itself does not count: 5 minutes away pay nothing, 6 minutes pay for all 6.
    if (offlineMinutes > kOfflineMinutesThreshold) {
        const BigInteger amount =
            OfflineEarnings(creditPerMin, offlineMinutes, gameData.offline_earnings_rate);
        // The money is added before the popup appears, so it does not depend on how the player
        // leaves the popup. offlineMinutes stays set, because the video reward works from it until
        // the popup closes.
        OnSetCredit(amount);
        engine::log::Info("Welcome back: {} min away, {} paid", offlineMinutes, amount.ToString());
        m_welcomeDoubled = false;
        if (WelcomeBackScreen* screen = WelcomeBackScreen::instance()) {
            screen->InitScreen();
            screen->UpdateCreditText(NumberHandler::GetString(amount));
        }
    } else {
        // Adding zero changes no money but still fills the banner and refreshes the markers, which
        // at start-up have not been shown yet.
        OnSetCredit(BigInteger());
    }
}

void GameplayManager::OnWelcomeScreenVideoComplete() {
    // One doubling per showing: a second reward for the same time away pays nothing.
    if (m_welcomeDoubled) {
        engine::log::Warn("Welcome back: the offline earnings were doubled already; nothing paid");
        return;
    }
    const BigInteger amount = OfflineEarnings(creditPerMin, offlineMinutes, gameData.offline_earnings_rate);
    m_welcomeDoubled = true;
    if (WelcomeBackScreen* screen = WelcomeBackScreen::instance()) {
        // Shows the total while only the second half is paid below. If 6000 was paid at start-up,
        // the popup reads 12000 and the credit grows by another 6000.
        screen->UpdateCreditText(NumberHandler::GetString(amount * BigInteger(2)));
    }
    engine::log::Info("Welcome back: doubled, {} paid once more", amount.ToString());
    OnSetCredit(amount);
}

void GameplayManager::OnWelcomeScreenExit() {
    // With no minutes left, OfflineEarnings comes to zero, so this absence cannot be paid for
    // again after the popup has closed.
    offlineMinutes = 0;
}

// Does not ask whether the player can afford a negative amount; callers should test that with
// CheckForSufficientCredit first. The new balance is stored before anything is refreshed, because
// the markers and popups judge prices against it.
void GameplayManager::OnSetCredit(const BigInteger& _addCredit) {
    playerCredit += _addCredit;
    // A charge of 500 against a balance of 300 leaves 0, not -200.
    if (playerCredit.IsNegative()) {
        playerCredit = BigInteger();
    }
    // Writes into the kept string instead of returning a new one, as this runs on every earning.
    NumberHandler::GetString(playerCredit, m_creditText);
    if (TopBannerUI* banner = TopBannerUI::instance()) {
        banner->SetCurrCredit(m_creditText);
    }
    // Spending forces the factories to check their markers again; earnings and the zero refresh
    // leave that to them.
    CheckForUpdateNotif(_addCredit.IsNegative());
    // An open upgrade popup follows the credit: a row becomes buyable the moment it is affordable.
    if (ProductionUpgradeScreen* production = ProductionUpgradeScreen::instance();
        production != nullptr && production->isContentShowing()) {
        production->RefreshScreenData();
    }
    if (TruckUpgradeScreen* trucks = TruckUpgradeScreen::instance();
        trucks != nullptr && trucks->isContentShowing()) {
        trucks->RefreshScreenData();
    }
}

bool GameplayManager::CheckForSufficientCredit(const BigInteger& _checkCredit) const {
    return playerCredit >= _checkCredit;
}

// Has to be called again whenever a factory's output or boostProdValue changes, as creditPerMin is
// a stored result. Outputs of 100 and 250 with a boost of 2 give 700.
void GameplayManager::OnUpdateOutput() {
    BigInteger sum;
    const int open = std::min(factoryUnlocked, static_cast<int>(factories.size()));
    for (int i = 0; i < open; ++i) {
        sum += factories[static_cast<std::size_t>(i)]->currOutput;
    }
    creditPerMin = sum * BigInteger(boostProdValue);
    NumberHandler::GetString(creditPerMin, m_creditPerMinText);
    if (TopBannerUI* banner = TopBannerUI::instance()) {
        banner->SetCreditPerMin(m_creditPerMinText);
    }
}

// The index counts positions in openFactorys, so a factory must be added there before it can be
// switched to.
void GameplayManager::SwitchFactory(int index, bool switchCam, bool isSmooth) {
    // currFactoryIndex starts at 0, so the index alone would make the very first switch to factory
    // 0 look like a repeat. The null test lets that one through.
    if (currFactory != nullptr && index == currFactoryIndex) {
        return;
    }
    if (index < 0 || index >= static_cast<int>(openFactorys.size())) {
        return;
    }
    currFactoryIndex = index;
    currFactory = openFactorys[static_cast<std::size_t>(index)];
    // The forced check brings this factory's flags up to date before ShowUpdateNotif copies them
    // to the HUD; in the other order the badges would show old flags.
    currFactory->CheckUpdateNotifications(true);
    ShowUpdateNotif();
    if (GamePlayScreen* hud = GamePlayScreen::instance()) {
        hud->OnFactorySwitch();
    }
    if (switchCam) {
        if (CameraMove* camera = CameraMove::instance()) {
            camera->ChangeFactoryCam(currFactoryIndex, isSmooth);
        }
        MainDirector::RemoveUnUsedAssets();
    }
}

void GameplayManager::OnUnlockFactory(const BigInteger& factoryCost) {
    // The number of open factories is also the index of the next one: with 2 open, index 2 is the
    // third factory.
    const int index = factoryUnlocked;
    if (index >= kFactoryCount) {
        return;  // every factory is open already
    }
    if (index < 0 || index >= static_cast<int>(factories.size())) {
        engine::log::Error("GameplayManager: factory {} is not in the scene; it cannot be bought", index);
        return;
    }
    // Only the build effect starts here. The factory gets its levels later, when
    // OnUnlockEffectComplete calls InitFactory.
    factories[static_cast<std::size_t>(index)]->UnlockFactoryEffect(index);
    openFactorys.push_back(factories[static_cast<std::size_t>(index)]);
    if (AnalyticManager* analytics = AnalyticManager::instance()) {
        analytics->LogEventForFactoryID("factory_unlocked", index);
        analytics->SendAttribution(AnalyticManager::FactoryUnlockAttribution(index));
    }
    // With no current factory the repeat test in SwitchFactory cannot drop the call. The push
    // above is needed too, since the switch refuses an index beyond openFactorys.
    currFactory = nullptr;
    SwitchFactory(index, true, true);
    // The switch above still showed the badges for the old count. OnSetCredit below shows them
    // again with the new one, so the purchase badge then refers to the factory after this one.
    ++factoryUnlocked;
    TellTraffic(factoryUnlocked);
    // The price is taken before the save, so the credit stored with the new factory (the save
    // writes both in one flush) already has it paid; a kill right after cannot hand it back.
    OnSetCredit(-factoryCost);
    if (LocalDataManager* save = LocalDataManager::instance()) {
        save->GetPlayerData().SetFactoryUnlocked(factoryUnlocked);
        save->SaveUpgrades();
    }
}

void GameplayManager::DebugUnlockFactory(int id) {
    if (id < 0 || id >= static_cast<int>(factories.size())) {
        engine::log::Error("GameplayManager: factory {} is not in the scene; it cannot be opened", id);
        return;
    }
    // factories[i] has factory index i, so an open factory with index `id` is factories[id].
    FactoryBase* factory = factories[static_cast<std::size_t>(id)];
    // Opening the same factory twice would list it twice and raise the count for nothing, so a
    // repeat ends here.
    for (const FactoryBase* open : openFactorys) {
        if (open == factory) {
            return;
        }
    }
    if (LocalDataManager* save = LocalDataManager::instance()) {
        // The last argument is false, unlike at start-up, so the factory does not begin at the
        // rapid start rate.
        factory->InitFactory(id, save->GetPlayerData(), false);
    }
    openFactorys.push_back(factory);
    SwitchFactory(id, true, false);
    ++factoryUnlocked;
    TellTraffic(factoryUnlocked);
    if (LocalDataManager* save = LocalDataManager::instance()) {
        save->GetPlayerData().SetFactoryUnlocked(factoryUnlocked);
        save->SaveUpgrades();
    }
}

// Second half of a purchase: OnUnlockFactory has already counted, charged and saved the factory,
// and here it gets its levels from the player's record. An index outside the list is ignored.
void GameplayManager::OnUnlockEffectComplete(int factoryId) {
    if (factoryId < 0 || factoryId >= static_cast<int>(factories.size())) {
        return;
    }
    if (LocalDataManager* save = LocalDataManager::instance()) {
        factories[static_cast<std::size_t>(factoryId)]->InitFactory(factoryId, save->GetPlayerData(), false);
    }
    // The glide to the new site took the camera from the player; the site is open, so hand it back.
    if (CameraMove* camera = CameraMove::instance()) {
        camera->isEnabled = true;
    }
}

PlayerData* GameplayManager::GetPlayerData() const {
    LocalDataManager* save = LocalDataManager::instance();
    // Points at the save layer's own record, not a copy, so changes made through it are what
    // SaveUpgrades stores. The save layer keeps ownership.
    return save != nullptr ? &save->GetPlayerData() : nullptr;
}

void GameplayManager::SaveUpgrades() {
    if (LocalDataManager* save = LocalDataManager::instance()) {
        save->SaveUpgrades();
    }
}

void GameplayManager::SaveSounds() {
    if (LocalDataManager* save = LocalDataManager::instance()) {
        save->SaveSounds();
    }
}

void GameplayManager::SaveBoostTime(int boostTime) {
    if (LocalDataManager* save = LocalDataManager::instance()) {
        save->SaveBoostTime(boostTime);
    }
}

services::PreferenceStore* GameplayManager::SaveStore() {
    LocalDataManager* save = LocalDataManager::instance();
    return save != nullptr ? &save->Store() : nullptr;
}

std::chrono::system_clock::time_point GameplayManager::SaveClockNow() const {
    const LocalDataManager* save = LocalDataManager::instance();
    return save != nullptr ? save->Now() : std::chrono::system_clock::now();
}

void GameplayManager::SaveTutorialState(int state) {
    if (LocalDataManager* save = LocalDataManager::instance()) {
        save->SaveTutorialState(state);
    }
}

// Initialise calls this itself when no tutorial is active; otherwise the call is left until the
// tutorial permits it.
void GameplayManager::TutorialGameInitComplete() {
    if (AdsManager* ads = AdsManager::instance()) {
        ads->GameInitComplete();
    }
}

void GameplayManager::TutorialOpenProductionScreen() {
    if (ProductionUpgradeScreen* screen = ProductionUpgradeScreen::instance();
        screen != nullptr && !factories.empty()) {
        screen->InitFactoryUpgradeScreen(factories.front());
    }
}

void GameplayManager::TutorialOpenDistributionScreen() {
    if (TruckUpgradeScreen* screen = TruckUpgradeScreen::instance();
        screen != nullptr && !factories.empty()) {
        screen->InitTruckUpgradeScreen(factories.front());
    }
}

void GameplayManager::TutorialOpenHireManagerScreen() {
    if (HireManagerScreen* screen = HireManagerScreen::instance(); screen != nullptr && !factories.empty()) {
        screen->InitHireManagerScreen(factories.front());
    }
}

void GameplayManager::TutorialOpenBuyFactoryScreen() {
    if (FactoryPurchaseScreen* screen = FactoryPurchaseScreen::instance();
        screen != nullptr && factories.size() > 1) {
        screen->InitFactoryPurchaseScreen(factories[1]);
    }
}

void GameplayManager::OpenFactoryPurchaseScreen(FactoryBase* factory) {
    if (FactoryPurchaseScreen* screen = FactoryPurchaseScreen::instance()) {
        screen->InitFactoryPurchaseScreen(factory);
    } else {
        engine::log::Info("GameplayManager: no factory purchase screen in the scene");
    }
}

void GameplayManager::RefreshHireManagerScreen() {
    if (HireManagerScreen* screen = HireManagerScreen::instance()) {
        screen->RefreshScreenData();
    }
}

void GameplayManager::TutorialBoostProduction() {
    if (!factories.empty() && factories.front() != nullptr) {
        factories.front()->BoostProduction(0);
    }
}

void GameplayManager::CheckForUpdateNotif(bool isForced) {
    // The markers live on the factories: the current one and, while one is closed, the next.
    if (currFactory != nullptr) {
        currFactory->CheckUpdateNotifications(isForced);
    }
    // factoryUnlocked is the index of the first closed factory. With all six open, or with fewer
    // in the scene, there is no such entry and the step is skipped.
    if (factoryUnlocked < kFactoryCount && factoryUnlocked < static_cast<int>(factories.size())) {
        factories[static_cast<std::size_t>(factoryUnlocked)]->CheckUpdateNotifications(isForced);
    }
    ShowUpdateNotif();
}

void GameplayManager::HideExpeditOffers() {
    if (GamePlayScreen* hud = GamePlayScreen::instance()) {
        hud->HideExpeditLoadingProductionGO();
    }
}

// Only copies flags, without working them out again, so CheckUpdateNotifications must have run
// first. Without a current factory the production and distribution badges go off.
void GameplayManager::ShowUpdateNotif() {
    GamePlayScreen* hud = GamePlayScreen::instance();
    if (hud == nullptr) {
        return;
    }
    hud->SetProductNotif(currFactory != nullptr && currFactory->productNotifShown());
    hud->SetDistributionNotif(currFactory != nullptr && currFactory->distribNotifShown());
    // The two bounds stand before the list access, and && stops at the first false one, so an
    // index past the end is never read.
    const bool nextAffordable = factoryUnlocked < kFactoryCount &&
                                factoryUnlocked < static_cast<int>(factories.size()) &&
                                factories[static_cast<std::size_t>(factoryUnlocked)]->factoryNotifShown();
    hud->SetFactoryNotif(nextAffordable);
}

void GameplayManager::CalculateExpediteProducValues() {
    // Checked first because the interval cannot be worked out from an unusable start value. On
    // failure the expedite values stay as they were, which is zero at start-up.
    if (!rules::HasProductInterval(gameData)) {
        engine::log::Error("GameplayManager: FactorySpeed_StartVal is {}; no expedite production values",
                           gameData.FactorySpeed_StartVal);
        return;
    }
    // The interval and package speed of the tenth speed level.
    const float interval = rules::ProductInterval(gameData, 10);
    const float speed = rules::PackageSpeed(gameData, 10);
    expProductionProductInterval = interval;
    prevProductionProductInterval = interval;
    expProductionPackageSpeed = speed;
    prevProductionPackageSpeed = speed;
}

void GameplayManager::ResetFactorySpeed() {
    for (FactoryBase* factory : openFactorys) {
        factory->ResetFactorySpeedAfterInitSpeed();
    }
}

// Runs for as long as the routine lives and waits before each save, so a sudden kill can lose the
// earnings of about one interval. The interval is read anew on each round, so a change applies
// from the next wait.
engine::Routine GameplayManager::SaveCreditsLoop() {
    for (;;) {
        if (creditSaveInterval > 0) {
            co_await engine::Seconds{static_cast<double>(creditSaveInterval)};
        } else {
            // An interval of zero or less saves once per frame. Without this wait the loop would
            // never give control back.
            co_await engine::NextFrame{};
        }
        if (LocalDataManager* save = LocalDataManager::instance()) {
            save->SaveCredits(playerCredit);
        }
        MainDirector::RemoveUnUsedAssets();
    }
}

void GameplayManager::OnButtonClick() {
    Pulse(services::HapticPulse::Selection);
    if (AudioManager* audio = AudioManager::instance()) {
        audio->PlayMouseClickSound();
    }
}

void GameplayManager::OnThiefSteal() {
    Pulse(services::HapticPulse::Warning);
}

// A null argument gives false even when no factory is on screen, so two nulls do not count as a
// match.
bool GameplayManager::IsActiveFactory(const FactoryBase* _base) {
    const FactoryBase* onScreen = FactoryOnScreen();
    return onScreen != nullptr && onScreen == _base;
}

FactoryBase* GameplayManager::FactoryOnScreen() {
    const GameplayManager* manager = instance();
    return manager != nullptr ? manager->currFactory : nullptr;
}

FactoryBase* GameplayManager::FirstFactory() {
    const GameplayManager* manager = instance();
    // The && binds tighter than the ?:, so the list is touched only when a manager exists and has
    // factories.
    return manager != nullptr && !manager->factories.empty() ? manager->factories.front() : nullptr;
}

}  // namespace game
