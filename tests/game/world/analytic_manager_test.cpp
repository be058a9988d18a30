// The analytics gateway: event names built from factory and feature numbers, the typed parameters,
// the factory attribution names, the attribution client connected once and looked at again when
// the application comes back; the attribution test list of its prefab.
#include "game/world/analytic_manager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"
#include "engine/support/log_capture.h"
#include "game/director/game_components.h"
#include "game/world/attribution_test.h"
#include "game/world/game_services.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/attribution_client.h"
#include "services/analytics/memory_event_sink.h"

namespace {

using game::AnalyticManager;
using services::EventParameter;
using services::EventService;
using services::EventValue;

// Connects both clients to one memory sink, so tests tell analytics and attribution events apart
// by their service. The clients are put into the global GameServices before a manager is added,
// because the manager looks for its attribution client while it is being added.
class AnalyticsWorld {
  public:
    explicit AnalyticsWorld(std::string key = "KEY")
        : world(3), runner(world), analytics(sink), attribution(sink, std::move(key)) {
        world.MakeCurrent();
        Reset();
        game::GameServices& s = game::GameServices::Get();
        s.analytics = &analytics;
        s.attribution = &attribution;
    }
    // The destructor's body runs before the members are destroyed, so the global services let go
    // of the two clients while these still exist.
    ~AnalyticsWorld() { Reset(); }
    // The services and the manager's instance are static and would carry over from one test to the
    // next, so they are cleared on both ends of a world's life.
    static void Reset() {
        game::GameServices::Reset();
        AnalyticManager::ClearInstance();
    }
    AnalyticManager* AddManager() {
        return world.CreateNode("AnalyticManager")->AddComponent<AnalyticManager>();
    }

