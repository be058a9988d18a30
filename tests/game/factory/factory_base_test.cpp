/*
 * Runs FactoryBase in a headless world made from the real prefabs and checks both its arithmetic
 * (product value, interval, output, cost multiplier) and its behaviour over time (opening,
 * arriving workers, rapid fill, belt scrolling, building). A test of an opened factory writes
 * saved levels, places the factory and hands the same save data to InitFactory, in that order,
 * because a second opening is ignored. The arithmetic tests mostly skip the opening: they set
 * fields on the factory and call one calculation directly. GlobalClass and TouchScript hold static
 * state that outlives a single world, so the formula or table choice is set again whenever a world
 * is built.
 */
#include "game/factory/factory_base.h"

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/particles/particle_system.h"
#include "engine/render/material_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/distribution/truck_route.h"
#include "game/factory/factory_building.h"
#include "game/factory/factory_conveyor.h"
#include "game/factory/loading_area.h"
#include "game/factory/manager_human.h"
#include "game/factory/package.h"
#include "game/factory/process_line.h"
#include "game/factory/upgrade_cost.h"
#include "game/world/game_object_pool.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"
#include "services/prefs/memory_preference_store.h"

namespace {

using game::BigInteger;
using game::FactoryBase;
using game::GameplayManager;
using game::GlobalClass;
using game::PlayerData;
using game::ProcessLine;
using game::TouchScript;

// The real factory prefabs in a headless world with the game manager, its package and worker pools
// and effects (no trucks), the
// save layer on an in-memory store, and the belt material in the library. The factories are not
// opened: each test sets the saved levels it needs and opens them itself.
class FactoryWorld {
  public:
    // The members are built in the order of their declaration, not of this list; materials and
    // runner take the world, so it has to stay declared before them.
    FactoryWorld() : assets(BELTBAY_SOURCE_ASSETS), world(21), materials(&world), runner(world) {
        engine::RegisterEngineComponents(registry);
        game::RegisterGameComponents(registry);
        world.SetAssets(&assets);
        world.SetRegistry(&registry);
        world.MakeCurrent();
        GlobalClass::SetUpArrayIndex();
        // This selects the formula path for values and output. The flag is static, so setting it
        // here also undoes the table tests, which turn it off.
        GlobalClass::isSmartData = true;
        store = std::make_unique<services::MemoryPreferenceStore>();
        // The services get a raw pointer while the world keeps ownership through the unique_ptr.
        // It is set before the LocalDataManager is created and loaded below.
        game::GameServices::Get().prefs = store.get();
        // The material has to be in the library before a factory is created, because the factory's
        // thisMaterial is expected to be this very object.
        materials.GetOrCreate("conveyor_belt");

        engine::Node* directorNode = world.CreateNode("Director");
        // The director's node is left inactive: here it just holds the vehicle materials. Their
        // number matters to the opening test, where the truck material is a remainder of three.
        directorNode->SetActive(false);
        director = directorNode->AddComponent<game::MainDirector>();
        director->vehicleMatArray = {"red", "blue", "green"};

        managerNode = world.CreateNode("GameplayManager");
        manager = managerNode->AddComponent<GameplayManager>();
        manager->packagePool = Pool("PackagePool", "scenes/prefabs/package.json", 48);
        manager->workerPool = Pool("WorkerPool", "scenes/prefabs/worker.json", 8);
        manager->buildParticles = Effect("Build");
        manager->celebrateParticles = Effect("Celebrate");
        manager->confettiParticles = Effect("Confetti");

        save = world.CreateNode("LocalDataManager")->AddComponent<game::LocalDataManager>();
        save->Load();
    }

    // A factory of `product` at `z`, as the manager's factory `index`.
    FactoryBase* AddFactory(const std::string& product, float z, int index) {
        engine::Node* n = world.Instantiate("scenes/prefabs/factory_" + product + ".json", managerNode);
        EXPECT_NE(n, nullptr);
        n->SetPosition(engine::Vec3(0.f, 0.f, z));
        auto* factory = n->GetComponent<FactoryBase>();
        EXPECT_NE(factory, nullptr);
        factory->factoryindex = index;
        // The list grows to reach the index, with null in the gaps: adding index 1 to an empty
        // list gives {nullptr, factory}.
        if (manager->factories.size() <= static_cast<std::size_t>(index)) {
            manager->factories.resize(static_cast<std::size_t>(index) + 1, nullptr);
        }
        manager->factories[static_cast<std::size_t>(index)] = factory;
        // The tuning is put on the upgrades component before a test opens the factory; from there
        // the start value of 100 reaches the product value, which the formula test sees as 103.
        factory->thisUpgrades->smartData = SmartData();
        return factory;
    }

