/*
 * Moves the player's progress between memory and a key-value preference store, and works out the
 * time away, the day streak and what is left of a boost from saved time stamps. At start-up the
 * keys are reserved and the time away is measured. InitLocalDataManager then runs Load, which
 * fills the settings, the tutorial step, the credit and m_DataObject, and passes control back to
 * the director. The credit itself lives in GameplayManager, so m_creditLoaded holds back the
 * periodic writes until Load has placed the stored amount there. Stored text that does not read is
 * replaced by a default and logged rather than stopping the load.
 */
#include "game/director/local_data_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "engine/core/log.h"
#include "game/director/gameplay_manager.h"
#include "game/director/main_director.h"
#include "game/director/notification_manager.h"
#include "game/director/r_config_manager.h"
#include "game/rules/date_stamp.h"
#include "game/rules/game_data.h"
#include "game/screens/rate_us_screen.h"
#include "game/tutorial/tutorial_manager.h"
#include "game/world/analytic_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/prefs/memory_preference_store.h"
#include "services/prefs/preference_store.h"

namespace game {

namespace chr = std::chrono;

namespace {

// A piece of a stored array: a decimal integer with an optional sign and surrounding blanks.
bool ParseDecimalInt(std::string_view text, int& out) {
    // The cast matters: isspace is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())) != 0) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.remove_suffix(1);
    }
    // from_chars accepts a leading minus but not a plus, so the plus is removed by hand. Without
    // the second check "+-5" would then read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return false;
        }
    }
    if (text.empty()) {
        return false;
    }
    int value = 0;
    // The number must use up the whole piece: "12x" stops at the x and is refused, and so is a
    // value too large for an int.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return false;
    }
    // Written on success alone, so a failed parse leaves the caller's variable as it was.
    out = value;
    return true;
}

}  // namespace

LocalDataManager::LocalDataManager() {
    // Room for the text of any credit that fits inline, sign included, so that the periodic credit
    // save writes it without allocating.
    m_creditText.reserve(BigInteger::kInlineDigits + 1);
}
// Defined here and not in the header because m_ownStore's type is only forward declared there, and
// unique_ptr needs the complete type to delete it.
LocalDataManager::~LocalDataManager() = default;

void LocalDataManager::Awake() {
    RegisterInstance(this);
}

void LocalDataManager::Start() {
    // Must come before OnResume, which can already write the streak keys through SaveConsecDays.
    // That write leaves kFirstTimeKey alone, so Load still recognises a new game afterwards.
    ReserveKeys();
    OnResume();
}

void LocalDataManager::OnDestroy() {
    UnregisterInstance(this);
}

void LocalDataManager::SetClock(Clock clock) {
    m_clock = std::move(clock);
}

chr::system_clock::time_point LocalDataManager::Now() const {
    // An empty std::function tests false, so the system clock is used until SetClock gives
    // another.
    return m_clock ? m_clock() : chr::system_clock::now();
}

services::PreferenceStore& LocalDataManager::Store() {
    // The shared store is looked up on every call and wins whenever it is present. The memory
    // store is created once, which also limits the error to one line; nothing copies its values to
    // a shared store that appears later.
    if (services::PreferenceStore* prefs = GameServices::Get().prefs) {
        return *prefs;
    }
    if (!m_ownStore) {
        engine::log::Error("LocalDataManager: no preference store; progress is kept for this run only");
        m_ownStore = std::make_unique<services::MemoryPreferenceStore>();
    }
    return *m_ownStore;
}

const GameData& LocalDataManager::GetGameData() const {
    if (GameplayManager* manager = GameplayManager::instance()) {
        return manager->gameData;
    }
    // Static, so that the returned reference stays valid after the call. When a manager exists the
    // reference points into it and lives no longer than it does.
    static const GameData defaults;
    return defaults;
}

void LocalDataManager::InitLocalDataManager() {
    // Load has to finish first: LocalDataLoadComplete goes straight on to
    // GameplayManager::Initialise, which would otherwise run without the saved credit and levels.
    Load();
    if (MainDirector* director = MainDirector::instance()) {
        director->LocalDataLoadComplete();
    } else {
        engine::log::Error("LocalDataManager: no MainDirector to hand the loaded progress to");
    }
}