    // The order of the members matters: the runner needs the world, and both clients need the
    // sink, so world and sink have to be built first and destroyed after them.
    engine::World world;
    engine::HeadlessRunner runner;
    services::MemoryEventSink sink;
    services::AnalyticsClient analytics;
    services::AttributionClient attribution;
};

TEST(AnalyticManagerTest, EventNamesAndParametersWithTheirDebugLines) {
    AnalyticsWorld w;
    AnalyticManager* a = w.AddManager();
    testsupport::LogCapture log;
    struct Case {
        const char* name;
        std::function<void()> send;
        std::string event;
        std::vector<EventParameter> parameters;
        // Matched as a part of the log text, not as the whole line, so a case may give just the
        // piece it cares about, as the last one does.
        std::string logLine;
    };
    // The three calls treat factory numbers differently. LogEventForFactoryID adds 1 itself, so 0
    // gives _1 and 5 gives _6. LogUpgradeFeature writes the number it gets, so the caller passes 3
    // + 1 to get factory_4. UnlockedUnit sends its number unchanged, and its last argument appears
    // in neither the event nor the log.
    const std::vector<Case> cases = {
        {"plain", [a] { a->LogEvent("rv_button_click"); }, "rv_button_click", {}, "rv_button_click"},
        {"factory 0 counts from 1",
         [a] { a->LogEventForFactoryID("factory_victory", 0); },
         "factory_victory_1",
         {},
         "factory_victory_1"},
        {"factory 5",
         [a] { a->LogEventForFactoryID("factory_unlocked", 5); },
         "factory_unlocked_6",
         {},
         "factory_unlocked_6"},
        {"worker speed in factory 3",
         [a] { a->LogUpgradeFeature(5, 3 + 1); },
         "upgrade_5_unlocked_factory_4",
         {},
         "upgrade_5_unlocked_factory_4"},
        {"unit without its level",
         [a] { a->UnlockedUnit("worker_speed_buy", 3, 7); },
         "upgrade_feature",
         {EventParameter::String("unlock_type", "worker_speed_buy"), EventParameter::Int("factory_id", 3)},
         "upgrade_feature unlock_type=worker_speed_buy factory_id=3"},
        {"day streak",
         [a] { a->LogConsecDaysPlayed(12); },
         "played_consecutive_days",
         {EventParameter::Int("days", 12)},
         "played_consecutive_days days=12"},
        {"the banner's debug unit",
         [a] { a->UnlockedUnit("worker_capacity_buy", 10, 100); },
         "upgrade_feature",
         {EventParameter::String("unlock_type", "worker_capacity_buy"),
          EventParameter::Int("factory_id", 10)},
         "factory_id=10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sink and log are emptied for each case, so that the counts below prove that one call
        // gives exactly one event and one log line.
        w.sink.Clear();
        log.Clear();
        c.send();
        ASSERT_EQ(w.sink.Events().size(), 1u);
        const auto& e = w.sink.Events()[0];
        EXPECT_EQ(e.service, EventService::Analytics);
        EXPECT_EQ(e.name, c.event);
        // Stops the test on a different count, since the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(e.parameters.size(), c.parameters.size());
        for (std::size_t i = 0; i < c.parameters.size(); ++i) {
            EXPECT_EQ(e.parameters[i].name, c.parameters[i].name);
            EXPECT_EQ(e.parameters[i].value, c.parameters[i].value);
        }
        EXPECT_EQ(log.lines(), 1);
        EXPECT_TRUE(log.Contains("[debug] analytics event")) << log.text();
        EXPECT_TRUE(log.Contains(c.logLine)) << log.text();
    }
}

TEST(AnalyticManagerTest, FactoryUnlockAttributionNames) {
    // The names are irregular: factory 1 has no number at its end, while factories 2 to 5 carry
    // their index plus 1, so 2 ends in _3. Numbers outside 1 to 5 have no name.
    const std::vector<std::pair<int, std::string>> cases = {
        {-1, ""},
        {0, ""},
        {1, "unlock_watch_factory"},
        {2, "unlock_mobile_factory_3"},
        {3, "unlock_teddy_factory_4"},
        {4, "unlock_cola_factory_5"},
        {5, "unlock_cheese_factory_6"},
        {6, ""},
    };
    AnalyticsWorld w;
    AnalyticManager* a = w.AddManager();
    for (const auto& [index, name] : cases) {
        SCOPED_TRACE(index);
        EXPECT_EQ(AnalyticManager::FactoryUnlockAttribution(index), name);
        w.sink.Clear();
        // A factory without a name is passed on as it is and must send nothing, so callers need
        // not test the name first.
        a->SendAttribution(AnalyticManager::FactoryUnlockAttribution(index));
        EXPECT_EQ(w.sink.Names(EventService::Attribution),
                  name.empty() ? std::vector<std::string>{} : std::vector<std::string>{name});
    }
}

TEST(AnalyticManagerTest, AttributionConnectsWhenFirstEnabledAndIsLookedAtAgainOnResume) {
    {
        AnalyticsWorld w;
        // The Apple store serves as a marker. Connecting sets Google Play, so the store read
        // afterwards tells whether the manager has connected.
        w.attribution.SetAppStore(services::AppStore::AppleAppStore);
        AnalyticManager* a = w.AddManager();
        EXPECT_TRUE(a->isAttributionInitialised);
        EXPECT_TRUE(w.attribution.IsConnected());
        EXPECT_EQ(w.attribution.Store(), services::AppStore::GooglePlay);
        EXPECT_EQ(a->GetAttributionClient(), &w.attribution);
        // A resume finds it connected and leaves it be.
        w.attribution.SetAppStore(services::AppStore::AppleAppStore);
        a->OnApplicationPause(true);
        a->OnApplicationPause(false);
        // The marker was set once more before the pause. Had the resume connected a second time,
        // the store would be Google Play again.
        EXPECT_EQ(w.attribution.Store(), services::AppStore::AppleAppStore);
    }
    {
        // No key at first enable: events are held, and a resume tries again.
        testsupport::LogCapture log;
        // The log capture is already open at this point, so whatever is logged while the manager
        // is being added is kept as well.
        AnalyticsWorld w("");
        AnalyticManager* a = w.AddManager();
        EXPECT_FALSE(a->isAttributionInitialised);
        a->SendAttribution("RV_shown");
        EXPECT_TRUE(w.sink.Events().empty());
        EXPECT_TRUE(log.Contains("attribution API key is not set"));
    }
    {
        // No client at all: nothing sent, nothing fails.
        AnalyticsWorld w;
        // Removed after the constructor has set it and before the manager is added, because that
        // is when the manager takes its client.
        game::GameServices::Get().attribution = nullptr;
        AnalyticManager* a = w.AddManager();
        EXPECT_FALSE(a->isAttributionInitialised);
        a->SendAttribution("RV_shown");
        a->OnApplicationPause(false);
        EXPECT_TRUE(w.sink.Events().empty());
    }
}

TEST(AnalyticManagerTest, TheAttributionTestSendsItsPrefabsCodesFiveSecondsAfterItIsFirstEnabled) {
    AnalyticsWorld w;
    engine::ComponentRegistry registry;
    game::RegisterGameComponents(registry);
    engine::AssetStore assets(BELTBAY_SOURCE_ASSETS);
    // The loader reads the prefab through the world's assets and creates its components through
    // the registry, so both must be set before InstantiatePrefab.
    w.world.SetAssets(&assets);
    w.world.SetRegistry(&registry);
    w.AddManager();
    testsupport::LogCapture log;
    engine::Node* node =
        engine::SceneLoader(w.world).InstantiatePrefab("prefabs/attribution_test.json", nullptr);
    ASSERT_NE(node, nullptr);
    auto* test = node->GetComponent<game::AttributionTest>();
    ASSERT_NE(test, nullptr);
    ASSERT_EQ(test->eventCodes.size(), 61u);
    for (const std::string& code : test->eventCodes) {
        EXPECT_TRUE(game::AttributionTest::IsTestCode(code)) << code;
    }
    // The checks lie close around the five seconds: nothing at 4.9, everything at 5.1.
    w.runner.RunFor(4.9);
    EXPECT_TRUE(w.sink.Events().empty());
    // Switching the node off and on at 4.9 seconds must neither cancel nor restart the wait. A
    // restart would move the codes to about 9.9 seconds, and the check at 5.1 would find none.
    node->SetActive(false);
    node->SetActive(true);  // enabled again: still the first schedule, no second one
    w.runner.RunFor(0.2);
    // Compares whole lists, so the codes must arrive in the prefab's order, with none left out or
    // sent twice.
    EXPECT_EQ(w.sink.Names(EventService::Attribution), test->eventCodes);
    EXPECT_TRUE(log.Contains("attribution test"));
    // Long enough for a second schedule, if the second enabling had started one, to run out and
    // raise the count to 122.
    w.runner.RunFor(10.0);
    EXPECT_EQ(w.sink.Events().size(), 61u);

    // The main scene does not carry it.
    std::ifstream main(std::string(BELTBAY_SOURCE_ASSETS) + "/scenes/main.json");
    // The extra parentheses around the first iterator are needed; without them C++ reads this line
    // as the declaration of a function.
    const std::string scene((std::istreambuf_iterator<char>(main)), std::istreambuf_iterator<char>());
    // A scene file that cannot be opened reads as empty and would pass the search below without
    // having been looked at.
    ASSERT_FALSE(scene.empty());
    EXPECT_EQ(scene.find("attribution_test"), std::string::npos);
}

TEST(AnalyticManagerTest, TestCodesAreSixLowerCaseLettersOrDigits) {
    for (const char* good : {"abc123", "000000", "zzzzzz"}) {
        EXPECT_TRUE(game::AttributionTest::IsTestCode(good)) << good;
    }
    // The last three have the right length of six and fail on a single kind of character:
    // capitals, a dash, a space.
    for (const char* bad : {"", "abc12", "abc1234", "ABC123", "abc-12", "abc 12"}) {
        EXPECT_FALSE(game::AttributionTest::IsTestCode(bad)) << bad;
    }
}

}  // namespace