    static game::FactorySmartData SmartData() {
        game::FactorySmartData s;
        // The markers test gives the player a credit of exactly this amount, so the two must
        // change together.
        s.UnlockCost = "1000";
        s.Product_StartVal = 100.0;
        s.Product_BaseCost = 50;
        s.ProductUnit = {0, 100, 200, 300, 400, 500};
        s.WorkerUnit = {0, 10, 20};
        s.FactorySpeed_BaseCost = 30;
        s.WorkerLoading_BaseCost = 30;
        s.WorkerCapacity_BaseCost = 30;
        s.TruckCap_BaseCost = 30;
        s.TruckCount_BaseCost = 30;
        s.TruckLoad_BaseCost = 30;
        return s;
    }

    // Saved levels of factory `i`.
    void Levels(int i, int product, int sub, int lines, int speed, int managers = 1) {
        PlayerData& d = save->GetPlayerData();
        const auto k = static_cast<std::size_t>(i);
        d.currProduct[k] = product;
        d.currSubProduct[k] = sub;
        d.processLinesUnlocked[k] = lines;
        d.processUnitSpeed[k] = speed;
        d.managerCount[k] = managers;
    }
    // Returns a reference to the live save data, so a test can change further fields before
    // opening a factory.
    PlayerData& data() { return save->GetPlayerData(); }

    engine::AssetStore assets;
    engine::ComponentRegistry registry;
    engine::World world;
    engine::MaterialLibrary materials;
    engine::HeadlessRunner runner;
    std::unique_ptr<services::MemoryPreferenceStore> store;
    game::MainDirector* director = nullptr;
    engine::Node* managerNode = nullptr;
    GameplayManager* manager = nullptr;
    game::LocalDataManager* save = nullptr;

  private:
    game::GameObjectPool* Pool(const std::string& name, const std::string& prefab, int count) {
        engine::Node* n = world.CreateNode(name);
        // The node is off while the component is added and filled in, so the pool first becomes
        // active with its name, prefab and count in place.
        n->SetActive(false);
        auto* pool = n->AddComponent<game::GameObjectPool>();
        pool->_poolName = name;
        pool->_prefab = prefab;
        pool->_initialCount = count;
        n->SetActive(true);
        return pool;
    }
    engine::ParticleSystem* Effect(const std::string& name) {
        auto* effect = world.CreateNode(name)->AddComponent<engine::ParticleSystem>();
        // A looping effect does not run out by itself, so when the build test sees one no longer
        // emitting, the sequence must have stopped it.
        effect->loop = true;
        return effect;
    }
};

class FactoryBaseTest : public ::testing::Test {
  protected:
    FactoryWorld w;
};

TEST_F(FactoryBaseTest, CreationWiresThePiecesOfTheSite) {
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    engine::Node& n = f->node();
    // The prefab's child order is part of the contract: child 0 is the finished site and child 1
    // the placeholder. Swapping them in the scene would break this. Both start hidden until the
    // factory is opened or shown as the next one.
    EXPECT_EQ(f->renderObj, n.GetChild(0));
    EXPECT_FALSE(f->renderObj->activeSelf());
    EXPECT_EQ(f->inActiveRenderObj, n.GetChild(1));
    EXPECT_FALSE(f->inActiveRenderObj->activeSelf());
    ASSERT_EQ(f->processLines.size(), 6u);
    EXPECT_EQ(f->processLines[0]->node().name(), "Line0");
    EXPECT_EQ(f->processLines[5]->node().name(), "Line5");
    ASSERT_EQ(f->converyorBeltArray.size(), 3u);
    for (game::FactoryConveyor* c : f->converyorBeltArray) {
        EXPECT_FALSE(c->isActive);
    }
    ASSERT_NE(f->thisRoute, nullptr);
    ASSERT_NE(f->thisLoadingArea, nullptr);
    ASSERT_NE(f->thisUpgrades, nullptr);
    EXPECT_EQ(f->thisUpgrades->thisBase, f);
    ASSERT_NE(f->managerGo, nullptr);
    EXPECT_FALSE(f->managerGo->activeSelf());
    ASSERT_EQ(f->transformerUnits.size(), 3u);
    EXPECT_EQ(f->transformerUnits[2]->name(), "Unit2");
    // The scrolling material is the belt material shared by the lines' chutes and the belts.
    ASSERT_NE(f->thisMaterial, nullptr);
    // Pointers are compared, not names: scrolling changes the offset on this object, so a private
    // copy would leave the shared belts standing still.
    EXPECT_EQ(f->thisMaterial, w.materials.Find("conveyor_belt").get());
    EXPECT_EQ(f->GetProductMesh(), "sphere");
}

// Every factory's building record finds the hidden manager figure below it and lists the site's
// line places and belts in scene order, the same belts the factory runs.
TEST_F(FactoryBaseTest, BuildingRecordFindsTheHiddenManagerFigure) {
    const char* products[] = {"candy", "watch", "mobile", "teddy", "cola", "cheese"};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(products[i]);
        FactoryBase* f = w.AddFactory(products[i], 40.f * static_cast<float>(i), i);
        const auto* building = f->node().GetComponent<game::FactoryBuilding>();
        ASSERT_NE(building, nullptr);
        ASSERT_NE(building->managerGo, nullptr);
        EXPECT_NE(building->managerGo->GetComponent<game::ManagerHuman>(), nullptr);
        EXPECT_FALSE(building->managerGo->activeSelf());
        EXPECT_EQ(building->managerGo, f->managerGo);
        ASSERT_EQ(building->processLinePos.size(), f->processLines.size());
        for (std::size_t k = 0; k < f->processLines.size(); ++k) {
            // The record holds nodes while the factory holds components, hence the address of each
            // line's node. The order must match as well as the set.
            EXPECT_EQ(building->processLinePos[k], &f->processLines[k]->node());
        }
        EXPECT_EQ(building->converyerArray, f->converyorBeltArray);
    }
}

