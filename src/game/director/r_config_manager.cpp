/*
 * Loads the tuning records once per launch, from the remote service or from packaged texts, and
 * then calls the start-up director. FetchDataAsync moves m_state from Idle to Fetching,
 * FetchComplete moves it to Activating or falls back, and both DisplayAllData and
 * DisplayDefaultData end in Finish, which sets Done. The service's answer and a time limit race
 * each other; the state checks let only the first to deliver the data win. Service callbacks reach
 * the object through a weak pointer to m_self, so they do nothing after OnDestroy.
 */
#include "game/director/r_config_manager.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "game/director/ad_mediation_controller.h"
#include "game/director/gameplay_manager.h"
#include "game/director/main_director.h"
#include "game/rules/date_stamp.h"
#include "game/rules/game_data.h"
#include "game/rules/game_settings.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/remote_config/http_remote_config.h"
#include "services/settings/settings.h"

namespace game {

namespace {

// The margin added to the client's own timeout: the client reports its timeout as a failure, so
// the time limit only serves when no answer comes at all.
constexpr float kTimeLimitMarginSeconds = 5.f;

// Reads a remote record; on failure says why in one line naming the key and returns nullopt.
template <typename Record>
std::optional<Record> ReadRemote(const services::RemoteConfig& config, std::string_view key,
                                 std::string_view recordName) {
    // A Static source with empty text is taken as a key without a value and gets its own log line.
    // Any other text, even an empty one, goes to the parser, which decides whether it is a valid
    // record.
    const services::ConfigValue value = config.GetValue(key);
    if (value.source == services::ValueSource::Static && value.string_value.empty()) {
        engine::log::Warn("Remote key \"{}\" has no value; using the packaged {}", key, recordName);
        return std::nullopt;
    }
    Record record;
    std::string error;
    if (!Record::TryFromJson(value.string_value, record, error)) {
        engine::log::Warn("Remote key \"{}\" is not a valid {} ({}); using the packaged one", key, recordName,
                          error);
        return std::nullopt;
    }
    return record;
}

// The records are checked when they are read (a record without its price is refused), so a price
// that does not read here belongs to a record of the record's defaults.
BigInteger PriceOf(const std::string& unlockCost) {
    // A cost that does not parse gives a price of 0 instead of stopping the load.
    BigInteger price;
    if (!BigInteger::TryParse(unlockCost, price)) {
        price = 0;
    }
    return price;
}

}  // namespace

std::string_view ToString(TuningSource source) {
    return source == TuningSource::Remote ? "remote" : "packaged";
}

// m_self owns a small heap cell holding this pointer, not the component itself, so sharing it has
// no effect on the component's lifetime.
RConfigManager::RConfigManager() : m_self(std::make_shared<RConfigManager*>(this)) {
    factoryDataSource.fill(TuningSource::Packaged);
}

RConfigManager::~RConfigManager() = default;

void RConfigManager::Reflect(engine::FieldVisitor& v) {
    v.Field("gameSetting", gameSetting);
    v.Field("gameData", gameData);
    v.Field("factData2", factData2);
    v.Field("fetchTimeLimit", fetchTimeLimit);
}

// Index 0 gives "factory1_data2" and index 5 gives "factory6_data2": indices count from 0, remote
// keys from 1.
std::string RConfigManager::SmartDataKey(int factoryIndex) {
    return "factory" + std::to_string(factoryIndex + 1) + "_data2";
}

std::string RConfigManager::UpgradeDataKey(int factoryIndex) {
    return "factory" + std::to_string(factoryIndex + 1) + "_data";
}

void RConfigManager::Awake() {
    RegisterInstance(this);
}

void RConfigManager::OnDestroy() {
    UnregisterInstance(this);
    // Dropping the only lasting strong reference makes every later weak.lock() in a callback fail,
    // even if the object's memory is still there.
    m_self.reset();
}

void RConfigManager::Start() {
    services::RemoteConfig* config = GameServices::Get().remoteConfig;
    if (config == nullptr) {
        return;  // FetchDataAsync says so and takes the packaged texts
    }
    std::weak_ptr<RConfigManager*> weak = m_self;
    config->CheckAndFixDependenciesAsync([weak, config](services::DependencyStatus status) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        (*self)->m_dependencyStatus = status;
        if (status == services::DependencyStatus::Available) {
            // The defaults are installed by a second asynchronous step, so its callback locks the
            // weak pointer again: the component may have gone in between.
            config->SetDefaultsAsync({}, [weak] {
                if (const auto alive = weak.lock()) {
                    (*alive)->m_defaultsInstalled = true;
                }
            });
        } else {
            engine::log::Error("Could not resolve all remote-configuration dependencies: {}",
                               services::ToString(status));
        }
    });
}