void LocalDataManager::ReserveKeys() {
    using Kind = services::PreferenceStore::Kind;
    struct SavedKey {
        std::string_view key;
        Kind kind;
    };
    // Each kind has to match the setter used for that key; kTotalBoostTimeKey, for example, holds
    // a number but is saved as text. A new saved key needs a row here too, or its first write in
    // play may allocate.
    static constexpr SavedKey kSavedKeys[] = {
        {kFirstTimeKey, Kind::kInt},
        {kFactoryUnlockedKey, Kind::kInt},
        {kManagerCountKey, Kind::kString},
        {kManagerVideoCountKey, Kind::kString},
        {kCurrentSubProductKey, Kind::kString},
        {kCurrentProductKey, Kind::kString},
        {kProcessLinesUnlockedKey, Kind::kString},
        {kProcessUnitSpeedKey, Kind::kString},
        {kWorkerCountKey, Kind::kString},
        {kWorkerSpeedKey, Kind::kString},
        {kWorkerCapacityKey, Kind::kString},
        {kTruckCountKey, Kind::kString},
        {kTruckLoadSpeedKey, Kind::kString},
        {kTruckCapacityKey, Kind::kString},
        {kPlayerCreditKey, Kind::kString},
        {kMusicVolKey, Kind::kInt},
        {kSoundVolKey, Kind::kInt},
        {kVibVolKey, Kind::kInt},
        {kTutorialStateKey, Kind::kInt},
        {kPauseTimeKey, Kind::kString},
        {kConsecutiveDaysKey, Kind::kInt},
        {kLastSaveDateKey, Kind::kString},
        {kTotalBoostTimeKey, Kind::kString},
        {kBoostTimeKey, Kind::kString},
        {TutorialManager::kAngryCustTutKey, Kind::kInt},
        {RateUsScreen::kStarsKey, Kind::kInt},
        {RateUsScreen::kVersionKey, Kind::kString},
        {RateUsScreen::kMaybeDateKey, Kind::kString},
    };
    services::PreferenceStore& prefs = Store();
    for (const SavedKey& saved : kSavedKeys) {
        prefs.Reserve(saved.key, saved.kind);
    }
}

