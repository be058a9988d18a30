// The tuning loader: every fetch outcome against the reference configuration server on loopback
// (and the test double for the outcomes a real server cannot produce), the formula and table
// economies, the remote keys, and the packaged fallback for records that do not read.
#include "game/director/r_config_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/assets/asset_store.h"
#include "engine/scene/world.h"
#include "engine/support/log_capture.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/game_data.h"
#include "game/rules/game_settings.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/prefs/memory_preference_store.h"
#include "services/remote_config/config_document_server.h"
#include "services/remote_config/fake_remote_config.h"
#include "services/remote_config/http_remote_config.h"

namespace game {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The fixture's AssetStore is rooted here as well, so expected packaged values are parsed from the
// same tree the world is given. Editing a packaged text then moves most expectations with it; the
// few literal ones, such as the price of 20000 below, have to be changed by hand.
const fs::path kAssets = BELTBAY_SOURCE_ASSETS;
const fs::path kConfig = kAssets / "config";

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string instead of an error, so a wrong path first shows in whatever parses the text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Owns one directory for the length of a test. It cannot be copied because the destructor removes
// the directory, and a copy would delete it while the other object still used it.
class TempDir {
  public:
    TempDir() {
        std::random_device seed;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's directories.
        m_path = fs::temp_directory_path() /
                 ("beltbay-rconfig-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(m_path);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal instead of throwing, and an exception
        // leaving a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const fs::path& path() const { return m_path; }
    void Write(const std::string& name, const std::string& text) const {
        // The temporary stream is closed at the end of the statement, so the text is on disk
        // before a server looks for it. Writing a name again replaces its content, which is how
        // tests spoil one record of a complete set.
        std::ofstream(m_path / name, std::ios::binary) << text;
    }
    void CopyFrom(const fs::path& from, const std::string& name) const { Write(name, ReadFile(from)); }

  private:
    fs::path m_path;
};

// A formula-economy remote set: the packaged texts under their remote keys, with a GameData and
// a first factory that differ from the packaged ones so the source of each record shows.
void WriteFormulaSet(const TempDir& dir) {
    dir.Write("gameSetting.json", R"({"first_inter": 90, "sendNotificationAt": 9})");
    dir.Write("GameData.json",
              R"({"UseSmartData": true, "StartPlayerCredit": "77", "offline_earnings_rate": 35})");
    // A document is named after its remote key plus ".json". The packaged names differ, so
    // FactorySmartData_1.json, for example, is copied to factory1_data2.json.
    for (int i = 0; i < RConfigManager::kFactoryCount; ++i) {
        dir.CopyFrom(kConfig / ("FactorySmartData_" + std::to_string(i + 1) + ".json"),
                     "factory" + std::to_string(i + 1) + "_data2.json");
    }
    // Has to come after the loop, which also writes factory1_data2.json and would otherwise put
    // the packaged record back. The UnlockCost is given even though it is zero, because a record
    // without one is refused.
    dir.Write("factory1_data2.json",
              R"({"UnlockCost": "0", "Product_StartVal": 12.5, "ProductUnit": [7, 8]})");
}

// The sample files already carry their remote key as file name, so they are copied unchanged.
// Their GameData turns UseSmartData off, which is what selects the table economy.
void WriteTableSet(const TempDir& dir) {
    for (const auto& entry : fs::directory_iterator(kConfig / "remote-sample")) {
        dir.CopyFrom(entry.path(), entry.path().filename().string());
    }
}

// Takes the index from zero that the loader's arrays use; the file names count from one.
FactorySmartData PackagedSmartData(int i) {
    return FactorySmartData::FromJson(
        ReadFile(kConfig / ("FactorySmartData_" + std::to_string(i + 1) + ".json")));
}

// Holds a world with a GameplayManager and a loader but no remote service, which each test
// supplies. Member order matters: members go in reverse, so the HTTP client is destroyed before
// the server it talks to and before the world whose queue it was given, and the world before its
// assets.
class RConfigManagerTest : public ::testing::Test {
  protected:
    RConfigManagerTest() {
        world.SetAssets(&assets);
        world.MakeCurrent();
        manager = world.CreateNode("GameplayManager")->AddComponent<GameplayManager>();
        loader = world.CreateNode("RConfigManager")->AddComponent<RConfigManager>();
    }
    void StartServer(const TempDir& dir, services::ConfigDocumentServer::FailMode fail =
                                             services::ConfigDocumentServer::FailMode::None) {
        services::ConfigDocumentServer::Options options;
        options.dir = dir.path();
        options.fail = fail;
        // Set for every fail mode, though only a throttled answer has a use for a retry time.
        options.retry_after = "120";
        server = std::make_unique<services::ConfigDocumentServer>(options);
        ASSERT_TRUE(server->Start());
        // The options name no port, so the URL is built from the one the server reports once it
        // has started.
        UseHttpClient("http://127.0.0.1:" + std::to_string(server->Port()) + "/config");
    }
    // The fixture owns the client and GameServices holds only a raw pointer, so the pointer is set
    // again whenever the client is replaced. The 3 s timeout is shorter than the 5 s that
    // LoadWithin allows, which lets a request that times out still end within the wait.
    void UseHttpClient(const std::string& url) {
        http = std::make_unique<services::HttpRemoteConfig>(world.mainQueue(), url, 3s);
        GameServices::Get().remoteConfig = http.get();
    }

    // Runs frames that take no virtual time until the records are in place or `bound` of real
    // time has passed (the loopback I/O is real).
    bool LoadWithin(std::chrono::milliseconds bound = 5s) {
        loader->FetchDataAsync();
        // The deadline needs a clock of its own because the steps below leave the world's time
        // standing still. For the same reason the loader's own time limit cannot run out here, so
        // a packaged result comes from the outcome of the fetch.
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (!loader->IsDataLoaded()) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            world.Step(0.0);
            // Gives the loopback threads a chance to run instead of spinning through empty frames.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Checks each record's source and also its values, so that a correct label over remote data
    // would not pass. The formula set helps here: its start credit of 77 and first_inter of 90 are
    // chosen to differ from the packaged ones.
    void ExpectPackaged() {
        EXPECT_EQ(loader->tuningSource(), TuningSource::Packaged);
        EXPECT_EQ(loader->gameSettingsSource, TuningSource::Packaged);
        EXPECT_EQ(loader->gameDataSource, TuningSource::Packaged);
        const GameData packaged = GameData::FromJson(ReadFile(kConfig / "GameData.json"));
        EXPECT_TRUE(GlobalClass::isSmartData) << "the packaged economy is the formula one";
        EXPECT_EQ(manager->gameData.StartPlayerCredit, packaged.StartPlayerCredit);
        // A remote GameData that omits this field reads as 0, so comparing it shows that the whole
        // packaged record took over and not just the fields the remote text lacked.
        EXPECT_EQ(manager->gameData.RateUsPopUpDelay, packaged.RateUsPopUpDelay);
        EXPECT_EQ(manager->gameSettings.first_inter,
                  GameSettings::FromJson(ReadFile(kConfig / "GameSettings.json")).first_inter);
        for (int i = 0; i < RConfigManager::kFactoryCount; ++i) {
            const auto index = static_cast<std::size_t>(i);
            const FactorySmartData expected = PackagedSmartData(i);
            EXPECT_EQ(loader->factoryDataSource[index], TuningSource::Packaged) << i;
            EXPECT_EQ(loader->factorySmartData[index].ProductUnit, expected.ProductUnit) << i;
            EXPECT_EQ(loader->factorySmartData[index].Product_StartVal, expected.Product_StartVal) << i;
            // Prices are kept apart from the records as BigInteger, so they are compared
            // separately with the parsed UnlockCost text.
            EXPECT_EQ(loader->factoryPrice[index], BigInteger::Parse(expected.UnlockCost)) << i;
        }
    }

    engine::AssetStore assets{kAssets};
    engine::World world{3};
    GameplayManager* manager = nullptr;
    RConfigManager* loader = nullptr;
    std::unique_ptr<services::ConfigDocumentServer> server;
    std::unique_ptr<services::HttpRemoteConfig> http;
    testsupport::LogCapture log;
};

TEST_F(RConfigManagerTest, KeysCountFactoriesFromOne) {
    // The argument counts from zero and the key from one: 0 gives factory1 and 5 gives factory6.
    // The ending tells the economies apart, "_data2" for formula records and "_data" for tables.
    EXPECT_EQ(RConfigManager::SmartDataKey(0), "factory1_data2");
    EXPECT_EQ(RConfigManager::UpgradeDataKey(0), "factory1_data");
    EXPECT_EQ(RConfigManager::SmartDataKey(5), "factory6_data2");
    EXPECT_EQ(RConfigManager::UpgradeDataKey(5), "factory6_data");
}

TEST_F(RConfigManagerTest, FormulaSetFromTheServer) {
    TempDir dir;
    WriteFormulaSet(dir);
    StartServer(dir);
    ASSERT_TRUE(LoadWithin());

    EXPECT_TRUE(log.Contains("Fetching data..."));
    EXPECT_TRUE(log.Contains("Fetch completed successfully!"));
    EXPECT_EQ(loader->tuningSource(), TuningSource::Remote);
    EXPECT_EQ(ToString(loader->tuningSource()), "remote");
    EXPECT_EQ(manager->gameSettings.first_inter, 90);
    EXPECT_EQ(manager->gameSettings.sendNotificationAt, 9);
    EXPECT_EQ(manager->gameSettings.minInterDelay_factory_1, 120) << "a missing key keeps its default";
    EXPECT_EQ(manager->gameData.StartPlayerCredit, "77");
    EXPECT_EQ(manager->gameData.offline_earnings_rate, 35.f);
    EXPECT_EQ(manager->gameData.RateUsPopUpDelay, 0) << "omitted: the rate-us check runs at once";
    EXPECT_TRUE(GlobalClass::isSmartData);
    // Both values exist only in the handwritten first record, so they prove that the loader read
    // the server's text and not the packaged one.
    EXPECT_EQ(loader->factorySmartData[0].Product_StartVal, 12.5);
    EXPECT_EQ(loader->factorySmartData[0].ProductUnit, (std::vector<int>{7, 8}));
    // Starts at the second factory because the first has a handwritten record that matches no
    // packaged file. The others are copies of packaged texts, so only the source tells that they
    // came from the server.
    for (int i = 1; i < RConfigManager::kFactoryCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        EXPECT_EQ(loader->factoryDataSource[index], TuningSource::Remote);
        EXPECT_EQ(loader->factoryPrice[index], BigInteger::Parse(PackagedSmartData(i).UnlockCost));
    }
    // A literal price as a check on the loop above, where both sides go through the same parser
    // and would agree even if it misread the text.
    EXPECT_EQ(loader->factoryPrice[1], BigInteger(20000));
}

TEST_F(RConfigManagerTest, TableSetFromTheServer) {
    TempDir dir;
    WriteTableSet(dir);
    StartServer(dir);
    ASSERT_TRUE(LoadWithin());

    EXPECT_EQ(loader->tuningSource(), TuningSource::Remote);
    // The choice of economy is kept in two places, the global flag and the GameData record, and
    // both have to follow the remote text.
    EXPECT_FALSE(GlobalClass::isSmartData);
    EXPECT_FALSE(manager->gameData.UseSmartData);
    for (int i = 0; i < RConfigManager::kFactoryCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // The expected table is parsed from the sample in the source tree, not from the copy being
        // served.
        const FactoryUpgradeData expected = FactoryUpgradeData::FromJson(
            ReadFile(kConfig / "remote-sample" / ("factory" + std::to_string(i + 1) + "_data.json")));
        EXPECT_EQ(loader->factoryDataSource[index], TuningSource::Remote) << i;
        EXPECT_EQ(loader->factoryUpgradeData[index].ProdUpgrade, expected.ProdUpgrade) << i;
        EXPECT_EQ(loader->factoryUpgradeData[index].TruckCapacity, expected.TruckCapacity) << i;
        // Every price, also of the factories not yet open, comes from the table's UnlockCost.
        EXPECT_EQ(loader->factoryPrice[index], BigInteger::Parse(expected.UnlockCost)) << i;
    }
    // The comparison in the loop would also hold if both sides had parsed to zero, so the sixth
    // factory's price is checked to be a real amount.
    EXPECT_GT(loader->factoryPrice[5], BigInteger(0));
}

// One way for a fetch to fail. When reachable is false the server is stopped before the fetch, and
// line is text the log must contain afterwards.
struct FailCase {
    const char* name;
    services::ConfigDocumentServer::FailMode fail;
    bool reachable;
    const char* line;
};

class FailedFetchTest : public RConfigManagerTest, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailedFetchTest, TakesThePackagedTexts) {
    const FailCase& c = GetParam();
    TempDir dir;
    // The server holds a complete and valid set in every case, so ending up with packaged values
    // shows that the failed outcome was respected and not that there was nothing to read.
    WriteFormulaSet(dir);
    StartServer(dir, c.fail);
    if (!c.reachable) {
        // Takes the port while the server is still running. After Stop nothing listens there, so
        // the new client's request fails at the connection.
        const std::string url = "http://127.0.0.1:" + std::to_string(server->Port()) + "/config";
        server->Stop();
        UseHttpClient(url);
    }
    ASSERT_TRUE(LoadWithin());
    EXPECT_TRUE(log.Contains("Fetch encountered an error."));
    EXPECT_TRUE(log.Contains(c.line)) << log.text();
    ExpectPackaged();
}

// The throttled case matches only the beginning of its line because a time follows that depends on
// when the test runs. The full text is checked against a fixed time in the next test.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, FailedFetchTest,
    ::testing::Values(FailCase{"Throttled", services::ConfigDocumentServer::FailMode::TooManyRequests, true,
                               "Fetch throttled until "},
                      FailCase{"ServerError", services::ConfigDocumentServer::FailMode::ServerError, true,
                               "Fetch failed for unknown reason"},
                      FailCase{"Unreachable", services::ConfigDocumentServer::FailMode::None, false,
                               "Fetch failed for unknown reason"}),
    [](const ::testing::TestParamInfo<FailCase>& param) { return std::string(param.param.name); });

TEST_F(RConfigManagerTest, ThrottledLineGivesTheEndOfTheWait) {
    services::FakeRemoteConfig fake(world.mainQueue());
    GameServices::Get().remoteConfig = &fake;
    // Midnight UTC on 14 March 2030 plus 9 h and 2 min, which the log line must print as
    // 2030-03-14T09:02:00Z.
    const auto end = std::chrono::sys_days(std::chrono::year(2030) / 3 / 14) + 9h + 2min;
    fake.SetAutoFetchResult(services::FakeFetchResult::Failure(services::FetchFailureReason::Throttled, end));
    ASSERT_TRUE(LoadWithin());
    EXPECT_TRUE(log.Contains("Fetch throttled until 2030-03-14T09:02:00Z")) << log.text();
    ExpectPackaged();
}

TEST_F(RConfigManagerTest, RemoteRecordsThatDoNotReadComeFromThePackage) {
    TempDir dir;
    WriteFormulaSet(dir);
    // The two bad records fail at different stages: this one lacks its closing brace and is not
    // JSON at all, while the factory record below is sound JSON whose cost is not a number.
    dir.Write("GameData.json", R"({"UseSmartData": true, "StartPlayerCredit": 77)");  // cut short
    dir.Write("factory3_data2.json", R"({"UnlockCost": "6OO000"})");                  // letters O
    StartServer(dir);
    ASSERT_TRUE(LoadWithin());

    // The overall source stays Remote as long as some remote record serves; the separate source
    // fields tell which ones did not.
    EXPECT_EQ(loader->tuningSource(), TuningSource::Remote);
    EXPECT_EQ(loader->gameSettingsSource, TuningSource::Remote);
    EXPECT_EQ(manager->gameSettings.first_inter, 90);
    EXPECT_EQ(loader->gameDataSource, TuningSource::Packaged);
    EXPECT_EQ(manager->gameData.StartPlayerCredit,
              GameData::FromJson(ReadFile(kConfig / "GameData.json")).StartPlayerCredit);
    EXPECT_TRUE(log.Contains("Remote key \"GameData\" is not a valid GameData"));
    EXPECT_TRUE(log.Contains("Remote key \"factory3_data2\" is not a valid FactorySmartData"));
    // Key factory3 is index 2. Its neighbours at 0 and 3 stay remote, so a refused formula record
    // costs only itself.
    EXPECT_EQ(loader->factoryDataSource[2], TuningSource::Packaged);
    EXPECT_EQ(loader->factoryPrice[2], BigInteger::Parse(PackagedSmartData(2).UnlockCost));
    EXPECT_EQ(loader->factoryDataSource[0], TuningSource::Remote);
    EXPECT_EQ(loader->factorySmartData[0].Product_StartVal, 12.5);
    EXPECT_EQ(loader->factoryDataSource[3], TuningSource::Remote);
}

// Records that cannot be priced, or that leave out a factory's price, are refused with one line
// naming the key, and their packaged counterparts serve, as for a malformed record.
TEST_F(RConfigManagerTest, RemoteRecordsThatCannotBePricedComeFromThePackage) {
    TempDir dir;
    WriteFormulaSet(dir);
    // Sound JSON with a value that fits a 32-bit int, being the largest one, and still refused.
    // The log has to name the field as well as the key.
    dir.Write("GameData.json", R"({"UseSmartData": true, "TruckCount_StartVal": 2147483647})");
    dir.Write("factory2_data2.json", R"({"Product_StartVal": 3.5, "ProductUnit": [1, 2]})");  // no price
    // Four million digits are a number in form, so this record is refused for its size and not for
    // its spelling.
    dir.Write("factory5_data2.json", R"({"UnlockCost": ")" + std::string(4'000'000, '9') + R"("})");
    StartServer(dir);
    ASSERT_TRUE(LoadWithin());

    EXPECT_EQ(loader->gameDataSource, TuningSource::Packaged);
    EXPECT_EQ(manager->gameData.TruckCount_StartVal,
              GameData::FromJson(ReadFile(kConfig / "GameData.json")).TruckCount_StartVal);
    EXPECT_TRUE(log.Contains("Remote key \"GameData\" is not a valid GameData")) << log.text();
    EXPECT_TRUE(log.Contains("\"TruckCount_StartVal\""));
    // Indices 1 and 4 are the records factory2 and factory5 that were spoiled above.
    for (const std::size_t index : {std::size_t{1}, std::size_t{4}}) {
        EXPECT_EQ(loader->factoryDataSource[index], TuningSource::Packaged) << index;
        EXPECT_EQ(loader->factoryPrice[index],
                  BigInteger::Parse(PackagedSmartData(static_cast<int>(index)).UnlockCost));
    }
    EXPECT_TRUE(log.Contains("Remote key \"factory2_data2\" is not a valid FactorySmartData"));
    EXPECT_TRUE(log.Contains("\"UnlockCost\" is missing"));
    EXPECT_TRUE(log.Contains("Remote key \"factory5_data2\" is not a valid FactorySmartData"));
    EXPECT_EQ(loader->factoryDataSource[0], TuningSource::Remote);

    // The report's view: which record came from where.
    EXPECT_EQ(loader->tuningSource(), TuningSource::Remote);
    const auto sources = loader->RecordSources();
    // The list begins with gameSetting and GameData, then has one entry per factory, so factory
    // index i stands at position 2 + i and factory2 at 3.
    ASSERT_EQ(sources.size(), 2u + RConfigManager::kFactoryCount);
    EXPECT_EQ(sources[0], std::make_pair(std::string("gameSetting"), TuningSource::Remote));
    EXPECT_EQ(sources[1], std::make_pair(std::string("GameData"), TuningSource::Packaged));
    EXPECT_EQ(sources[3], std::make_pair(std::string("factory2_data2"), TuningSource::Packaged));
    EXPECT_EQ(sources[2], std::make_pair(std::string("factory1_data2"), TuningSource::Remote));
}

TEST_F(RConfigManagerTest, EveryRemoteRecordRefusedMeansThePackagedTexts) {
    TempDir dir;
    // Each document is well-formed JSON with one unusable value: a word for a number, a count of
    // 5000 that is refused, and a price that is not a number.
    dir.Write("gameSetting.json", R"({"first_inter": "soon"})");
    dir.Write("GameData.json", R"({"UseSmartData": true, "TruckCap_Count": 5000})");
    for (int i = 0; i < RConfigManager::kFactoryCount; ++i) {
        dir.Write("factory" + std::to_string(i + 1) + "_data2.json", R"({"UnlockCost": "free"})");
    }
    StartServer(dir);
    ASSERT_TRUE(LoadWithin());
    // The fetch itself succeeded. The source is still Packaged because it follows the records that
    // serve, and here no remote one does.
    EXPECT_EQ(loader->tuningSource(), TuningSource::Packaged);
    for (const auto& [record, source] : loader->RecordSources()) {
        EXPECT_EQ(source, TuningSource::Packaged) << record;
    }
    EXPECT_TRUE(log.Contains("Every remote tuning record was refused"));
}

TEST_F(RConfigManagerTest, AMalformedTableMovesTheWholeEconomyToThePackagedFormulas) {
    TempDir dir;
    WriteTableSet(dir);
    // The price and the first entry are fine; the single entry "ten" is enough to have the table
    // refused.
    dir.Write("factory4_data.json", R"({"UnlockCost": "6500000", "ProdUpgrade": ["10", "ten"]})");
    StartServer(dir);
    ASSERT_TRUE(LoadWithin());

    EXPECT_TRUE(log.Contains("Remote key \"factory4_data\" is not a valid FactoryUpgradeData")) << log.text();
    EXPECT_TRUE(GlobalClass::isSmartData);
    // The remote GameData asked for tables, so the loader has to overrule this field when it
    // changes the economy. Left at false it would contradict the global flag.
    EXPECT_TRUE(manager->gameData.UseSmartData);
    EXPECT_EQ(loader->gameDataSource, TuningSource::Remote) << "the rest of GameData still serves";
    for (int i = 0; i < RConfigManager::kFactoryCount; ++i) {
        const auto index = static_cast<std::size_t>(i);
        // Unlike a bad formula record, a bad table does not fall back alone. Every factory moves
        // to the packaged formulas, so the two economies are never mixed.
        EXPECT_EQ(loader->factoryDataSource[index], TuningSource::Packaged) << i;
        EXPECT_EQ(loader->factorySmartData[index].WorkerUnit, PackagedSmartData(i).WorkerUnit) << i;
        // The tables that did read are empty as well, leaving no upgrade data behind from the
        // economy that was dropped.
        EXPECT_TRUE(loader->factoryUpgradeData[index].ProdUpgrade.empty()) << i;
    }
}

TEST_F(RConfigManagerTest, AFormulaSetWithoutFactoryRecordsFallsBackPerKey) {
    TempDir dir;
    // GameData is the only document served. Each absent key is logged by name and replaced on its
    // own, in the same way as a refused formula record.
    dir.Write("GameData.json", R"({"UseSmartData": true})");
    StartServer(dir);
    ASSERT_TRUE(LoadWithin());
    EXPECT_TRUE(log.Contains("Remote key \"factory1_data2\" has no value"));
    EXPECT_TRUE(log.Contains("Remote key \"gameSetting\" has no value"));
    for (int i = 0; i < RConfigManager::kFactoryCount; ++i) {
        EXPECT_EQ(loader->factoryDataSource[static_cast<std::size_t>(i)], TuningSource::Packaged);
    }
}

TEST_F(RConfigManagerTest, PendingAfterTheFetchEndedTakesThePackagedTexts) {
    services::FakeRemoteConfig fake(world.mainQueue());
    GameServices::Get().remoteConfig = &fake;
    // The fetch task ends as canceled while the service still reports the fetch as pending, so
    // there is neither a success nor a failure to act on.
    fake.SetAutoFetchResult(services::FakeFetchResult::StillPending(services::TaskStatus::Canceled));
    ASSERT_TRUE(LoadWithin());
    EXPECT_TRUE(log.Contains("Fetch canceled."));
    EXPECT_TRUE(log.Contains("Latest Fetch call still pending."));
    // Without a successful fetch there is nothing to activate, so the loader goes to the packaged
    // texts directly.
    EXPECT_EQ(fake.ActivateCount(), 0);
    ExpectPackaged();
}

TEST_F(RConfigManagerTest, FetchAsksTheServerAndActivatesBeforeReading) {
    services::FakeRemoteConfig fake(world.mainQueue());
    GameServices::Get().remoteConfig = &fake;
    loader->FetchDataAsync();
    ASSERT_EQ(fake.FetchCount(), 1);
    // An expiration of zero means that no cached answer is fresh enough, which makes the fetch go
    // to the server.
    EXPECT_EQ(fake.CacheExpirations()[0], 0s);
    ASSERT_TRUE(fake.CompleteFetch(services::FakeFetchResult::Success(
        {{"GameData", R"({"UseSmartData": false, "StartPlayerCredit": "5"})"}})));
    world.Step(0.0);  // the fetch ends: activation is asked for
    EXPECT_EQ(fake.ActivateCount(), 1);
    EXPECT_FALSE(loader->IsDataLoaded()) << "values are read only once activation has completed";
    // The second step delivers the completed activation, and only then are the values read.
    // Reading one step earlier would miss the fetched values.
    world.Step(0.0);
    ASSERT_TRUE(loader->IsDataLoaded());
    // The remote GameData still supplies the credit although its economy cannot be used for want
    // of tables.
    EXPECT_EQ(manager->gameData.StartPlayerCredit, "5");
    // Table economy without any table: the packaged formula economy serves.
    EXPECT_TRUE(GlobalClass::isSmartData);
    EXPECT_TRUE(log.Contains("Remote key \"factory1_data\" has no value"));
}

TEST_F(RConfigManagerTest, AFetchThatNeverEndsGivesWayToThePackageAtTheTimeLimit) {
    services::FakeRemoteConfig fake(world.mainQueue());
    GameServices::Get().remoteConfig = &fake;
    loader->fetchTimeLimit = 8.f;
    loader->FetchDataAsync();
    world.time().SetTimeScale(0.f);  // real-time limit: a frozen game clock does not stop it
    // 7 x 60 frames of 1/60 s make 7 s, one short of the limit. The next loop adds 2 s and so
    // passes 8 s with a second to spare.
    for (int frame = 0; frame < 7 * 60; ++frame) {
        world.Step(1.0 / 60.0);
    }
    EXPECT_FALSE(loader->IsDataLoaded());
    for (int frame = 0; frame < 2 * 60; ++frame) {
        world.Step(1.0 / 60.0);
    }
    ASSERT_TRUE(loader->IsDataLoaded());
    EXPECT_TRUE(log.Contains("has not ended after 8 s"));
    ExpectPackaged();

    // The answer that finally comes changes nothing.
    ASSERT_TRUE(fake.CompleteFetch(
        services::FakeFetchResult::Success({{"GameData", R"({"StartPlayerCredit": "1"})"}})));
    // Two steps, because a successful answer would need one to ask for activation and one to read
    // the values. A single step could miss a late change.
    world.Step(0.0);
    world.Step(0.0);
    EXPECT_EQ(fake.ActivateCount(), 0);
    EXPECT_EQ(loader->tuningSource(), TuningSource::Packaged);
    EXPECT_NE(manager->gameData.StartPlayerCredit, "1");
}

TEST_F(RConfigManagerTest, DefaultTimeLimitFollowsTheClientTimeout) {
    services::FakeRemoteConfig fake(world.mainQueue());
    GameServices::Get().remoteConfig = &fake;
    loader->FetchDataAsync();  // no settings: the client's default 5 s plus 5 s
    // 590 frames are about 9.83 s, just short of the 10 s limit, and the 20 frames below bring the
    // total to about 10.17 s. The narrow gap pins the limit from both sides.
    for (int frame = 0; frame < 9 * 60 + 50; ++frame) {
        world.Step(1.0 / 60.0);
    }
    EXPECT_FALSE(loader->IsDataLoaded());
    for (int frame = 0; frame < 20; ++frame) {
        world.Step(1.0 / 60.0);
    }
    EXPECT_TRUE(loader->IsDataLoaded());
}

TEST_F(RConfigManagerTest, NoServiceMeansThePackagedTexts) {
    loader->FetchDataAsync();
    EXPECT_FALSE(loader->IsDataLoaded()) << "answered from the main-thread queue, as a fetch is";
    // One step is enough, since the answer only has to come through the queue and no I/O is
    // involved.
    world.Step(0.0);
    ASSERT_TRUE(loader->IsDataLoaded());
    ExpectPackaged();
}

TEST_F(RConfigManagerTest, DependencyCheckRunsWhenFirstEnabled) {
    services::FakeRemoteConfig fake(world.mainQueue());
    // Set before the first step, because the component asks for the status in its Start and logs
    // the answer one step later.
    fake.SetDependencyStatus(services::DependencyStatus::UnavailableMissing);
    GameServices::Get().remoteConfig = &fake;
    world.Step(0.0);  // Start: the check is asked for
    EXPECT_EQ(fake.DependencyCheckCount(), 1);
    world.Step(0.0);  // the answer
    EXPECT_TRUE(log.Contains("UnavailableMissing"));
}

TEST_F(RConfigManagerTest, TheStartUpChainRunsFromTheFetchToTheGame) {
    // The director asks for the tuning data when first enabled; the records, then the save, then
    // the game manager follow without anyone else calling.
    services::MemoryPreferenceStore prefs;
    // The store is empty, so the save layer treats this as a new game and takes the start credit
    // from the tuning data.
    GameServices::Get().prefs = &prefs;
    TempDir dir;
    WriteFormulaSet(dir);
    StartServer(dir);
    world.CreateNode("LocalDataManager")->AddComponent<LocalDataManager>();
    world.CreateNode("MainDirector")->AddComponent<MainDirector>();

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Steps of zero length keep the game clock still while the real loopback fetch proceeds. The
    // deadline ends the loop if a link of the chain never runs.
    while (!manager->isInitCompleted && std::chrono::steady_clock::now() < deadline) {
        world.Step(0.0);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(manager->isInitCompleted);
    EXPECT_EQ(loader->tuningSource(), TuningSource::Remote);
    EXPECT_EQ(manager->playerCredit, BigInteger(77)) << "the remote start credit of a new game";
    EXPECT_EQ(manager->factoryUnlocked, 1);
    EXPECT_TRUE(GlobalClass::isGameRunning);
    EXPECT_TRUE(prefs.HasKey("FirstTimeKey"));
    // The new save was written after the remote records were in place; made any earlier, it could
    // not hold 77.
    EXPECT_EQ(prefs.GetString("PlayerCredit"), "77");
}

}  // namespace
}  // namespace game