// A positive fetchTimeLimit is used as it is. Otherwise the client's timeout, from the settings or
// else the built-in default, gets the margin added: a timeout of 10 s gives a limit of 15 s.
float RConfigManager::EffectiveTimeLimit() const {
    if (fetchTimeLimit > 0.f) {
        return fetchTimeLimit;
    }
    double clientTimeout = std::chrono::duration<double>(services::HttpRemoteConfig::kDefaultTimeout).count();
    if (const services::Settings* settings = GameServices::Get().settings) {
        clientTimeout = settings->GetDouble(services::setting_keys::kRemoteConfigTimeoutSeconds);
    }
    return static_cast<float>(clientTimeout) + kTimeLimitMarginSeconds;
}

void RConfigManager::FetchDataAsync() {
    // Nothing sets the state back to Idle, so this also refuses a request made after the load has
    // finished.
    if (m_state != State::Idle) {
        engine::log::Warn("Tuning data is already being fetched; the second request is ignored");
        return;
    }
    engine::log::Info("Fetching data...");
    // Set before any answer can arrive, because FetchComplete ignores answers in any state but
    // Fetching.
    m_state = State::Fetching;
    services::RemoteConfig* config = GameServices::Get().remoteConfig;
    std::weak_ptr<RConfigManager*> weak = m_self;
    if (config == nullptr) {
        engine::log::Warn("No remote-configuration service; using the packaged tuning data");
        // Still answered from the main-thread queue, as a fetch would be.
        world().mainQueue().Post([weak] {
            if (const auto self = weak.lock()) {
                (*self)->DisplayDefaultData();
            }
        });
        return;
    }
    // Started before the fetch, so that m_timeLimit already holds the routine when Finish stops
    // it, even if the answer comes during the FetchAsync call.
    m_timeLimit = StartRoutine(FetchTimeLimit(EffectiveTimeLimit()));
    config->FetchAsync(std::chrono::seconds(0), [weak](services::TaskStatus task) {
        if (const auto self = weak.lock()) {
            (*self)->FetchComplete(task);
        }
    });
}

// Waits in real seconds and then falls back only if the load is still running. Activating counts
// as running too, so an activation that never answers cannot hold up the start.
engine::Routine RConfigManager::FetchTimeLimit(float seconds) {
    co_await engine::RealSeconds{seconds};
    if (m_state == State::Fetching || m_state == State::Activating) {
        engine::log::Warn("The tuning fetch has not ended after {} s; using the packaged tuning data",
                          seconds);
        DisplayDefaultData();
    }
}

// Only writes the log line; FetchComplete chooses its path from the service's ConfigInfo, not from
// this task status.
void RConfigManager::LogFetchTask(services::TaskStatus task) {
    switch (task) {
        case services::TaskStatus::Canceled:
            engine::log::Info("Fetch canceled.");
            break;
        case services::TaskStatus::Faulted:
            engine::log::Info("Fetch encountered an error.");
            break;
        case services::TaskStatus::Completed:
            engine::log::Info("Fetch completed successfully!");
            break;
    }
}

