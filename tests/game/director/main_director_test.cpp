/*
 * These tests drive MainDirector and the static GlobalClass state it fills. The fixture makes a
 * fresh world current for each case, and AddDirector puts a director in it. Creating the director
 * already has effects: it resets the time scale, sets colours, copies addresses out of the
 * settings and marks the existing top-level objects to outlive a scene load. InitialiseGame comes
 * later as an explicit call. Anything that creation reads must therefore be in place before
 * AddDirector runs.
 */
#include "game/director/main_director.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/core/random.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/world.h"
#include "engine/support/log_capture.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/r_config_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/settings/settings.h"

namespace {

using game::GlobalClass;
using game::MainDirector;

// The seed loop calls this after destroying each director, so every round starts with no instance
// registered from the round before.
void ClearInstances() {
    MainDirector::ClearInstance();
    game::GameplayManager::ClearInstance();
    game::RConfigManager::ClearInstance();
    game::LocalDataManager::ClearInstance();
}

class MainDirectorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world = std::make_unique<engine::World>(11);
        world->MakeCurrent();
    }

    // The list is assigned only after AddComponent has returned, so work done during creation
    // cannot see these materials. Cases that depend on them call the director's methods
    // afterwards.
    MainDirector* AddDirector(std::vector<std::string> materials) {
        engine::Node* node = world->CreateNode("MainDirector");
        auto* director = node->AddComponent<MainDirector>();
        director->vehicleMatArray = std::move(materials);
        return director;
    }

    std::unique_ptr<engine::World> world;
};

TEST_F(MainDirectorTest, VehicleMaterialsCycleFromTheCursor) {
    MainDirector* director = AddDirector({"Red", "Blue", "Green"});
    // The cursor moves first and the name is read second. Starting at 0 with three entries it goes
    // to 1 (Blue), 2 (Green), wraps to 0 (Red) and ends on 1 (Blue), so "Red" is not the first
    // answer.
    EXPECT_EQ(director->GetVehicleMaterial(), "Blue");
    EXPECT_EQ(director->GetVehicleMaterial(), "Green");
    EXPECT_EQ(director->GetVehicleMaterial(), "Red");
    EXPECT_EQ(director->GetVehicleMaterial(), "Blue");
    EXPECT_EQ(director->materialCursor(), 1);

    // Lookup by id is a plain index that neither moves nor wraps the cursor. With three entries
    // the valid ids are 0 to 2, and an id on either side gives an empty name.
    EXPECT_EQ(director->GetMatForID(2), "Green");
    EXPECT_EQ(director->GetMatForID(3), "");
    EXPECT_EQ(director->GetMatForID(-1), "");
}

TEST_F(MainDirectorTest, NoVehicleMaterialsGiveAnEmptyName) {
    MainDirector* director = AddDirector({});
    EXPECT_EQ(director->GetVehicleMaterial(), "");
    // With no entries there is no range to draw a cursor from, so it has to stay at 0.
    director->InitialiseGame();
    EXPECT_EQ(director->materialCursor(), 0);
}

TEST_F(MainDirectorTest, InitialiseGamePicksARandomCursorAndFillsThePermutationTables) {
    testsupport::LogCapture log;
    std::set<int> cursors;
    // Fixed seeds keep the run repeatable, while twenty of them are enough for the draw to land on
    // each of the three positions at least once.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        world->random().Seed(seed);
        MainDirector* director = AddDirector({"Red", "Blue", "Green"});
        director->InitialiseGame();
        EXPECT_GE(director->materialCursor(), 0);
        EXPECT_LT(director->materialCursor(), 3);
        cursors.insert(director->materialCursor());
        world->Destroy(&director->node());
        ClearInstances();
    }
    EXPECT_EQ(cursors.size(), 3u);
    // InitialiseGame also fills the permutation tables, and the swapped pair in the second slot
    // shows that it did.
    EXPECT_EQ(GlobalClass::twoPos[1].index, (std::array<int, 2>{1, 0}));
    // Without a game manager the game is not marked running.
    EXPECT_FALSE(GlobalClass::isGameRunning);
    EXPECT_TRUE(log.Contains("no GameplayManager"));
}

TEST_F(MainDirectorTest, TopLevelObjectsPresentAtCreationSurviveSceneLoads) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("beltbay-director-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    // The stream is a temporary, so the file is closed and complete by the end of this statement,
    // before the scene is loaded. The scene holds no nodes, so whatever is found after the load
    // was carried over.
    std::ofstream(dir / "scenes" / "empty.json") << R"({"nodes": []})";
    engine::AssetStore assets(dir);
    engine::ComponentRegistry registry;
    world->SetAssets(&assets);
    world->SetRegistry(&registry);
    world->SetSceneList({"scenes/empty.json"});

    // Creation order is the point here. "Before" and "Parent" exist when the director is added and
    // survive, "Child" survives through its parent, and "After" comes too late and goes with the
    // old scene.
    world->CreateNode("Before");
    world->CreateNode("Child", world->CreateNode("Parent"));
    AddDirector({});
    world->CreateNode("After");
    ASSERT_TRUE(world->LoadSceneNow(0));
    EXPECT_NE(world->Find("Before"), nullptr);
    EXPECT_NE(world->Find("Parent/Child"), nullptr);
    EXPECT_NE(world->Find("MainDirector"), nullptr);
    EXPECT_EQ(world->Find("After"), nullptr);
    std::filesystem::remove_all(dir);
}