void LocalDataManager::Load() {
    // Load does not depend on Start having run, or on the store still being the one Start reserved
    // keys in.
    ReserveKeys();
    services::PreferenceStore& prefs = Store();
    const GameData& data = GetGameData();
    GameplayManager* manager = GameplayManager::instance();

    // 1. A new game: its record and its credit are stored before anything is read back.
    if (!prefs.HasKey(kFirstTimeKey)) {
        engine::log::Info("first time saving");
        m_DataObject = PlayerData::NewGame(data);
        BigInteger startCredit;
        // A start credit in the tuning that does not parse gives the new game 0.
        if (!BigInteger::TryParse(data.StartPlayerCredit, startCredit)) {
            startCredit = 0;
        }
        if (manager != nullptr) {
            manager->playerCredit = startCredit;
        }
        // Has to be set before SaveUpgrades, since WriteCurrentCredit would otherwise return early
        // and the start credit would not be stored. SaveUpgrades also writes kFirstTimeKey, so
        // later loads from this store skip the branch.
        m_creditLoaded = true;
        SaveUpgrades();
    }

    // 2. Settings.
    GlobalClass::MusicVoulme = prefs.GetInt(kMusicVolKey, 1);
    GlobalClass::SoundVoulme = prefs.GetInt(kSoundVolKey, 1);
    // Vibration is on when the key is absent or holds 1; any other stored number turns it off.
    GlobalClass::VibrationVoulme = prefs.GetInt(kVibVolKey, 1) == 1;

    // 3. The tutorial step, for the tutorial to take when it starts.
    m_tutorialState = prefs.GetInt(kTutorialStateKey, 0);
    // A tutorial manager that is already there gets the step at once; one that comes later can ask
    // LoadedTutorialState.
    if (TutorialManager* tutorial = TutorialManager::instance()) {
        tutorial->SetCurrentState(m_tutorialState);
    }

    // 4. Credit: the start credit when none is stored, 0 when the stored text is not money.
    const std::string creditText = prefs.GetString(kPlayerCreditKey, data.StartPlayerCredit);
    BigInteger credit;
    if (!BigInteger::TryParseOutside(creditText, credit)) {
        // The text may have come from the tuning's start credit instead of the save, so the
        // warning is given just when a stored value is at fault.
        if (prefs.HasKey(kPlayerCreditKey)) {
            engine::log::Warn("Saved \"{}\" is not an amount of money; the credit starts at 0",
                              kPlayerCreditKey);
        }
        credit = 0;
    }
    if (manager != nullptr) {
        manager->playerCredit = credit;
    } else if (!m_warnedNoManager) {
        m_warnedNoManager = true;
        engine::log::Error("LocalDataManager: no GameplayManager to take the credit");
    }
    m_creditLoaded = true;

    // 5. The record, as stored.
    PlayerData record;
    record.factoryUnlocked = prefs.GetInt(kFactoryUnlockedKey, 1);
    // The level arrays have one entry more than there are factories, so valid factory numbers run
    // from 1 to kEntries - 1. A stored 0 becomes 1, and a number past the end becomes the last
    // factory.
    constexpr int kFactories = static_cast<int>(PlayerData::kEntries) - 1;
    if (record.factoryUnlocked < 1 || record.factoryUnlocked > kFactories) {
        const int stored = record.factoryUnlocked;
        record.factoryUnlocked = stored < 1 ? 1 : kFactories;
        engine::log::Warn("Saved \"{}\" is {}, outside 1..{}; using {}", kFactoryUnlockedKey, stored,
                          kFactories, record.factoryUnlocked);
    }
    // The second argument serves twice: it fills the whole array when the key is absent, and
    // stands in for any single entry that does not read.
    record.managerCount = ReadLevels(kManagerCountKey, 1);
    record.managerVideoCount = ReadLevels(kManagerVideoCountKey, 0);
    record.currSubProduct = ReadLevels(kCurrentSubProductKey, 1);
    record.currProduct = ReadLevels(kCurrentProductKey, 0);
    record.processLinesUnlocked = ReadLevels(kProcessLinesUnlockedKey, data.ProductUnit_StartVal);
    record.processUnitSpeed = ReadLevels(kProcessUnitSpeedKey, 1);
    record.workerCount = ReadLevels(kWorkerCountKey, data.WorkerCount_StartVal);
    record.workerSpeed = ReadLevels(kWorkerSpeedKey, 1);
    record.workerCapacity = ReadLevels(kWorkerCapacityKey, data.WorkerCapacity_StartVal);
    record.trucksCount = ReadLevels(kTruckCountKey, data.TruckCount_StartVal);
    record.truckLoadSpeed = ReadLevels(kTruckLoadSpeedKey, 1);
    record.truckCapacity = ReadLevels(kTruckCapacityKey, data.TruckCap_StartVal + 1);
    // Clamping works on the local record, so m_DataObject never takes on the out-of-range levels.
    // The assignment must still precede SaveUpgrades, which writes m_DataObject and not the local
    // copy.
    const bool clamped = ClampToTuning(record);
    m_DataObject = record;
    if (clamped) {
        SaveUpgrades();  // the save keeps the levels the game plays with
    }
}

PlayerData LocalDataManager::LevelCaps() const {
    // Worked out afresh on each call, so the caps follow the tuning in force at that moment. With
    // no loader they come from the game data alone, with the smart-data flag off.
    const RConfigManager* loader = RConfigManager::instance();
    return loader != nullptr ? PlayerData::LevelCaps(GetGameData(), loader->factorySmartData,
                                                     loader->factoryUpgradeData, GlobalClass::isSmartData)
                             : PlayerData::LevelCaps(GetGameData(), {}, {}, false);
}