// Writes nothing after a success, nor for a failure whose reason is neither throttling nor a plain
// error.
void RConfigManager::LogFetchNotSucceeded(const services::ConfigInfo& info) {
    if (info.last_fetch_status == services::LastFetchStatus::Pending) {
        engine::log::Info("Latest Fetch call still pending.");
    } else if (info.last_fetch_status == services::LastFetchStatus::Failure) {
        if (info.last_fetch_failure_reason == services::FetchFailureReason::Throttled) {
            engine::log::Info("Fetch throttled until {}", DateStamp::Format(info.throttled_end_time).view());
        } else if (info.last_fetch_failure_reason == services::FetchFailureReason::Error) {
            engine::log::Info("Fetch failed for unknown reason");
        }
    }
}

// Runs when the fetch task ends, however it ended. Success leads on to activation; a pending or
// failed fetch takes the packaged texts at once.
void RConfigManager::FetchComplete(services::TaskStatus task) {
    if (m_state != State::Fetching) {
        engine::log::Info("A tuning fetch ended after the tuning data was already taken; ignored");
        return;
    }
    LogFetchTask(task);

    services::RemoteConfig* config = GameServices::Get().remoteConfig;
    if (config == nullptr) {
        DisplayDefaultData();
        return;
    }
    const services::ConfigInfo info = config->Info();
    LogFetchNotSucceeded(info);
    switch (info.last_fetch_status) {
        case services::LastFetchStatus::Pending:
            // Waiting would leave the game on its loading screen: the packaged texts serve.
            DisplayDefaultData();
            return;
        case services::LastFetchStatus::Failure:
            DisplayDefaultData();
            return;
        case services::LastFetchStatus::Success: {
            // Set before ActivateAsync, since its callback delivers the data only in this state.
            m_state = State::Activating;
            std::weak_ptr<RConfigManager*> weak = m_self;
            config->ActivateAsync([weak](bool /*changed*/) {
                const auto self = weak.lock();
                // The time limit may have run out during activation. The state is then Done, and
                // the remote values are left alone so that records already handed to the game do
                // not change under it.
                if (self && (*self)->m_state == State::Activating) {
                    (*self)->DisplayAllData();
                }
            });
            return;
        }
    }
}

// Each record falls back on its own, so one bad settings text does not cost the remote game data.
// The table economy is the exception: its six factory tables are taken together or not at all.
void RConfigManager::DisplayAllData() {
    if (m_state == State::Done) {
        return;
    }
    services::RemoteConfig* config = GameServices::Get().remoteConfig;
    if (config == nullptr) {
        DisplayDefaultData();
        return;
    }

    if (auto settings = ReadRemote<GameSettings>(*config, kGameSettingKey, "GameSettings")) {
        SetGameSettings(*settings);
        gameSettingsSource = TuningSource::Remote;
    } else {
        SetGameSettings(ReadPackagedGameSettings());
        gameSettingsSource = TuningSource::Packaged;
    }

    GameData data;
    if (auto remote = ReadRemote<GameData>(*config, kGameDataKey, "GameData")) {
        data = std::move(*remote);
        gameDataSource = TuningSource::Remote;
    } else {
        data = ReadPackagedGameData();
        gameDataSource = TuningSource::Packaged;
    }
    const bool useSmartData = data.UseSmartData;
    SetGameData(data);
    // Follows SetGameData, which replaces the whole gameData record; the mode set here has to be
    // the last word on UseSmartData.
    SetSmartData(useSmartData);

    // Formula economy: a factory whose remote record is refused takes its packaged one, while the
    // others keep their remote values.
    if (useSmartData) {
        for (int i = 0; i < kFactoryCount; ++i) {
            const auto index = static_cast<std::size_t>(i);
            if (auto record = ReadRemote<FactorySmartData>(*config, SmartDataKey(i), "FactorySmartData")) {
                factorySmartData[index] = std::move(*record);
                factoryPrice[index] = PriceOf(factorySmartData[index].UnlockCost);
                factoryDataSource[index] = TuningSource::Remote;
            } else {
                TakePackagedSmartData(i);
            }
        }
    } else {
        // Tables are collected aside first, so that a failure part way leaves the members
        // untouched. If factory 4 is refused, the loop stops there, 5 and 6 are not read, and the
        // tables of 1 to 3 are dropped.
        std::array<FactoryUpgradeData, kFactoryCount> tables{};
        bool complete = true;
        for (int i = 0; i < kFactoryCount && complete; ++i) {
            if (auto record =
                    ReadRemote<FactoryUpgradeData>(*config, UpgradeDataKey(i), "FactoryUpgradeData")) {
                tables[static_cast<std::size_t>(i)] = std::move(*record);
            } else {
                complete = false;
            }
        }
        if (complete) {
            for (int i = 0; i < kFactoryCount; ++i) {
                const auto index = static_cast<std::size_t>(i);
                factoryUpgradeData[index] = std::move(tables[index]);
                factoryPrice[index] = PriceOf(factoryUpgradeData[index].UnlockCost);
                factoryDataSource[index] = TuningSource::Remote;
            }
        } else {
            // Prices of one economy only: a missing table moves every factory to the packaged
            // formula records.
            engine::log::Warn(
                "The table economy is incomplete; every factory uses the packaged formula economy");
            // The remote game data asked for tables, so the mode already published has to be
            // switched to match the formula records taken below.
            SetSmartData(true);
            for (int i = 0; i < kFactoryCount; ++i) {
                // Clears the table so that no factory holds cost data of both economies.
                factoryUpgradeData[static_cast<std::size_t>(i)] = FactoryUpgradeData{};
                TakePackagedSmartData(i);
            }
        }
    }

    // Remote is provisional here: Finish lowers it to Packaged when no record in use is remote.
    Finish(TuningSource::Remote);
}