TEST_F(MainDirectorTest, CreationSetsTimeScaleColoursAndAddresses) {
    services::Settings settings;
    ASSERT_TRUE(settings.SetFromText("more_games_url", "https://store.example/dev",
                                     services::Settings::Source::Code));
    ASSERT_TRUE(settings.SetFromText("contact_url", "https://beltbay.example/contact",
                                     services::Settings::Source::Code));
    game::GameServices::Get().settings = &settings;
    // The time scale and colour start at values other than the expected ones, so the checks below
    // pass only if creation really writes them.
    world->time().SetTimeScale(0.f);
    GlobalClass::enableColor = {0.f, 0.f, 0.f, 0.f};
    AddDirector({});
    EXPECT_FLOAT_EQ(world->time().timeScale(), 1.f);
    EXPECT_EQ(GlobalClass::enableColor, (engine::Color{1.f, 1.f, 1.f, 1.f}));
    EXPECT_EQ(GlobalClass::disableColor, (engine::Color{1.f, 1.f, 1.f, 0.5f}));
    EXPECT_EQ(GlobalClass::moreGamesAndroid, "https://store.example/dev");
    EXPECT_EQ(GlobalClass::QuenfoldLink, "https://beltbay.example/contact");
    EXPECT_EQ(GlobalClass::privacyPolicy, "");
    EXPECT_EQ(GlobalClass::moreGamesIos, "");
    EXPECT_EQ(MainDirector::instance(), world->Find("MainDirector")->GetComponent<MainDirector>());
}

TEST_F(MainDirectorTest, WithoutATuningLoaderTheChainStopsWithOneLine) {
    testsupport::LogCapture log;
    AddDirector({});
    engine::HeadlessRunner runner(*world);
    runner.RunFrames(3);
    EXPECT_TRUE(log.Contains("MainDirector: no RConfigManager in the scene"));
    // An exact count over three frames also shows that the message is not repeated on later
    // frames.
    EXPECT_EQ(log.lines(), 2);  // the display line and that one
}

TEST(GlobalClassTest, PermutationTablesHoldEveryOrder) {
    const engine::World world;  // tables of their own
    GlobalClass::SetUpArrayIndex();
    EXPECT_EQ(GlobalClass::twoPos[0].index, (std::array<int, 2>{0, 1}));
    EXPECT_EQ(GlobalClass::twoPos[1].index, (std::array<int, 2>{1, 0}));
    // The orders are in ascending lexicographic sequence, so a slot number identifies one order:
    // slot 3 is {1, 2, 0}.
    const std::array<std::array<int, 3>, 6> orders = {
        {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};
    for (std::size_t i = 0; i < orders.size(); ++i) {
        EXPECT_EQ(GlobalClass::threePos[i].index, orders[i]) << i;
    }

    // Draws are uniform over the entries.
    engine::Random random(5);
    std::map<std::array<int, 3>, int> threes;
    std::map<std::array<int, 2>, int> twos;
    // Six orders over 6000 draws give about 1000 each, with a standard deviation near 29, so a
    // margin of 150 leaves ample room for chance.
    for (int i = 0; i < 6000; ++i) {
        ++threes[GlobalClass::GetThreePosArray(random)];
        ++twos[GlobalClass::GetTwoPosArray(random)];
    }
    ASSERT_EQ(threes.size(), 6u);
    for (const auto& [order, count] : threes) {
        EXPECT_NEAR(count, 1000, 150);
    }
    ASSERT_EQ(twos.size(), 2u);
    // Checking one pair is enough: the two counts add up to 6000, so the other lies equally far
    // from 3000.
    EXPECT_NEAR(twos.begin()->second, 3000, 250);
}

TEST(GlobalClassTest, FirstUseValues) {
    const engine::World world;  // a new world starts from the first-use values
    EXPECT_FALSE(GlobalClass::isGameRunning);
    EXPECT_FALSE(GlobalClass::isTutorialActive);
    EXPECT_FALSE(GlobalClass::isSmartData);
    EXPECT_EQ(GlobalClass::MusicVoulme, 1);
    EXPECT_EQ(GlobalClass::SoundVoulme, 1);
    EXPECT_TRUE(GlobalClass::VibrationVoulme);
    EXPECT_EQ(GlobalClass::truckStopRotation, engine::Vec3(0.f, -90.f, 0.f));
    EXPECT_DOUBLE_EQ(GlobalClass::OneTwentySecondWait.seconds, 120.0);
    EXPECT_DOUBLE_EQ(GlobalClass::EightySecondWait.seconds, 80.0);
    EXPECT_DOUBLE_EQ(GlobalClass::FourtySecondWait.seconds, 40.0);
    EXPECT_DOUBLE_EQ(GlobalClass::TwentySecondWait.seconds, 20.0);
}

}  // namespace