bool LocalDataManager::ClampToTuning(PlayerData& record) const {
    // Levels past what the tuning sells (or below 0) come from a damaged or edited save or stage:
    // no loop or pool of the start-up may run once per such level.
    const PlayerData caps = LevelCaps();
    // Collects the notes by key so that a damaged array gives one warning instead of one per
    // factory. A level of 99 with a cap of 50 adds "factory 2: 99 -> 50" to its key's note.
    std::map<std::string, std::string, std::less<>> changes;
    record.Clamp(caps, [&changes](const char* array, std::size_t factory, int stored, int clamped) {
        std::string& note = changes[array];
        if (!note.empty()) {
            note += ", ";
        }
        note += "factory " + std::to_string(factory) + ": " + std::to_string(stored) + " -> " +
                std::to_string(clamped);
    });
    for (const auto& [key, note] : changes) {
        engine::log::Warn("Saved \"{}\" holds levels the tuning cannot reach; clamped ({})", key, note);
    }
    // Relies on Clamp calling back just for the levels it alters.
    return !changes.empty();
}

PlayerData::Levels LocalDataManager::ReadLevels(std::string_view key, int defaultValue) {
    PlayerData::Levels levels;
    // Filling first lets bad pieces simply be skipped: with a default of 1, "3|x|7" yields 3, 1, 7
    // and then 1 for the remaining entries.
    levels.fill(defaultValue);
    services::PreferenceStore& prefs = Store();
    if (!prefs.HasKey(key)) {
        return levels;
    }
    const std::string text = prefs.GetString(key);
    std::size_t pieces = 0;
    bool malformed = false;
    std::size_t start = 0;
    // Runs once per piece, the last one having no bar after it. A trailing bar counts as one more,
    // empty piece: in "1|2|" the start moves to the end of the text, which substr still allows.
    while (true) {
        const std::size_t bar = text.find('|', start);
        const std::string_view piece =
            std::string_view(text).substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // Pieces beyond the array are counted but not stored, so a text that is too long cannot
        // write past the end and still shows up in the length check.
        if (pieces < levels.size()) {
            int value = 0;
            if (ParseDecimalInt(piece, value)) {
                levels[pieces] = value;
            } else {
                malformed = true;
            }
        }
        ++pieces;
        if (bar == std::string::npos) {
            break;
        }
        start = bar + 1;
    }
    if (malformed || pieces != levels.size()) {
        engine::log::Warn(
            "Saved \"{}\" is not {} whole numbers joined by \"|\"; the entries that do not read are {}", key,
            levels.size(), defaultValue);
    }
    return levels;
}

engine::FixedText<LocalDataManager::kLevelsTextRoom> LocalDataManager::JoinLevels(
    const PlayerData::Levels& levels) {
    // The room of 12 characters per entry covers the longest int, -2147483648 with 11 characters,
    // plus its bar.
    engine::FixedText<kLevelsTextRoom> text;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i > 0) {
            text << '|';
        }
        text << levels[i];
    }
    return text;
}

void LocalDataManager::WriteCredit(const BigInteger& credit) {
    // clear keeps the capacity reserved in the constructor, so the buffer is reused. The store is
    // not flushed here, which lets callers put other keys in the same flush.
    m_creditText.clear();
    credit.AppendTo(m_creditText);
    Store().SetString(kPlayerCreditKey, m_creditText);
}

void LocalDataManager::WriteCurrentCredit() {
    // Before Load the game manager does not hold the saved credit yet: writing it would erase it.
    if (!m_creditLoaded) {
        return;
    }
    // Without a game manager the stored credit is left as it is.
    if (GameplayManager* manager = GameplayManager::instance()) {
        WriteCredit(manager->playerCredit);
    }
}

void LocalDataManager::Flush() {
    Store().Save();
}

