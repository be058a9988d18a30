#pragma once

// The tuning loader: at start-up it fetches the tuning records from the remote-configuration
// service, falls back to the texts packaged with the game when the service cannot deliver, puts
// the records where the game reads them (the game manager's gameSettings and gameData, the economy
// mode, every factory's cost data) and hands control back to the start-up director.
//
// Remote keys: "gameSetting" (GameSettings), "GameData" (GameData), factory1_data2 ..
// factory6_data2 (FactorySmartData, formula economy) and factory1_data .. factory6_data
// (FactoryUpgradeData, table economy), factories counted from 1.
//
// The load always ends: a fetch that fails, is throttled, is still pending when it ends or does not
// end within the time limit falls back to the packaged texts, and a remote record that does not
// read is replaced by its packaged counterpart (one log line naming the key).
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/world.h"
#include "game/rules/big_integer.h"
#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "services/remote_config/remote_config.h"

namespace game {

struct GameData;
struct GameSettings;

// Where a tuning record came from.
enum class TuningSource { Packaged, Remote };
// "packaged" or "remote", for reports and log lines.
std::string_view ToString(TuningSource source);

class RConfigManager : public engine::Component, public engine::Singleton<RConfigManager> {
  public:
    static constexpr int kFactoryCount = 6;
    static constexpr std::string_view kGameSettingKey = "gameSetting";
    static constexpr std::string_view kGameDataKey = "GameData";

    // The packaged texts, as asset paths; set on the scene object.
    std::string gameSetting = "config/GameSettings.json";
    std::string gameData = "config/GameData.json";
    std::vector<std::string> factData2 = {"config/FactorySmartData_1.json", "config/FactorySmartData_2.json",
                                          "config/FactorySmartData_3.json", "config/FactorySmartData_4.json",
                                          "config/FactorySmartData_5.json", "config/FactorySmartData_6.json"};
    // Longest wait for the fetch to end, in real seconds, before the packaged texts are taken. 0:
    // the remote client's timeout (from the settings) plus 5 s.
    float fetchTimeLimit = 0.f;

    // The per-factory cost data, by factory index, for the factories' cost components. In the
    // formula economy factorySmartData is filled, in the table economy factoryUpgradeData; the
    // factory price is known in both.
    std::array<FactorySmartData, kFactoryCount> factorySmartData{};
    std::array<FactoryUpgradeData, kFactoryCount> factoryUpgradeData{};
    std::array<BigInteger, kFactoryCount> factoryPrice{};
    std::array<TuningSource, kFactoryCount> factoryDataSource{};
    TuningSource gameSettingsSource = TuningSource::Packaged;
    TuningSource gameDataSource = TuningSource::Packaged;

    RConfigManager();
    ~RConfigManager() override;

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
    // Checks the service's dependencies and installs its (empty) defaults.
    void Start() override;
    void OnDestroy() override;

    // Starts the one fetch of the launch; the records are in place when the start-up director's
    // RemoteDataLoadComplete runs.
    void FetchDataAsync();
    // The fetch has ended: decides between the remote values and the packaged texts.
    void FetchComplete(services::TaskStatus task);
    // Takes the records from the activated remote values.
    void DisplayAllData();
    // Takes the records from the packaged texts (formula economy).
    void DisplayDefaultData();

    // True once the records are in place.
    bool IsDataLoaded() const { return m_state == State::Done; }
    // Remote when at least one record came from the remote values (a record that did not read
    // came from its packaged text: see RecordSources), packaged otherwise.
    TuningSource tuningSource() const { return m_source; }
    // Where each record in use came from, by its remote key ("gameSetting", "GameData", then the
    // factories' "factoryN_data2" in the formula economy or "factoryN_data" in the table economy).
    std::vector<std::pair<std::string, TuningSource>> RecordSources() const;

    // "factory" + (index + 1) + "_data2" and "_data".
    static std::string SmartDataKey(int factoryIndex);
    static std::string UpgradeDataKey(int factoryIndex);

    // The log lines of a fetch's end: how its task ended, and why the latest fetch did not
    // succeed (nothing when it did). Shared with the diagnostics' test fetch.
    static void LogFetchTask(services::TaskStatus task);
    static void LogFetchNotSucceeded(const services::ConfigInfo& info);

  private:
    enum class State { Idle, Fetching, Activating, Done };

    engine::Routine FetchTimeLimit(float seconds);
    float EffectiveTimeLimit() const;
    std::string PackagedText(const std::string& path) const;
    GameSettings ReadPackagedGameSettings() const;
    GameData ReadPackagedGameData() const;
    FactorySmartData ReadPackagedSmartData(int factoryIndex) const;
    void TakePackagedSmartData(int factoryIndex);
    void SetGameSettings(const GameSettings& settings);
    void SetGameData(const GameData& data);
    void SetSmartData(bool useSmartData);
    void Finish(TuningSource source);

    State m_state = State::Idle;
    TuningSource m_source = TuningSource::Packaged;
    services::DependencyStatus m_dependencyStatus = services::DependencyStatus::UnavailableOther;
    bool m_defaultsInstalled = false;
    engine::RoutineHandle m_timeLimit{};
    // Callbacks of the service hold this weakly, so a late answer after this object is gone does
    // nothing.
    std::shared_ptr<RConfigManager*> m_self;
};

}  // namespace game
