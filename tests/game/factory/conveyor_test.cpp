// Conveyors: putting a belt in use, stop positions, the queue and its pick-up rules, and the
// choice of a belt for a worker through the permutation tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "engine/support/log_capture.h"

#include "engine/core/random.h"
#include "game/factory/conveyor_stop_pos.h"
#include "game/support/line_test_world.h"

namespace {

using game::ConveyorStopPos;
using game::FactoryConveyor;
using game::GlobalClass;
using linetest::LineWorld;

TEST(Conveyor, IsPutInUseOnceWithItsStopPositionsAndHeadSlot) {
    LineWorld w;
    engine::Node* n = w.world.Instantiate("scenes/prefabs/conveyor.json", w.factoryNode);
    ASSERT_NE(n, nullptr);
    n->SetLocalPosition({3.f, 0.f, 10.f});
    auto* conveyor = n->GetComponent<FactoryConveyor>();
    // Switching the belt off first makes the later checks prove that Initialise itself turns on
    // both the node and isActive, rather than finding them on from the prefab.
    conveyor->DisableConveyor();
    EXPECT_FALSE(n->activeSelf());
    EXPECT_FALSE(conveyor->isActive);

    conveyor->Initialise(w.factory);
    EXPECT_TRUE(n->activeSelf());
    EXPECT_TRUE(conveyor->isActive);
    EXPECT_EQ(conveyor->thisBase, w.factory);
    ASSERT_EQ(conveyor->posArray.size(), 4u);
    for (ConveyorStopPos* stop : conveyor->posArray) {
        ASSERT_NE(stop->posTrans, nullptr);
        EXPECT_FLOAT_EQ(stop->StandPosition().y, 0.f);
    }
    ASSERT_NE(conveyor->packageFinalPos, nullptr);
    EXPECT_EQ(conveyor->nextPackagePos, conveyor->packageFinalPos->position());
    // The belt was placed at (3, 0, 10), so the head slot lies 1.4 above it and 0.5 further along
    // z.
    EXPECT_EQ(conveyor->nextPackagePos, engine::Vec3(3.f, 1.4f, 10.5f));
    EXPECT_EQ(conveyor->workerRoute.size(), 2u);

    // A second call changes nothing, not even the owner.
    linetest::CountingFactory* other = w.world.CreateNode("Other")->AddComponent<linetest::CountingFactory>();
    // The taken mark is a probe: if the second call gathered the stops afresh or reset them, this
    // flag would be lost.
    conveyor->posArray.front()->isOccupied = true;
    conveyor->Initialise(other);
    EXPECT_EQ(conveyor->thisBase, w.factory);
    EXPECT_EQ(conveyor->posArray.size(), 4u);
    EXPECT_TRUE(conveyor->posArray.front()->isOccupied);
}

// HasFreeStopPos does two jobs: it answers whether there is room and leaves the stop it found in
// nextStopPos. A caller must therefore ask before reading nextStopPos.
TEST(Conveyor, FindsTheFirstFreeStopPositionInOrder) {
    LineWorld w;
    FactoryConveyor* conveyor = w.AddConveyor();
    auto& stops = conveyor->posArray;
    ASSERT_TRUE(conveyor->HasFreeStopPos());
    EXPECT_EQ(conveyor->nextStopPos, stops[0]);
    stops[0]->isOccupied = true;
    // With stops 0 and 2 taken, 1 and 3 are free. The expected answer is 1, so the search takes
    // the lowest free index and does not carry on from the previous find.
    stops[2]->isOccupied = true;
    ASSERT_TRUE(conveyor->HasFreeStopPos());
    EXPECT_EQ(conveyor->nextStopPos, stops[1]);
    stops[1]->isOccupied = true;
    stops[3]->isOccupied = true;
    EXPECT_FALSE(conveyor->HasFreeStopPos());
    EXPECT_EQ(conveyor->nextStopPos, stops[1]);  // the last one found stays
}

TEST(Conveyor, HandsOutTheHeadOnlyWhenAPackageHasComeToRestAndTheHeadIsStill) {
    LineWorld w;
    w.factory->currPackageSpeed = 6.f;
    FactoryConveyor* conveyor = w.AddConveyor();
    const engine::Vec3 head = conveyor->HeadPosition();
    const auto route = w.Route({head + engine::Vec3(3.f, 0.f, 6.f), head + engine::Vec3(0.f, 0.f, 6.f)});

    EXPECT_EQ(conveyor->PickUpPackage(nullptr), nullptr);  // empty
    game::Package* first = w.Spawn(route, conveyor);
    // Thirty frames fall between the two marks: the package has left its path and joined
    // packageList, but is still sliding towards the head, so the ready flag must be down.
    w.Frames(30);  // off its path after 25 frames, 55 more to the head
    ASSERT_EQ(conveyor->packageList.size(), 1u);
    EXPECT_TRUE(first->isMoving);
    EXPECT_FALSE(conveyor->isPackageReady);
    EXPECT_EQ(conveyor->PickUpPackage(nullptr), nullptr);  // nothing at rest yet

    w.runner.RunFor(3.0);
    ASSERT_TRUE(conveyor->isPackageReady);
    EXPECT_FALSE(first->isMoving);
    // Spawned after the first has come to rest, the second package is still on its path. It counts
    // in allPackageList and in the factory's activePackages, but is not yet in packageList.
    game::Package* second = w.Spawn(route, conveyor);
    EXPECT_EQ(w.factory->activePackages.size(), 2u);
    // A pick-up takes the package out of three lists at once: the belt's packageList and
    // allPackageList, and the factory's activePackages. An entry left in one of them would point
    // at a package the belt no longer holds.
    EXPECT_EQ(conveyor->PickUpPackage(nullptr), first);
    EXPECT_TRUE(conveyor->packageList.empty());
    EXPECT_EQ(conveyor->allPackageList, std::vector<game::Package*>{second});
    EXPECT_EQ(w.factory->activePackages, std::vector<game::Package*>{second});

    // The flag stays until the worker resets it; an empty queue still gives nothing.
    EXPECT_EQ(conveyor->PickUpPackage(nullptr), nullptr);
}

TEST(Conveyor, PrefabLoadsOnItsOwn) {
    // The capture starts before the registry and the assets are set up, so that the check at the
    // end covers messages from the whole load.
    testsupport::LogCapture log;
    engine::ComponentRegistry registry;
    engine::RegisterEngineComponents(registry);
    game::RegisterGameComponents(registry);
    engine::AssetStore assets(BELTBAY_SOURCE_ASSETS);
    engine::World world;
    world.SetAssets(&assets);
    world.SetRegistry(&registry);
    engine::Node* n = world.Instantiate("scenes/prefabs/conveyor.json");
    ASSERT_NE(n, nullptr) << log.text();
    auto* conveyor = n->GetComponent<FactoryConveyor>();
    ASSERT_NE(conveyor, nullptr);
    EXPECT_NE(conveyor->packageFinalPos, nullptr);
    EXPECT_EQ(conveyor->workerRoute.size(), 2u);
    // Initialise is not called here and there is no factory, so the stops are counted in the node
    // tree instead of through posArray.
    std::vector<ConveyorStopPos*> stops;
    n->GetComponentsInChildren<ConveyorStopPos>(stops, true);
    EXPECT_EQ(stops.size(), 4u);
    EXPECT_FALSE(log.Contains("error")) << log.text();
}

// ---- the choice of a belt for a worker ----

class ConveyorChoice : public ::testing::Test {
  protected:
    void SetUp() override {
        // The belts stand at x = 0, 6 and 12, with their stops free until a test occupies them.
        for (int i = 0; i < 3; ++i) {
            belts.push_back(w.AddConveyor({6.f * static_cast<float>(i), 0.f, 0.f}));
        }
    }
    void OccupyAll(FactoryConveyor* belt) {
        for (ConveyorStopPos* stop : belt->posArray) {
            stop->isOccupied = true;
        }
    }
    LineWorld w;
    std::vector<FactoryConveyor*> belts;
};

TEST_F(ConveyorChoice, FollowsTheDrawnPermutation) {
    // Two and three belts draw from separate permutation tables, so both list lengths are tried.
    for (std::size_t n : {2u, 3u}) {
        const std::vector<FactoryConveyor*> list(belts.begin(), belts.begin() + static_cast<long>(n));
        engine::Random random(42);
        for (int i = 0; i < 50; ++i) {
            // The copy is taken before the call, so it yields the same draw that ChooseConveyor is
            // about to make. Copying anew in each round keeps the two generators in step. With
            // every belt free, the first entry of the drawn order must be the belt chosen.
            engine::Random twin = random;
            const int first =
                n == 3 ? GlobalClass::GetThreePosArray(twin)[0] : GlobalClass::GetTwoPosArray(twin)[0];
            EXPECT_EQ(FactoryConveyor::ChooseConveyor(list, random), list[static_cast<std::size_t>(first)]);
        }
    }
}

TEST_F(ConveyorChoice, PicksEachOfThreeFreeBeltsAboutOneTimeInThree) {
    std::map<FactoryConveyor*, int> picks;
    engine::Random random(7);
    constexpr int kDraws = 6000;
    for (int i = 0; i < kDraws; ++i) {
        ++picks[FactoryConveyor::ChooseConveyor(belts, random)];
    }
    // A belt that was not drawn would have no entry in the map, and the loop below would pass over
    // it, so the size is checked first.
    ASSERT_EQ(picks.size(), 3u);
    for (const auto& [belt, count] : picks) {
        // The mean is 2000 and the standard deviation about 37 (the root of 6000 x 1/3 x 2/3), so
        // a margin of 200 is wide for an even draw yet would expose a skewed one.
        EXPECT_NEAR(count, kDraws / 3, 200) << belt->node().name();
    }
}

TEST_F(ConveyorChoice, ChoosesTheOnlyBeltWithRoomWhateverTheOrder) {
    for (std::size_t free = 0; free < 3; ++free) {
        for (std::size_t i = 0; i < 3; ++i) {
            for (ConveyorStopPos* stop : belts[i]->posArray) {
                // Each pass rewrites the stops of all three belts, so nothing carries over from
                // the pass before: belt `free` is open and the other two are full.
                stop->isOccupied = i != free;
            }
        }
        engine::Random random(3);
        for (int draw = 0; draw < 30; ++draw) {
            FactoryConveyor* chosen = FactoryConveyor::ChooseConveyor(belts, random);
            ASSERT_EQ(chosen, belts[free]);
            EXPECT_FALSE(chosen->nextStopPos->isOccupied);
        }
    }
}

TEST_F(ConveyorChoice, WithEveryStopTakenAWorkerSharesTheLastOneFound) {
    std::array<ConveyorStopPos*, 3> lastFound{};
    for (std::size_t i = 0; i < 3; ++i) {
        // The call is needed for its side effect: it stores a stop in nextStopPos while there is
        // still room. Once the belt is full nothing replaces it, and that remembered stop is what
        // workers share.
        ASSERT_TRUE(belts[i]->HasFreeStopPos());
        lastFound[i] = belts[i]->nextStopPos;
        OccupyAll(belts[i]);
    }
    std::map<FactoryConveyor*, int> picks;
    engine::Random random(9);
    for (int draw = 0; draw < 300; ++draw) {
        FactoryConveyor* chosen = FactoryConveyor::ChooseConveyor(belts, random);
        ASSERT_NE(chosen, nullptr);
        ++picks[chosen];
        const std::size_t i =
            static_cast<std::size_t>(std::find(belts.begin(), belts.end(), chosen) - belts.begin());
        EXPECT_EQ(chosen->nextStopPos, lastFound[i]);
        EXPECT_TRUE(chosen->nextStopPos->isOccupied);
    }
    EXPECT_EQ(picks.size(), 3u);  // still spread over the belts
}

TEST_F(ConveyorChoice, OneOrNoBelt) {
    engine::Random random(1);
    const std::vector<FactoryConveyor*> one{belts[1]};
    EXPECT_EQ(FactoryConveyor::ChooseConveyor(one, random), belts[1]);
    // A single belt is returned whether or not it has room; an empty list gives null, which
    // callers have to expect.
    OccupyAll(belts[1]);
    EXPECT_EQ(FactoryConveyor::ChooseConveyor(one, random), belts[1]);
    EXPECT_EQ(FactoryConveyor::ChooseConveyor({}, random), nullptr);
}

TEST_F(ConveyorChoice, ABeltWithoutStopPositionsIsNotSharedOut) {
    // The first belt has no stop positions at all; the others are full.
    belts[0]->posArray.clear();
    // The remembered stop is cleared along with the array, otherwise the belt could still offer a
    // stop found earlier.
    belts[0]->nextStopPos = nullptr;
    for (std::size_t i = 1; i < 3; ++i) {
        // The other two belts need a remembered stop before they fill up, since that is what makes
        // them fit for sharing.
        ASSERT_TRUE(belts[i]->HasFreeStopPos());
        OccupyAll(belts[i]);
    }
    engine::Random random(5);
    for (int draw = 0; draw < 100; ++draw) {
        FactoryConveyor* chosen = FactoryConveyor::ChooseConveyor(belts, random);
        ASSERT_NE(chosen, belts[0]);
        EXPECT_NE(chosen->nextStopPos, nullptr);
    }
}

TEST_F(ConveyorChoice, FillsThePermutationTablesWhenStartUpHasNot) {
    // After the reset ChooseConveyor has to fill the tables itself before drawing.
    GlobalClass::ResetToDefaults();
    std::map<FactoryConveyor*, int> picks;
    engine::Random random(11);
    for (int i = 0; i < 300; ++i) {
        ++picks[FactoryConveyor::ChooseConveyor(belts, random)];
    }
    EXPECT_EQ(picks.size(), 3u);
    // Three belts have 3! = 6 orders, so index 5 is the last one, the full reversal; finding it
    // there shows that the table was filled to its end.
    EXPECT_EQ(GlobalClass::threePos[5].index, (std::array<int, 3>{2, 1, 0}));
}

}  // namespace