void LocalDataManager::SaveUpgrades() {
    services::PreferenceStore& prefs = Store();
    // Load tests whether this key is present, not what it holds, so it is written once and then
    // left alone.
    if (!prefs.HasKey(kFirstTimeKey)) {
        prefs.SetInt(kFirstTimeKey, 0);
    }
    const PlayerData& d = m_DataObject;
    prefs.SetInt(kFactoryUnlockedKey, d.factoryUnlocked);
    prefs.SetString(kManagerCountKey, JoinLevels(d.managerCount));
    prefs.SetString(kManagerVideoCountKey, JoinLevels(d.managerVideoCount));
    prefs.SetString(kCurrentSubProductKey, JoinLevels(d.currSubProduct));
    prefs.SetString(kCurrentProductKey, JoinLevels(d.currProduct));
    prefs.SetString(kProcessLinesUnlockedKey, JoinLevels(d.processLinesUnlocked));
    prefs.SetString(kProcessUnitSpeedKey, JoinLevels(d.processUnitSpeed));
    prefs.SetString(kWorkerCountKey, JoinLevels(d.workerCount));
    prefs.SetString(kWorkerSpeedKey, JoinLevels(d.workerSpeed));
    prefs.SetString(kWorkerCapacityKey, JoinLevels(d.workerCapacity));
    prefs.SetString(kTruckCountKey, JoinLevels(d.trucksCount));
    prefs.SetString(kTruckLoadSpeedKey, JoinLevels(d.truckLoadSpeed));
    prefs.SetString(kTruckCapacityKey, JoinLevels(d.truckCapacity));
    WriteCurrentCredit();
    Flush();
}

// Takes the amount from the caller and does not consult m_creditLoaded, so a call made before Load
// replaces the stored credit.
void LocalDataManager::SaveCredits(const BigInteger& _credit) {
    WriteCredit(_credit);
    Flush();
}

void LocalDataManager::SaveSounds() {
    services::PreferenceStore& prefs = Store();
    prefs.SetInt(kMusicVolKey, GlobalClass::MusicVoulme);
    prefs.SetInt(kSoundVolKey, GlobalClass::SoundVoulme);
    prefs.SetInt(kVibVolKey, GlobalClass::VibrationVoulme ? 1 : 0);
    Flush();
}

void LocalDataManager::SaveTutorialState(int state) {
    Store().SetInt(kTutorialStateKey, state);
    Flush();
}

void LocalDataManager::SaveBoostTime(int boostTime) {
    services::PreferenceStore& prefs = Store();
    // The length and the moment of granting are saved as a pair; SavedBoostRemaining returns 0 if
    // either is missing.
    prefs.SetString(kTotalBoostTimeKey, std::to_string(boostTime));
    prefs.SetString(kBoostTimeKey, DateStamp::Format(Now()));
    Flush();
}

double LocalDataManager::SavedBoostRemaining() {
    services::PreferenceStore& prefs = Store();
    if (!prefs.HasKey(kTotalBoostTimeKey) || !prefs.HasKey(kBoostTimeKey)) {
        return 0.0;
    }
    const std::string total = prefs.GetString(kTotalBoostTimeKey);
    int seconds = 0;
    const auto parsed = std::from_chars(total.data(), total.data() + total.size(), seconds);
    const std::optional<chr::system_clock::time_point> granted =
        DateStamp::Parse(prefs.GetString(kBoostTimeKey));
    if (parsed.ec != std::errc() || !granted.has_value()) {
        engine::log::Warn("LocalDataManager: the saved boost does not read; it is not resumed");
        return 0.0;
    }
    // A clock set back since the grant counts as no time passed.
    const double elapsed = std::max(0.0, chr::duration<double>(Now() - *granted).count());
    // A boost of 600 seconds granted 250 seconds ago has 350 left; after 700 seconds the
    // difference is -100 and the result is 0.
    return std::max(0.0, static_cast<double>(seconds) - elapsed);
}

void LocalDataManager::SaveConsecDays(int _consecDays) {
    services::PreferenceStore& prefs = Store();
    prefs.SetInt(kConsecutiveDaysKey, _consecDays);
    // Stamped together with the count, because OnResume measures the next streak step from this
    // moment.
    prefs.SetString(kLastSaveDateKey, DateStamp::Format(Now()));
    Flush();
    // Set before the delayed call, which reads the member when it fires. If the count is saved
    // again within the delay, the event carries the newer number.
    consecDaysPlayed = _consecDays;
    engine::log::Info("Consec days Played : {}", _consecDays);
    Invoke("DelayLogConsecDays", kConsecDaysLogDelaySeconds, [this] { DelayLogConsecDays(); });
}