// A building without a manager figure below it keeps none.
TEST_F(FactoryBaseTest, BuildingRecordWithoutAFigureKeepsNone) {
    engine::Node* site = w.world.CreateNode("Bare site");
    engine::Node* elsewhere = w.world.CreateNode("Elsewhere");
    // This figure lies outside the site's subtree; a search of the whole world would find it and
    // fail the test.
    elsewhere->AddComponent<game::ManagerHuman>();
    const auto* building = site->AddComponent<game::FactoryBuilding>();
    EXPECT_EQ(building->managerGo, nullptr);
}

TEST_F(FactoryBaseTest, ProductValueFromTheSavedLevels) {
    struct Case {
        double start;
        float impact;
        int product;
        int sub;
        double expected;
    };
    // The value is start x (1 + impact)^product, plus a quarter of the next growth step for each
    // sub-level, rounded to a whole number. For 12 at 0.5 and sub-level 1 that is 12 + 12 x 0.5 x
    // 0.25 = 13.5, a tie that goes to the even 14.
    const std::vector<Case> cases = {
        {4, 0.5f, 0, 1, 4},      // 4.5: halves go to the even neighbour
        {12, 0.5f, 0, 1, 14},    // 13.5
        {10, 0.5f, 1, 2, 19},    // 15 + 15 x 0.5 x 0.25 x 2 = 18.75
        {100, 0.1f, 0, 1, 103},  // 0.1f is a little above 0.1: 102.50000004, not a tie
        {100, 0.1f, 2, 3, 130},  // 121.0000003 + 9.0750000 = 130.075
        {0, 0.1f, 3, 2, 0},
    };
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.product << "/" << c.sub);
        w.manager->gameData.Product_FeatureImpact = c.impact;
        f->smartData.Product_StartVal = c.start;
        f->currProductIndex = c.product;
        f->currCostSubIndex = c.sub;
        f->CalculateProductCost();
        EXPECT_EQ(f->currProductCost, c.expected);
    }
}

// A value grown past the double range still earns: the package value and the output are worked
// out exactly instead of becoming 0.
TEST_F(FactoryBaseTest, PackageValuePastTheDoubleRangeIsExact) {
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    w.manager->gameData.Product_FeatureImpact = 1.f;  // each product level doubles the value
    f->smartData.Product_StartVal = 3.0;
    // With doubling at each level the value is 3 x 2^1100, while a double ends just below 2^1024.
    f->currProductIndex = 1100;
    f->currCostSubIndex = 0;
    f->managerMultiplier = 2;
    f->currProcessLines = 1;
    f->currProductInterval = 2.f;  // 30 packages a minute
    f->CalculateProductCost();
    ASSERT_FALSE(std::isfinite(f->currProductCost)) << "the double path overflows here";
    f->UpdateOutput();
    BigInteger twoTo1100(1);
    for (int i = 0; i < 1100; ++i) {
        twoTo1100 = twoTo1100 * BigInteger(2);
    }
    // 3 x 2 for the manager multiplier gives the 6; one line at 30 packages a minute makes it 180.
    // Repeated doubling of a BigInteger keeps the expected number exact too.
    EXPECT_EQ(f->packageOutput, twoTo1100 * BigInteger(6));
    EXPECT_EQ(f->currOutput, twoTo1100 * BigInteger(180));
}

