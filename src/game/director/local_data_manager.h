#pragma once

// The save layer: keeps the player's progress in the preference store. It creates the saved record
// on the first launch, loads it (and the credit, settings and tutorial step) at start-up, writes it
// at the save points, measures the time the player was away when the game comes back to the
// foreground and counts consecutive play days.
//
// Keys and value forms (integer arrays are their decimal entries joined by "|", moments are
// DateStamp texts):
//   FirstTimeKey (int 0, present once a game exists), FactoryUnlocked (int), ManagerCount,
//   ManagerVideoCount, CurrentSubProduct, CurrentProduct, ProcessLinesUnlocked, ProcessUnitSpeed,
//   WorkerCount, WorkerSpeed, WorkerCapacity, TruckCount, TruckLoadSpeed, TruckCapacity (arrays),
//   PlayerCredit (plain decimal money text), MusicVol, SoundVol, VibVol, TutorialState,
//   ConsecutiveDays (ints), PauseTime, LastSaveDate, BoostTime (moments), TotalBoostTime
//   (decimal text).
//
// Credit and upgrade levels are always stored together: every SaveUpgrades, pause and quit
// writes the current credit in the same flush, so a purchase can never be kept without its price.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/fixed_text.h"
#include "engine/scene/world.h"
#include "game/rules/big_integer.h"
#include "game/rules/player_data.h"

namespace services {
class PreferenceStore;
class MemoryPreferenceStore;
}  // namespace services

namespace game {

struct GameData;

class LocalDataManager : public engine::Component, public engine::Singleton<LocalDataManager> {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr std::string_view kFirstTimeKey = "FirstTimeKey";
    static constexpr std::string_view kFactoryUnlockedKey = "FactoryUnlocked";
    static constexpr std::string_view kManagerCountKey = "ManagerCount";
    static constexpr std::string_view kManagerVideoCountKey = "ManagerVideoCount";
    static constexpr std::string_view kCurrentSubProductKey = "CurrentSubProduct";
    static constexpr std::string_view kCurrentProductKey = "CurrentProduct";
    static constexpr std::string_view kProcessLinesUnlockedKey = "ProcessLinesUnlocked";
    static constexpr std::string_view kProcessUnitSpeedKey = "ProcessUnitSpeed";
    static constexpr std::string_view kWorkerCountKey = "WorkerCount";
    static constexpr std::string_view kWorkerSpeedKey = "WorkerSpeed";
    static constexpr std::string_view kWorkerCapacityKey = "WorkerCapacity";
    static constexpr std::string_view kTruckCountKey = "TruckCount";
    static constexpr std::string_view kTruckLoadSpeedKey = "TruckLoadSpeed";
    static constexpr std::string_view kTruckCapacityKey = "TruckCapacity";
    static constexpr std::string_view kPlayerCreditKey = "PlayerCredit";
    static constexpr std::string_view kMusicVolKey = "MusicVol";
    static constexpr std::string_view kSoundVolKey = "SoundVol";
    static constexpr std::string_view kVibVolKey = "VibVol";
    static constexpr std::string_view kTutorialStateKey = "TutorialState";
    static constexpr std::string_view kPauseTimeKey = "PauseTime";
    static constexpr std::string_view kConsecutiveDaysKey = "ConsecutiveDays";
    static constexpr std::string_view kLastSaveDateKey = "LastSaveDate";
    static constexpr std::string_view kTotalBoostTimeKey = "TotalBoostTime";
    static constexpr std::string_view kBoostTimeKey = "BoostTime";
    // Game seconds between a day-count save and its analytics event.
    static constexpr float kConsecDaysLogDelaySeconds = 2.f;

    LocalDataManager();
    ~LocalDataManager() override;

    void Awake() override;
    // The game coming to the foreground as it starts: measures the time away before the saved
    // progress is loaded (see OnApplicationPause).
    void Start() override;
    void OnDestroy() override;

    // Loads the saved progress (Load) and hands back to the start-up director.
    void InitLocalDataManager();
    // Reads the whole save, creating and storing a new game's record on the first launch. Sets the
    // sound settings, the game manager's credit and the saved record. Reserves every key of the
    // save first (ReserveKeys).
    void Load();
    // Makes room in the store for every key the game writes, so that writing one in play for the
    // first time (a tutorial step, a rate-us answer, a boost's moment) allocates nothing. Writes
    // nothing: what is saved and read stays as it was.
    void ReserveKeys();

    PlayerData& GetPlayerData() { return m_DataObject; }
    // The game manager's tuning record (its defaults when there is no game manager).
    const GameData& GetGameData() const;

    // Every save operation ends with one flush of the store.
    // The saved record and the current credit.
    void SaveUpgrades();
    void SaveCredits(const BigInteger& _credit);
    void SaveSounds();
    void SaveTutorialState(int state);
    void SaveBoostTime(int boostTime);
    // Also reports the day count to analytics two seconds later (DelayLogConsecDays).
    void SaveConsecDays(int _consecDays);
    void DelayLogConsecDays();

    // The application goes to the background (true) or comes back (false). Going away stores the
    // moment and the credit; coming back sets the game manager's offlineMinutes to the whole
    // minutes since then and moves the day streak.
    void OnApplicationPause(bool pauseStatus);
    // The application quits: the moment and the credit, flushed.
    void OnApplicationQuit();

    // The tutorial step read by the last Load (0 before any).
    int LoadedTutorialState() const { return m_tutorialState; }
    int ConsecDaysPlayed() const { return consecDaysPlayed; }
    // True once Load has put the saved credit in the game manager.
    bool IsLoaded() const { return m_creditLoaded; }

    // The wall clock of time stamps (the system clock by default; tests set their own).
    void SetClock(Clock clock);

    // "1|2|3": the entries joined by "|", put together in place (every entry of any value fits).
    static constexpr std::size_t kLevelsTextRoom = PlayerData::kEntries * 12;
    static engine::FixedText<kLevelsTextRoom> JoinLevels(const PlayerData::Levels& levels);

    // The preference store the save uses (its own memory store when the program gave none).
    services::PreferenceStore& Store();
    // The wall clock's now.
    std::chrono::system_clock::time_point Now() const;
    // The top level of every upgrade of every factory in the tuning in place.
    PlayerData LevelCaps() const;
    // The boost saved by SaveBoostTime less the real time since it was granted, in seconds; 0
    // when none is saved or its moment does not read.
    double SavedBoostRemaining();

  private:
    // The moment stored under `key`; now when it is absent or does not parse.
    std::chrono::system_clock::time_point ReadMoment(std::string_view key,
                                                     std::chrono::system_clock::time_point now);
    PlayerData::Levels ReadLevels(std::string_view key, int defaultValue);
    // Brings every saved level into what the tuning in place can reach, one warning line per key;
    // true when a level changed.
    bool ClampToTuning(PlayerData& record) const;
    void WriteCredit(const BigInteger& credit);
    void WriteCurrentCredit();
    void Flush();
    void OnPause();
    void OnResume();

    PlayerData m_DataObject;
    int consecDaysPlayed = 0;
    int m_tutorialState = 0;
    bool m_creditLoaded = false;
    bool m_warnedNoManager = false;
    Clock m_clock;
    std::unique_ptr<services::MemoryPreferenceStore> m_ownStore;
    // The credit's text as last written, kept for its room.
    std::string m_creditText;
};

}  // namespace game
