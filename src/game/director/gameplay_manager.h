#pragma once

// The central game state: the player's money (credit), the six factories and which of them are
// open, credit per minute, offline earnings, the periodic credit save, switching between factories
// and buying the next one.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "game/rules/big_integer.h"
#include "game/rules/game_data.h"
#include "game/rules/game_settings.h"

namespace engine {
class ParticleSystem;
}

namespace services {
class PreferenceStore;
}

namespace game {

class FactoryBase;
class GameObjectPool;
class PlayerData;
class HumanPool;
class LocalDataManager;
class TrafficPool;
class TruckExitUIPool;
class TruckPool;

// The speeds of one world that the game manager sets from the tuning data.
struct GameplaySpeeds {
    float WorkerMaxSpeed = 0.f;
    float VIPTruckLoadingSpeed = 0.f;
    float VIPTruckWaitingSpeed = 0.f;
};

class GameplayManager : public engine::Component, public engine::Singleton<GameplayManager> {
  public:
    // Number of factories of the game, in opening order: candy, watch, mobile, teddy, cola, cheese.
    static constexpr int kFactoryCount = 6;
    // Offline earnings are paid when the player was away longer than this many minutes.
    static constexpr std::int64_t kOfflineMinutesThreshold = 5;

    // A worker's speed after a tap; set at initialisation from the tuning data.
    static constexpr auto WorkerMaxSpeed = engine::FieldOf(&GameplaySpeeds::WorkerMaxSpeed);
    // Fill added to a VIP truck's loading and waiting meters per fixed step.
    static constexpr auto VIPTruckLoadingSpeed = engine::FieldOf(&GameplaySpeeds::VIPTruckLoadingSpeed);
    static constexpr auto VIPTruckWaitingSpeed = engine::FieldOf(&GameplaySpeeds::VIPTruckWaitingSpeed);

    bool isInitCompleted = false;
    // Seconds between two saves of the credit (scene-set).
    int creditSaveInterval = 10;
    // Multiplier of credit per minute: 2 while the production boost runs.
    int boostProdValue = 1;
    // Product interval and package speed used while expedite production runs.
    float expProductionProductInterval = 0.f;
    float expProductionPackageSpeed = 0.f;

    // Pools and shared effects (scene-set).
    TruckPool* truckPool = nullptr;
    HumanPool* humanPool = nullptr;
    GameObjectPool* packagePool = nullptr;
    GameObjectPool* workerPool = nullptr;
    GameObjectPool* superWorkerPool = nullptr;
    GameObjectPool* thiefPool = nullptr;
    GameObjectPool* thiefParticlePool = nullptr;
    engine::ParticleSystem* buildParticles = nullptr;
    engine::ParticleSystem* celebrateParticles = nullptr;
    engine::ParticleSystem* confettiParticles = nullptr;
    engine::ParticleSystem* processLineParticle = nullptr;
    // The owner of the traffic-car pools (scene-set).
    TrafficPool* trafficPool = nullptr;
    // The labels that rise from normal and VIP trucks as they pay (scene-set).
    TruckExitUIPool* normalTruckExitUI = nullptr;
    TruckExitUIPool* vipTruckExitUI = nullptr;

    // All six factories in factory order (the factory components among this object's children),
    // and the open ones in opening order.
    std::vector<FactoryBase*> factories;
    GameObjectPool* securityPool = nullptr;
    GameSettings gameSettings;
    GameData gameData;
    // The loading screen's object (scene-set).
    engine::Node* loadingScreen = nullptr;
    std::vector<FactoryBase*> openFactorys;

    // The player's money; never below 0 after OnSetCredit.
    BigInteger playerCredit;
    // Output per minute of the open factories times boostProdValue.
    BigInteger creditPerMin;
    int factoryUnlocked = 0;
    // Minutes away, as measured by the save layer at the last resume.
    std::int64_t offlineMinutes = 0;
    FactoryBase* currFactory = nullptr;
    int currFactoryIndex = 0;

    // Direct access to the credit: no floor, no display, no markers.
    const BigInteger& PlayerCredit() const { return playerCredit; }
    void PlayerCredit(BigInteger value) { playerCredit = std::move(value); }
    FactoryBase* CurrFactory() const { return currFactory; }
    void CurrFactory(FactoryBase* factory) { currFactory = factory; }

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    // Called once at start-up when the tuning data and the save are loaded.
    void Initialise();

    // The only way money changes in play: earnings are positive, purchases negative, zero
    // refreshes the display. The credit never goes below zero.
    void OnSetCredit(const BigInteger& _addCredit);
    // True when the credit covers the price (equality is enough).
    bool CheckForSufficientCredit(const BigInteger& _checkCredit) const;
    // Recomputes credit per minute from the open factories' output.
    void OnUpdateOutput();

