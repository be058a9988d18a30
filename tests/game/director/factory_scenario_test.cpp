#include "game/director/factory_scenario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/tutorial/tutorial_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/prefs/memory_preference_store.h"

namespace {

using game::FactoryScenario;

TEST(FactoryScenarioTest, RejectsWhatIsNotAStageOfTheGame) {
    struct Case {
        const char* text;
        const char* reason;  // a piece of the message
    };
    const std::vector<Case> cases = {
        {"", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {"{}", "names no level"},
        {R"({"factoryUnlocked": 0})", "1 to 6"},
        {R"({"factoryUnlocked": 7})", "1 to 6"},
        {R"({"factoryUnlocked": 2.5})", "1 to 6"},
        {R"({"credit": 100})", "decimal text"},
        {R"({"credit": "-5"})", "decimal text"},
        {R"({"credit": "12ab"})", "decimal text"},
        {R"({"currProduct": []})", "1 to 7"},
        {R"({"currProduct": [1, 2, 3, 4, 5, 6, 7, 8]})", "1 to 7"},
        {R"({"currProduct": [1, -1]})", "0 or more"},
        {R"({"currProduct": ["1"]})", "0 or more"},
        {R"({"currProduct": [99999999999]})", "0 or more"},
        {R"({"currProdcut": [1]})", "unknown key \"currProdcut\""},
        {R"({"tutorialState": -1})", "0 or more"},
        {R"({"angryCustTut": 2})", "0 or 1"},
        {R"({"angryCustTut": true})", "0 or 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        FactoryScenario s;
        s.factoryUnlocked = 3;  // untouched on failure
        std::string error;
        EXPECT_FALSE(FactoryScenario::Parse(c.text, s, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(s.factoryUnlocked, 3);
    }
}

// Outside input has a size limit: a credit of a million digits or a text of megabytes is refused
// at once, saying so, rather than read for seconds.
TEST(FactoryScenarioTest, RefusesOutsizedInputSayingSo) {
    const std::string longCredit(game::BigInteger::kMaxOutsideTextBytes + 1, '7');
    const std::string cases[] = {
        R"({"credit": ")" + longCredit + R"("})",
        R"({"credit": ")" + std::string(1'000'000, '9') + R"("})",
        R"({"tutorialState": 1)" + std::string(FactoryScenario::kMaxFileBytes, ' ') + "}",
    };
    for (const std::string& text : cases) {
        FactoryScenario s;
        std::string error;
        EXPECT_FALSE(FactoryScenario::Parse(text, s, error));
        EXPECT_TRUE(error.find("at most") != std::string::npos ||
                    error.find("longer than") != std::string::npos)
            << error;
    }
    FactoryScenario s;
    std::string error;
    const std::string longest(game::BigInteger::kMaxOutsideTextBytes, '7');
    EXPECT_TRUE(FactoryScenario::Parse(R"({"credit": ")" + longest + R"("})", s, error)) << error;
}

TEST(FactoryScenarioTest, TheSaveLayerReadsTheStageBack) {
    engine::World world(1);
    world.MakeCurrent();
    services::MemoryPreferenceStore store;
    game::GameServices::Get().prefs = &store;

    FactoryScenario s;
    std::string error;
    ASSERT_TRUE(FactoryScenario::Parse(R"({
        "factoryUnlocked": 4, "credit": "123456789012345678901234567890",
        "currProduct": [5, 3], "processLinesUnlocked": [6, 5, 4, 3, 2, 1, 0], "truckCapacity": [25],
        "tutorialState": 9
    })",
                                       s, error))
        << error;
    ASSERT_TRUE(s.WriteTo(store));

    auto* manager = world.CreateNode("GameplayManager")->AddComponent<game::GameplayManager>();
    auto* save = world.CreateNode("LocalDataManager")->AddComponent<game::LocalDataManager>();
    save->Load();
    const game::PlayerData& d = save->GetPlayerData();
    EXPECT_EQ(d.factoryUnlocked, 4);
    EXPECT_EQ(manager->playerCredit, game::BigInteger::Parse("123456789012345678901234567890"));
    EXPECT_EQ(save->LoadedTutorialState(), 9);
    // A short array repeats its last entry; a full one is taken as it stands.
    const game::PlayerData::Levels product{5, 3, 3, 3, 3, 3, 3};
    const game::PlayerData::Levels lines{6, 5, 4, 3, 2, 1, 0};
    const game::PlayerData::Levels capacity{25, 25, 25, 25, 25, 25, 25};
    EXPECT_EQ(d.currProduct, product);
    EXPECT_EQ(d.processLinesUnlocked, lines);
    EXPECT_EQ(d.truckCapacity, capacity);
    // What the stage leaves out is what a stored game has by default.
    const game::PlayerData::Levels one{1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(d.processUnitSpeed, one);
    EXPECT_EQ(d.managerCount, one);
}

// What a stage says of the tutorial: a game under way that says nothing has finished it; a stage of
// tutorial keys alone is a new game at that point of the tutorial; what a stage names is kept.
TEST(FactoryScenarioTest, AStageSaysWhereItsTutorialStands) {
    struct Case {
        const char* text;
        bool newGame;  // the save layer makes a new game of it
        int state;     // "TutorialState" in the store, -1 when absent
        int angry;     // "AngryCustTut" in the store, -1 when absent
    };
    const std::vector<Case> cases = {
        {R"({"factoryUnlocked": 2})", false, 16, 1},
        {R"({"credit": "10"})", false, 16, 1},
        {R"({"currProduct": [3]})", false, 16, 1},
        {R"({"factoryUnlocked": 2, "tutorialState": 5})", false, 5, -1},
        {R"({"factoryUnlocked": 2, "angryCustTut": 0})", false, -1, 0},
        {R"({"tutorialState": 16, "angryCustTut": 1})", true, 16, 1},
        {R"({"tutorialState": 11})", true, 11, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        services::MemoryPreferenceStore store;
        FactoryScenario s;
        std::string error;
        ASSERT_TRUE(FactoryScenario::Parse(c.text, s, error)) << error;
        ASSERT_TRUE(s.WriteTo(store));
        EXPECT_EQ(store.HasKey(game::LocalDataManager::kFirstTimeKey), !c.newGame);
        EXPECT_EQ(store.GetInt(game::LocalDataManager::kTutorialStateKey, -1), c.state);
        EXPECT_EQ(store.GetInt(game::TutorialManager::kAngryCustTutKey, -1), c.angry);
    }
}

}  // namespace