// The common fallback for a missing service, a failed or pending fetch and the time limit. It
// returns once the load is Done, so a second trigger cannot overwrite the data or call the
// director twice.
void RConfigManager::DisplayDefaultData() {
    if (m_state == State::Done) {
        return;
    }
    SetGameSettings(ReadPackagedGameSettings());
    gameSettingsSource = TuningSource::Packaged;
    GameData data = ReadPackagedGameData();
    gameDataSource = TuningSource::Packaged;
    const bool useSmartData = data.UseSmartData;
    SetGameData(data);
    SetSmartData(useSmartData);
    // The packaged texts carry formula records only; every factory takes them whatever the mode.
    for (int i = 0; i < kFactoryCount; ++i) {
        TakePackagedSmartData(i);
    }
    Finish(TuningSource::Packaged);
}

// Record, price and source are written together, so factoryPrice and factoryDataSource always
// describe the record just stored. The price comes from that record's UnlockCost.
void RConfigManager::TakePackagedSmartData(int factoryIndex) {
    const auto index = static_cast<std::size_t>(factoryIndex);
    factorySmartData[index] = ReadPackagedSmartData(factoryIndex);
    factoryPrice[index] = PriceOf(factorySmartData[index].UnlockCost);
    factoryDataSource[index] = TuningSource::Packaged;
}

// Returns an empty string when there is no world, no asset store or no readable text, after
// logging which; ReadPackagedRecord then goes on with a default record.
std::string RConfigManager::PackagedText(const std::string& path) const {
    engine::World* current = engine::World::Current();
    engine::AssetStore* assets = current != nullptr ? current->assets() : nullptr;
    if (assets == nullptr) {
        engine::log::Error("No asset store to read the packaged tuning text {}", path);
        return {};
    }
    std::optional<std::string> text = assets->ReadText(path);
    if (!text) {
        engine::log::Error("The packaged tuning text {} cannot be read", path);
        return {};
    }
    return std::move(*text);
}

namespace {

template <typename Record>
Record ReadPackagedRecord(const std::string& text, const std::string& path, std::string_view recordName) {
    Record record;
    std::string error;
    // An empty text skips the parser, because PackagedText has already logged why it could not be
    // read; a second error would only repeat it.
    if (!text.empty() && !Record::TryFromJson(text, record, error)) {
        engine::log::Error("The packaged tuning text {} is not a valid {} ({}); using the record's defaults",
                           path, recordName, error);
    }
    return record;
}

}  // namespace