    // Makes the open factory `index` the current one; a repeat of the current index or an index
    // that is not open is ignored.
    void SwitchFactory(int index, bool switchCam, bool isSmooth);
    // Buys the next factory for `factoryCost`; with all six open it does nothing.
    void OnUnlockFactory(const BigInteger& factoryCost);
    // The build animation of the factory `factoryId` has ended: it opens.
    void OnUnlockEffectComplete(int factoryId);
    // Opens factory `id` (0..5) at once, free and without the build animation; ignored when it is
    // already open.
    void DebugUnlockFactory(int id);

    // The saved record of the save layer, and its save with the current credit (what a factory's
    // upgrade handler writes and saves); null and nothing when the scene has no save layer.
    PlayerData* GetPlayerData() const;
    void SaveUpgrades();
    // The save layer's other entries the screens use: the sound settings, the boost, the
    // preference store (the rating prompt's answers) and the save's wall clock. Without a save
    // layer the saves do nothing, the store is null and the clock is the system's.
    void SaveSounds();
    void SaveBoostTime(int boostTime);
    services::PreferenceStore* SaveStore();
    std::chrono::system_clock::time_point SaveClockNow() const;
    // The tutorial's entries to the save layer and the ads policy: its step saved under
    // "TutorialState", and the game declared ready for interstitials (nothing without them).
    void SaveTutorialState(int state);
    void TutorialGameInitComplete();
    // The tutorial's boost: line 0 of the first factory.
    void TutorialBoostProduction();
    // The tutorial's popups: hiring the first factory's manager, buying the second factory.
    void TutorialOpenHireManagerScreen();
    // ...and the first factory's production and distribution popups.
    void TutorialOpenProductionScreen();
    void TutorialOpenDistributionScreen();
    void TutorialOpenBuyFactoryScreen();
    // The factories' way to their popups: the purchase popup for the next factory's lot (tapped
    // in the world), and the hire popup's refresh after a paid-out manager video.
    void OpenFactoryPurchaseScreen(FactoryBase* factory);
    void RefreshHireManagerScreen();
    // The rating prompt's check, run once per launch some time after start-up.
    void CheckToShowRateUsScreen();

    // Refreshes the upgrade-available markers after a credit change.
    void CheckForUpdateNotif(bool isForced);
    // Shows the markers as the factories last set them on the HUD's badges.
    void ShowUpdateNotif();
    // A VIP truck of the current factory has finished loading: the HUD's expedite offers end.
    void HideExpeditOffers();
    // Process-line interval and package speed of the top speed level, for expedite production.
    void CalculateExpediteProducValues();
    // Ends the rapid start of the open factories.
    void ResetFactorySpeed();

    // The reward of the welcome-back video: the offline amount once more.
    void OnWelcomeScreenVideoComplete();
    // The welcome-back screen has closed.
    void OnWelcomeScreenExit();
    void OfflineCredit(long _offlineMins) { offlineMinutes = _offlineMins; }

    // The money paid for `minutes` away: creditPerMin x minutes, exactly, times the single-precision
    // factor rate / 100, truncated toward zero. Goes through a double as the game always has; when
    // that double would leave its range the amount is worked out exactly instead.
    static BigInteger OfflineEarnings(const BigInteger& creditPerMin, std::int64_t minutes,
                                      float offlineEarningsRate);

    // Click feedback of every button and tap: a selection pulse when vibration is on.
    static void OnButtonClick();
    // A thief took a package: a warning pulse when vibration is on.
    static void OnThiefSteal();
    // True when `_base` is the factory on screen.
    static bool IsActiveFactory(const FactoryBase* _base);
    // The factory on screen in the current world (null without a game manager).
    static FactoryBase* FactoryOnScreen();
    // The first factory of the current world (where the tutorial's lessons are given), or null.
    static FactoryBase* FirstFactory();

  private:
    engine::Routine SaveCreditsLoop();
    // Once the open factories have started: room and pooled copies for every factory's top
    // levels (FactoryBase::ReserveTopLevels).
    void ReserveTopLevels(LocalDataManager& save);
    // Offline earnings at start-up: paid when away more than five minutes, with the welcome-back
    // popup.
    void PayOfflineEarnings();
    // A boost saved before the restart resumes, less the real time since it was granted.
    void RestoreBoost();
    // The welcome-back video has paid out for this showing of the popup.
    bool m_welcomeDoubled = false;

    // The display texts of the credit and the credit per minute, kept so writing them allocates
    // nothing once they have room.
    std::string m_creditText;
    std::string m_creditPerMinText;
    // Private copies of the expedite values.
    float prevProductionProductInterval = 0.f;
    float prevProductionPackageSpeed = 0.f;
};

}  // namespace game