TEST_F(FactoryBaseTest, ProductValueAfterUpgradesEqualsTheValueLoadedFromASave) {
    w.Levels(0, 0, 1, 1, 1);
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    f->InitFactory(0, w.data(), false);
    // Buy the product value up as the production screen does: the sub-level wraps into the next
    // product level, where the value takes one growth step.
    const double i = static_cast<double>(w.manager->gameData.Product_FeatureImpact);
    // Starting at sub-level 1, three purchases make one product level: 2, 3, then back to 1 with
    // the level raised. Fourteen purchases are four full rounds and two more, which ends at level
    // 4, sub-level 3.
    for (int purchase = 0; purchase < 14; ++purchase) {
        if (++f->currCostSubIndex == 4) {
            ++f->currProductIndex;
            f->currCostSubIndex = 1;
            // The step is applied to the unrounded value in prevProductCost, not to the rounded
            // currProductCost, so rounding errors do not build up from level to level.
            f->prevProductCost = f->prevProductCost + f->prevProductCost * i;
            f->currProductCost = f->prevProductCost;
        }
        f->SetFinalProductCost();
        f->UpdateOutput();
    }
    ASSERT_EQ(f->currProductIndex, 4);
    ASSERT_EQ(f->currCostSubIndex, 3);

    w.Levels(1, 4, 3, 1, 1);
    FactoryBase* loaded = w.AddFactory("watch", 40.f, 1);
    loaded->InitFactory(1, w.data(), false);
    // The doubles are compared exactly. Bought and loaded values must go through the same sequence
    // of operations, or a player's prices would shift slightly after a restart.
    EXPECT_EQ(loaded->prevProductCost, f->prevProductCost);
    EXPECT_EQ(loaded->currProductCost, f->currProductCost);
    EXPECT_EQ(loaded->packageOutput, f->packageOutput);
}

TEST_F(FactoryBaseTest, IntervalAndPackageSpeedFromTheSpeedLevel) {
    struct Case {
        int startVal;
        int level;
        float interval;
        float speed;
    };
    // Each level above 1 cuts the interval by a tenth and raises the speed by a tenth: at level 3
    // that is 2 x 0.9 x 0.9 = 1.62 seconds and 2 x 1.1 x 1.1 = 2.42.
    const std::vector<Case> cases = {
        {7, 1, 8.f, 2.f},  // whole-number division: 60 / 7 gives 8
        {30, 1, 2.f, 2.f},     {30, 2, 1.8f, 2.2f},
        {30, 3, 1.62f, 2.42f}, {30, 0, 2.f, 2.f},  // no level below 1 takes a step
    };
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startVal << " level " << c.level);
        w.manager->gameData.FactorySpeed_StartVal = c.startVal;
        f->currProcessLineSpeedUpgradeIndex = c.level;
        f->CalculateProductInterval();
        EXPECT_FLOAT_EQ(f->currProductInterval, c.interval);
        // The prev fields get the same numbers because the rapid fill overwrites just the curr
        // ones, and the level's values are later restored from prev.
        EXPECT_FLOAT_EQ(f->prevProductInterval, c.interval);
        EXPECT_FLOAT_EQ(f->currPackageSpeed, c.speed);
        EXPECT_FLOAT_EQ(f->prevPackageSpeed, c.speed);
    }
    // Each level multiplies in single precision: (1 - f) and (1 + f) once per level above 1.
    f->currProcessLineSpeedUpgradeIndex = 10;
    f->CalculateProductInterval();
    float interval = 2.f;
    float speed = 2.f;
    for (int l = 1; l < 10; ++l) {
        interval = interval - interval * 0.1f;
        speed = speed + speed * 0.1f;
    }
    // This comparison is exact, so the loop has to repeat the calculation step by step; a power
    // function could differ in the last bits.
    EXPECT_EQ(f->currProductInterval, interval);
    EXPECT_EQ(f->currPackageSpeed, speed);
}

TEST_F(FactoryBaseTest, TransformerUnitsFollowTheSpeedLevel) {
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    // The levels lie on both sides of the switch points: the second unit appears between 3 and 4,
    // the third between 7 and 8.
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {10, 3}};
    for (const auto& [level, shown] : cases) {
        SCOPED_TRACE(level);
        f->currProcessLineSpeedUpgradeIndex = level;
        f->SetTransformerUnits();
        const auto active = std::count_if(f->transformerUnits.begin(), f->transformerUnits.end(),
                                          [](engine::Node* u) { return u->activeSelf(); });
        EXPECT_EQ(active, shown);
        // The count alone would accept any units; this makes sure that the lowest-numbered ones
        // are shown.
        for (int u = 0; u < shown; ++u) {
            EXPECT_TRUE(f->transformerUnits[static_cast<std::size_t>(u)]->activeSelf());
        }
    }
}