void LocalDataManager::DelayLogConsecDays() {
    // Without an analytics manager the event is dropped; the saved count is not affected.
    if (AnalyticManager* analytics = AnalyticManager::instance()) {
        analytics->LogConsecDaysPlayed(consecDaysPlayed);
    }
}

void LocalDataManager::OnApplicationPause(bool pauseStatus) {
    if (pauseStatus) {
        OnPause();
    } else {
        OnResume();
    }
}

void LocalDataManager::OnPause() {
    // The moment is stored even before Load, while WriteCurrentCredit then leaves the credit
    // untouched.
    Store().SetString(kPauseTimeKey, DateStamp::Format(Now()));
    WriteCurrentCredit();
    Flush();
    engine::log::Info("Gantrywell!!! GAME SLEEP");
}

void LocalDataManager::OnApplicationQuit() {
    // Uses the same key as OnPause, so when both happen the later moment is the one the next start
    // measures from.
    Store().SetString(kPauseTimeKey, DateStamp::Format(Now()));
    WriteCurrentCredit();
    Flush();
}

chr::system_clock::time_point LocalDataManager::ReadMoment(std::string_view key,
                                                           chr::system_clock::time_point now) {
    services::PreferenceStore& prefs = Store();
    if (!prefs.HasKey(key)) {
        // Returning the caller's own now makes the difference exactly zero, so a missing stamp
        // reads as no time away.
        return now;
    }
    const std::string text = prefs.GetString(key);
    const auto moment = DateStamp::Parse(text);
    if (!moment) {
        engine::log::Warn("Saved \"{}\" is not a time stamp; counted as now", key);
        return now;
    }
    // The game never wrote a moment before this: a date before it is a damaged or edited save.
    if (*moment < chr::sys_days(chr::year(2000) / 1 / 1)) {
        engine::log::Warn("Saved \"{}\" is {}, before the game existed; counted as now", key, text);
        return now;
    }
    return *moment;
}

void LocalDataManager::OnResume() {
    // Read once, so that both intervals and the fallback in ReadMoment share the same instant.
    const auto now = Now();

    // Time away, in whole minutes (negative when the clock went back).
    const auto away = chr::duration_cast<chr::minutes>(now - ReadMoment(kPauseTimeKey, now)).count();
    if (GameplayManager* manager = GameplayManager::instance()) {
        // The cast to minutes cuts toward zero: 90 seconds away gives 1, and a clock set back by
        // 90 seconds gives -1. Readers of offlineMinutes must expect negative values.
        manager->offlineMinutes = static_cast<std::int64_t>(away);
        // Back in the game: the reminder moves to the next day's hour.
        if (manager->isInitCompleted) {
            if (NotificationManager* notifications = NotificationManager::instance()) {
                notifications->CancelAndReschedule();
            }
        }
    }

    // The day streak: a day counts once 24 hours have passed since it last changed; more than 48
    // hours away starts it again.
    const int days = Store().GetInt(kConsecutiveDaysKey, 0);
    // An absent key reads as 0, so a first launch starts its streak here without a warning. There
    // is no earlier streak to measure, hence the early return.
    if (days <= 0) {
        if (days < 0) {
            engine::log::Warn("Saved \"{}\" is {}; the day streak starts again", kConsecutiveDaysKey, days);
        }
        SaveConsecDays(1);
        return;
    }
    const auto hours = chr::duration_cast<chr::hours>(now - ReadMoment(kLastSaveDateKey, now)).count();
    // The hours are cut to whole numbers before the comparison: 23 h 59 min gives 23 and changes
    // nothing, 24 h up to 48 h 59 min adds a day, and 49 h starts again at 1. A clock set back
    // gives a negative number and keeps the count.
    if (hours > 48) {
        SaveConsecDays(1);
    } else if (hours < 24) {
        // Updates memory alone and leaves the stored date as it is. Saving here would restart the
        // 24 hours at each return, and someone who plays several times a day would never gain a
        // day.
        consecDaysPlayed = days;
    } else {
        // A streak this long only comes from an edited save; it stays where it is.
        SaveConsecDays(days < std::numeric_limits<int>::max() ? days + 1 : days);
    }
}

}  // namespace game