GameSettings RConfigManager::ReadPackagedGameSettings() const {
    return ReadPackagedRecord<GameSettings>(PackagedText(gameSetting), gameSetting, "GameSettings");
}

GameData RConfigManager::ReadPackagedGameData() const {
    return ReadPackagedRecord<GameData>(PackagedText(gameData), gameData, "GameData");
}

FactorySmartData RConfigManager::ReadPackagedSmartData(int factoryIndex) const {
    const auto index = static_cast<std::size_t>(factoryIndex);
    // factData2 is set on the scene object and may list fewer than six paths. A negative index
    // becomes a huge unsigned value in the cast and is refused here as well.
    if (index >= factData2.size()) {
        engine::log::Error("No packaged FactorySmartData text for factory {}; using the record's defaults",
                           factoryIndex);
        return {};
    }
    return ReadPackagedRecord<FactorySmartData>(PackagedText(factData2[index]), factData2[index],
                                                "FactorySmartData");
}

// The settings are stored before the ad controller is set up, so that the setup runs with the new
// values in place. Either object may be absent, and its step is then skipped.
void RConfigManager::SetGameSettings(const GameSettings& settings) {
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->gameSettings = settings;
    }
    // The ad units come with the settings, on either path.
    if (AdMediationController* ads = AdMediationController::instance()) {
        ads->SetupController();
    }
}

void RConfigManager::SetGameData(const GameData& data) {
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->gameData = data;
    }
}

// The mode lives in two places, the global flag and the gameplay manager's gameData, and both are
// written here so that they agree.
void RConfigManager::SetSmartData(bool useSmartData) {
    GlobalClass::isSmartData = useSmartData;
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->gameData.UseSmartData = useSmartData;
    }
}

// The factory keys follow the current economy mode, so the list is only meaningful after
// SetSmartData has run. The order is fixed: settings, game data, then factories 1 to 6, eight
// entries in all.
std::vector<std::pair<std::string, TuningSource>> RConfigManager::RecordSources() const {
    std::vector<std::pair<std::string, TuningSource>> sources;
    sources.reserve(2 + kFactoryCount);
    sources.emplace_back(std::string(kGameSettingKey), gameSettingsSource);
    sources.emplace_back(std::string(kGameDataKey), gameDataSource);
    for (int i = 0; i < kFactoryCount; ++i) {
        sources.emplace_back(GlobalClass::isSmartData ? SmartDataKey(i) : UpgradeDataKey(i),
                             factoryDataSource[static_cast<std::size_t>(i)]);
    }
    return sources;
}

void RConfigManager::Finish(TuningSource source) {
    // Set first, so that IsDataLoaded is already true when the director is called, and any late
    // answer or time limit finds nothing left to do.
    m_state = State::Done;
    if (source == TuningSource::Remote) {
        // Remote values that were all refused leave the game on the packaged texts alone.
        const auto sources = RecordSources();
        // One remote record out of the eight is enough to keep the source Remote.
        const bool anyRemote = std::any_of(sources.begin(), sources.end(), [](const auto& record) {
            return record.second == TuningSource::Remote;
        });
        if (!anyRemote) {
            engine::log::Warn("Every remote tuning record was refused; the game runs on the packaged texts");
            source = TuningSource::Packaged;
        }
    }
    m_source = source;
    // Ends the wait, which would otherwise go on running after the data is in place.
    StopRoutine(m_timeLimit);
    if (GameplayManager::instance() == nullptr) {
        engine::log::Error("No GameplayManager to hold the tuning data");
    }
    engine::log::Info("Tuning data in place ({}, {} economy)", ToString(source),
                      GlobalClass::isSmartData ? "formula" : "table");
    // Comes last: RemoteDataLoadComplete goes on to the save, so records, mode and source must all
    // be final by now. Without a director the start-up chain stops here with an error.
    if (MainDirector* director = MainDirector::instance()) {
        director->RemoteDataLoadComplete();
    } else {
        engine::log::Error("No MainDirector to hand the tuning data to");
    }
}

}  // namespace game