TEST_F(FactoryBaseTest, LinesShareTheConveyorsInPairs) {
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    const auto& belts = f->converyorBeltArray;
    struct Case {
        int lines;
        std::vector<int> active;
    };
    // Line a belongs to belt a / 2, so three lines need belts 0 and 1. Eight lines are more than
    // the site has and still give three belts.
    const std::vector<Case> cases = {{1, {0}},       {2, {0}},       {3, {0, 1}},
                                     {5, {0, 1, 2}}, {6, {0, 1, 2}}, {8, {0, 1, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        f->currProcessLines = c.lines;
        f->SetBuildingRenderer();
        // All cases run on the same factory, so the size also shows that the list is rebuilt on
        // each call and not appended to.
        ASSERT_EQ(f->activeConveyorList.size(), c.active.size());
        for (std::size_t k = 0; k < c.active.size(); ++k) {
            EXPECT_EQ(f->activeConveyorList[k], belts[static_cast<std::size_t>(c.active[k])]);
            EXPECT_TRUE(f->activeConveyorList[k]->isActive);
        }
        // The prefab has six line objects, so the index is capped for the case of eight.
        for (int a = 0; a < std::min(c.lines, 6); ++a) {
            EXPECT_EQ(f->processLines[static_cast<std::size_t>(a)]->thisConveyor,
                      belts[static_cast<std::size_t>(a / 2)]);
        }
    }
}

TEST_F(FactoryBaseTest, OpeningFromTheSaveBringsTheSiteToLife) {
    w.Levels(0, 1, 2, 3, 4, 2);
    w.data().workerCount[0] = 2;
    w.data().trucksCount[0] = 2;
    w.data().truckCapacity[0] = 7;
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    FactoryBase* next = w.AddFactory("watch", 40.f, 1);
    f->nextFactory = next;
    f->InitFactory(0, w.data(), true);

    EXPECT_TRUE(f->isUnlocked);
    EXPECT_TRUE(f->renderObj->activeSelf());
    EXPECT_FALSE(f->inActiveRenderObj->activeSelf());
    // Opening a factory also puts its successor on offer: the neighbour shows its placeholder but
    // stays locked.
    EXPECT_TRUE(next->isNextFactory);
    EXPECT_TRUE(next->inActiveRenderObj->activeSelf());
    EXPECT_FALSE(next->isUnlocked);
    EXPECT_EQ(f->thisUpgrades->factoryIndex, 0);
    EXPECT_EQ(f->thisRoute->maxTrucks, 2);
    EXPECT_EQ(f->truckMatId, 1);  // 7 mod 3 vehicle materials
    EXPECT_FLOAT_EQ(f->uiRenderSpeed, 0.4f);
    EXPECT_TRUE(f->managerGo->activeSelf());
    // Three lines in pairs need two belts.
    EXPECT_EQ(f->activeConveyorList.size(), 2u);
    // The rapid fill runs, with the level's values kept for later.
    EXPECT_EQ(f->currProductInterval, FactoryBase::kRapidProductInterval);
    EXPECT_EQ(f->currPackageSpeed, FactoryBase::kRapidPackageSpeed);
    // Speed level 4 means three steps of 0.9 from the base interval of 2 seconds.
    EXPECT_FLOAT_EQ(f->prevProductInterval, 2.f * 0.9f * 0.9f * 0.9f);
    // Prices were set from the levels; the output counts three lines and two managers.
    EXPECT_FALSE(f->thisUpgrades->m_nextSubProductCost.IsZero());
    EXPECT_EQ(f->packageOutput, BigInteger::FromDoubleTrunc(f->currProductCost * 2));
    EXPECT_FALSE(f->currOutput.IsZero());
    EXPECT_EQ(w.manager->creditPerMin, BigInteger());  // the manager sums open factories only

    // Workers join one every two seconds.
    EXPECT_EQ(f->activeWorkers.size(), 1u);
    // Just over two seconds brings the second worker. The four seconds after that would be long
    // enough for two more, so the unchanged count shows that arrivals stop at the saved level.
    w.runner.RunFor(2.1);
    EXPECT_EQ(f->activeWorkers.size(), 2u);
    w.runner.RunFor(4.0);
    EXPECT_EQ(f->activeWorkers.size(), 2u);
}

// A worker bought while the opening's workers are still coming joins at once and counts: the
// factory ends with as many workers as its level, not one more.
TEST_F(FactoryBaseTest, AWorkerBoughtWhileTheOthersAreComingIsNotDoubled) {
    w.Levels(0, 1, 2, 3, 4, 2);
    w.data().workerCount[0] = 3;
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    f->InitFactory(0, w.data(), true);
    ASSERT_EQ(f->activeWorkers.size(), 1u);
    // One second is half the gap between arrivals, so the count of two below is the first worker
    // plus the bought one, with no timed arrival mixed in.
    w.runner.RunFor(1.0);
    f->OnWorkerCountPurchase();
    EXPECT_EQ(f->currWorkerCountUpgrade, 4);
    EXPECT_EQ(f->activeWorkers.size(), 2u) << "the bought worker comes at once";
    // Two workers are still due, about four seconds' worth. The rest of the ten seconds gives a
    // surplus fifth worker time to show up.
    w.runner.RunFor(10.0);
    EXPECT_EQ(f->activeWorkers.size(), 4u);
}

TEST_F(FactoryBaseTest, OpeningTwiceChangesNothing) {
    w.Levels(0, 2, 1, 2, 3);
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    f->InitFactory(0, w.data(), false);
    const double cost = f->currProductCost;
    const float interval = f->currProductInterval;
    const std::size_t workers = f->activeWorkers.size();
    const BigInteger output = f->currOutput;
    // Every level differs from the first opening and the rapid fill is now asked for, so a
    // repeated opening would show in the cost, the interval, the workers or the output.
    w.Levels(0, 5, 3, 6, 9, 3);
    f->InitFactory(0, w.data(), true);
    EXPECT_EQ(f->currProductCost, cost);
    EXPECT_EQ(f->currProductInterval, interval);
    EXPECT_EQ(f->currProductIndex, 2);
    EXPECT_EQ(f->currProcessLines, 2);
    EXPECT_EQ(f->managerMultiplier, 1);
    EXPECT_EQ(f->activeWorkers.size(), workers);
    EXPECT_EQ(f->currOutput, output);
}

TEST_F(FactoryBaseTest, FormulaOutputCountsLinesBoostsAndManagers) {
    w.manager->gameData.Product_FeatureImpact = 0.1f;
    w.Levels(0, 0, 1, 2, 1);
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    f->InitFactory(0, w.data(), false);
    ASSERT_EQ(f->currProductCost, 103.0);
    ASSERT_FLOAT_EQ(f->currProductInterval, 2.f);
    EXPECT_EQ(f->packageOutput, BigInteger(103));
    // 100 + 100 x 0.1 x 0.25 = 102.5 and a little rounds to 103 a package; two lines at one
    // package every 2 seconds give 2 x 30 a minute.
    EXPECT_EQ(f->currOutput, BigInteger(103 * 2 * 30));
    // One manager hired: m = 2 doubles the value of a package and the estimate.
    f->managerMultiplier = 2;
    f->UpdateOutput();
    EXPECT_EQ(f->packageOutput, BigInteger(206));
    EXPECT_EQ(f->currOutput, BigInteger(206 * 2 * 30));
    // A boosted line adds 0.1 (in single precision) to the factor b; a boost on a line the factory
    // does not own does not count.
    f->managerMultiplier = 1;
    f->processLines[0]->isBoostProduction = true;
    // The factory owns two lines, so index 4 is beyond them although the line object exists and
    // carries the flag.
    f->processLines[4]->isBoostProduction = true;
    f->UpdateOutput();
    // A boost raises the output estimate but not the value of a single package.
    EXPECT_EQ(f->packageOutput, BigInteger(103));
    EXPECT_EQ(f->currOutput, BigInteger(6798));  // 103 x 2 x 1.10000002 x 30 = 6798.00015
}

TEST_F(FactoryBaseTest, TableOutputCountsTrucksByTheirLoadTime) {
    GlobalClass::isSmartData = false;
    w.Levels(0, 0, 1, 1, 1);
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    // The table goes in before the opening, since InitFactory works out the multiplier from it: a
    // base cost of 10 times 5 gives the package value of 50.
    f->thisUpgrades->upgradeData.BaseCost = 10;
    f->thisUpgrades->upgradeData.ProdCostMult = {4, 8, 12};
    f->InitFactory(0, w.data(), false);
    ASSERT_EQ(f->currCostMultiplier, 5);  // 4 + 1 x 0.25 x 4
    EXPECT_EQ(f->packageOutput, BigInteger(50));

    struct Case {
        float loadTime;
        int maxTrucks;
        int startVal;
        int expectMax;
        long long trips;  // truncated trips per minute
    };
    // Trips a minute are 60 / (40 / trucks + startVal / loadTime), where trucks is the smaller of
    // GetMaxTruck and the route's maxTrucks. The load times sit around the steps at which
    // GetMaxTruck changes.
    const std::vector<Case> cases = {
        {1.4f, 10, 8, 4, 3},    // 60 / (40/4 + 8/1.4) = 3.82
        {1.5f, 10, 8, 5, 4},    // 60 / (8 + 5.33) = 4.5
        {2.4f, 10, 8, 6, 6},    // 60 / (6.67 + 3.33)
        {2.9f, 10, 8, 7, 7},    // 60 / (5.71 + 2.76) = 7.08
        {4.4f, 10, 8, 8, 8},    // 60 / (5 + 1.82) = 8.8
        {4.9f, 10, 8, 9, 9},    // 60 / (4.44 + 1.63) = 9.87
        {5.0f, 10, 8, 10, 10},  // 60 / (4 + 1.6) = 10.7
        {5.0f, 2, 8, 10, 2},    // the road allows two: 60 / 21.6
        {1.0f, 1, 40, 4, 0},    // 60 / 80 below 1: no output
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loadTime);
        f->thisRoute->currTruckLoadTime = c.loadTime;
        f->thisRoute->maxTrucks = c.maxTrucks;
        w.manager->gameData.TruckLoad_StartVal = c.startVal;
        // GetMaxTruck depends on the load time alone: with a road limit of 2 it still reports 10,
        // and the limit comes in when the output is worked out.
        EXPECT_EQ(f->GetMaxTruck(), c.expectMax);
        f->UpdateOutput();
        // The trips are truncated before they are multiplied: 3.82 trips earn 50 x 3 = 150, not
        // 191.
        EXPECT_EQ(f->currOutput, BigInteger(50 * c.trips));
    }
}

TEST_F(FactoryBaseTest, TableCostMultiplierBlendsTowardsTheNextLevel) {
    GlobalClass::isSmartData = false;
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    f->upgradeData.ProdCostMult = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    struct Case {
        int product;
        int sub;
        std::int64_t expected;
    };
    // Each sub-level adds a quarter of the distance to the next entry, truncated: 10 + 3 x 0.25 x
    // 10 = 17.5 gives 17. From level 10 on the entry is used unblended, so level 10 stays at 110,
    // and a level past the twelve entries gives 0.
    const std::vector<Case> cases = {{0, 1, 12},   {0, 3, 17},   {9, 2, 105},
                                     {10, 3, 110}, {11, 1, 120}, {12, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        f->currProductIndex = c.product;
        f->currCostSubIndex = c.sub;
        f->CalculateCostMultiplier();
        EXPECT_EQ(f->currCostMultiplier, c.expected);
    }
    // A multiplier past 2^24 keeps its exact value; only the step is single precision.
    f->upgradeData.ProdCostMult = {20000001, 20000005};
    f->currProductIndex = 0;
    f->currCostSubIndex = 1;
    f->CalculateCostMultiplier();
    EXPECT_EQ(f->currCostMultiplier, 20000002);
    // A falling table steps down, truncated toward zero.
    f->upgradeData.ProdCostMult = {10, 7};
    f->CalculateCostMultiplier();
    EXPECT_EQ(f->currCostMultiplier, 10);  // 10 + trunc(-0.75)
}

TEST_F(FactoryBaseTest, RapidFillEndsWithTheLevelSpeeds) {
    w.Levels(0, 0, 1, 2, 2);
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    f->InitFactory(0, w.data(), true);
    // Packages must already be on their way at the rapid speed, or the loop below would have
    // nothing to check.
    w.runner.RunFor(3.0);
    ASSERT_FALSE(f->activePackages.empty());
    f->ResetFactorySpeedAfterInitSpeed();
    EXPECT_FLOAT_EQ(f->currProductInterval, 1.8f);
    EXPECT_FLOAT_EQ(f->currPackageSpeed, 2.2f);
    // Changing the factory's speed is not enough: packages carry their own conveyorSpeed, and
    // those already moving have to be slowed with the rest.
    for (game::Package* p : f->activePackages) {
        EXPECT_FLOAT_EQ(p->conveyorSpeed, 2.2f);
    }
}

TEST_F(FactoryBaseTest, BeltTextureScrollsWhileTheFactoryRuns) {
    w.Levels(0, 0, 1, 1, 3);
    FactoryBase* f = w.AddFactory("candy", 0.f, 0);
    w.runner.RunFor(1.0);
    EXPECT_EQ(f->thisMaterial->textureOffset.y, 0.f);  // closed: no scrolling
    f->InitFactory(0, w.data(), false);
    w.runner.RunFor(2.0);
    // The offset follows from the world's clock, not from the time since the opening, so the
    // second spent closed counts too. Comparing with the clock also shows that nothing is
    // accumulated frame by frame.
    const auto t = static_cast<float>(w.world.time().time());
    EXPECT_FLOAT_EQ(f->thisMaterial->textureOffset.y, -(t * f->uiRenderSpeed));
    EXPECT_EQ(f->thisMaterial->textureOffset.x, 0.f);
    // A popup freezes it.
    TouchScript::isPopupPresent = true;
    const float frozen = f->thisMaterial->textureOffset.y;
    w.runner.RunFor(1.0);
    EXPECT_EQ(f->thisMaterial->textureOffset.y, frozen);
}

TEST_F(FactoryBaseTest, TappingTheNextFactorysPlaceholderIsIgnoredUnderAPopup) {
    FactoryBase* f = w.AddFactory("watch", 40.f, 1);
    f->ShowInactiveRender();
    TouchScript::isPopupPresent = true;
    // The test plays the part of the tap by setting the object directly. The factory takes a tap
    // by setting it back to null, so an unchanged pointer means that it was ignored.
    TouchScript::ClickedObject = f->inActiveRenderObj;
    w.runner.RunFrame();
    EXPECT_EQ(TouchScript::ClickedObject, f->inActiveRenderObj);
    TouchScript::isPopupPresent = false;
    // The tap was not dropped under the popup; it is still pending and is taken in the first frame
    // after the popup has gone.
    w.runner.RunFrame();
    EXPECT_EQ(TouchScript::ClickedObject, nullptr);
    // Another object's tap is not the factory's.
    engine::Node* other = f->renderObj;
    TouchScript::ClickedObject = other;
    w.runner.RunFrame();
    EXPECT_EQ(TouchScript::ClickedObject, other);
}

TEST_F(FactoryBaseTest, MarkersFollowTheChecks) {
    w.Levels(0, 0, 1, 1, 1);
    FactoryBase* open = w.AddFactory("candy", 0.f, 0);
    FactoryBase* next = w.AddFactory("watch", 40.f, 1);
    // This factory is not opened in the test, so its tuning, including the unlock price of 1000,
    // is handed over directly.
    next->thisUpgrades->SetTuningData(FactoryWorld::SmartData(), {});
    open->InitFactory(0, w.data(), false);
    w.manager->playerCredit = BigInteger(0);
    open->CheckUpdateNotifications(true);
    next->CheckUpdateNotifications(true);
    EXPECT_FALSE(open->productNotifShown());
    EXPECT_FALSE(open->distribNotifShown());
    EXPECT_FALSE(next->factoryNotifShown());
    // Credit equal to the price is enough, so the comparison must include equality; the open
    // factory's upgrade prices are covered by the same amount.
    w.manager->playerCredit = BigInteger(1000);  // the factory's price exactly
    open->CheckUpdateNotifications(true);
    next->CheckUpdateNotifications(true);
    EXPECT_TRUE(open->productNotifShown());
    EXPECT_TRUE(open->distribNotifShown());
    EXPECT_TRUE(next->factoryNotifShown());
}

TEST_F(FactoryBaseTest, BuildSequenceOpensTheBoughtFactory) {
    // The sequence ends by opening the factory from the save, so the levels for index 1 have to be
    // there before it starts.
    w.Levels(1, 0, 1, 1, 1);
    FactoryBase* f = w.AddFactory("watch", 40.f, 1);
    f->ShowInactiveRender();
    f->UnlockFactoryEffect(1);
    EXPECT_TRUE(f->isFactoryBuilding);
    EXPECT_FALSE(f->isUnlocked);
    // One frame is enough for the first burst to be placed and started.
    w.runner.RunFrame();
    const engine::Vec3 burst = w.manager->buildParticles->node().position();
    EXPECT_GE(burst.x, f->buildEffectRangeX.x);
    EXPECT_LE(burst.x, f->buildEffectRangeX.y);
    // The effect range is relative to the site, which stands at z = 40; at x = 0 no shift is
    // needed for the check above.
    EXPECT_GE(burst.z, 40.f + f->buildEffectRangeZ.x);
    EXPECT_LE(burst.z, 40.f + f->buildEffectRangeZ.y);
    EXPECT_EQ(burst.y, f->buildEffectHeight);
    EXPECT_TRUE(w.manager->buildParticles->isPlaying());
    w.runner.RunFor(5.3);  // six bursts of 0.5 s and 2.5 s of celebration: 5.5 s in all
    EXPECT_FALSE(f->isUnlocked);
    EXPECT_TRUE(w.manager->celebrateParticles->isEmitting());
    EXPECT_FALSE(w.manager->buildParticles->isEmitting());
    // This passes the 5.5 second mark, at which the factory opens; the check before stopped just
    // short of it.
    w.runner.RunFor(0.4);
    EXPECT_TRUE(f->isUnlocked);
    EXPECT_TRUE(f->renderObj->activeSelf());
    EXPECT_FLOAT_EQ(f->currProductInterval, 2.f);  // opened without the rapid fill
    // Celebration goes on for a while after the opening; by now, a little over seven seconds in,
    // it has been stopped and the confetti has taken over.
    w.runner.RunFor(1.6);
    EXPECT_FALSE(w.manager->celebrateParticles->isEmitting());
    EXPECT_TRUE(w.manager->confettiParticles->isEmitting());
}

}  // namespace
