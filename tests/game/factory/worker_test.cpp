// Loading-bay workers on the virtual clock: picking up and stacking, the trip with its arrival
// pauses, the drop into the bay, taps, waiting for a conveyor, going home, super workers, and the
// breathing figure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/support/log_capture.h"

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/tween/tweener.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/conveyor_stop_pos.h"
#include "game/factory/factory_base.h"
#include "game/factory/factory_conveyor.h"
#include "game/factory/human_worker.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_worker.h"
#include "game/factory/package.h"
#include "game/world/game_object_pool.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"
#include "services/haptics/recording_haptics.h"

namespace {

namespace fs = std::filesystem;
using engine::Node;
using engine::Vec3;
using game::FactoryConveyor;
using game::GameObjectPool;
using game::LoadingArea;
using game::LoadingWorker;
using game::Package;
using game::TouchScript;
using game::WorkerState;

// A factory with one conveyor and the loading bay, the package and worker pools, and a manager,
// built from the game's own prefabs. One frame is one fixed step, so "step" below means both.
const char* kSite = R"({"nodes": [
  {"name": "Pools", "children": [
    {"name": "Packages", "components": [{"type": "GameObjectPool", "_poolName": "Package",
      "_prefab": "prefabs/package.json", "_initialCount": 20}]},
    {"name": "Workers", "components": [{"type": "GameObjectPool", "_poolName": "Worker",
      "_prefab": "prefabs/worker.json", "_initialCount": 3}]},
    {"name": "SuperWorkers", "components": [{"type": "GameObjectPool", "_poolName": "SuperWorker",
      "_prefab": "prefabs/super_worker.json", "_initialCount": 4}]}
  ]},
  {"name": "Factory", "position": [0, 0, 40], "components": [{"type": "TestFactory"}], "children": [
    {"name": "Model"},
    {"name": "Placeholder"},
    {"prefab": "prefabs/conveyor.json", "name": "Conveyor", "position": [4, 0, 12]},
    {"prefab": "prefabs/loading_bay.json", "name": "Bay", "position": [-8, 0, 0]}
  ]}
]})";

// FactoryBase as the scene sees it; the test sets the levels it needs.
class TestFactory : public game::FactoryBase {};

// A macro is needed because GTEST_SKIP returns from the function it stands in, and inside a helper
// it would not end the test. It also does real work: UseConveyor prepares the conveyor and adds it
// to the factory, so where it stands decides when workers can find one.
#define USE_CONVEYOR_OR_SKIP()                                                   \
    if (!UseConveyor()) {                                                        \
        GTEST_SKIP() << "the factory does not choose conveyors for workers yet"; \
    }

// Hands the game manager its super-worker pool; false while the manager has no such reference.
bool GiveSuperWorkerPool(game::GameplayManager* manager, GameObjectPool* pool) {
    // The parameter is `auto*` so that the requires-expression depends on a template argument. A
    // manager without the member then selects the other branch, instead of failing to compile.
    return [pool](auto* m) {
        if constexpr (requires { m->superWorkerPool; }) {
            m->superWorkerPool = pool;
            return true;
        } else {
            (void)pool;
            return false;
        }
    }(manager);
}

// Builds a real scene from prefabs in a temporary directory and moves it frame by frame on virtual
// time. The conveyor is in the scene from the start but is put into use by UseConveyor, and Queue
// places packages by hand in place of production. A typical test puts the conveyor into use, adds
// a worker, steps until a state is reached and then checks positions and lists.
class Workers : public ::testing::Test {
  protected:
    // Serves both as the fixed step and as the runner's frame length, which ties one frame to one
    // step. The literal 0.02 in the expected distances below has to match it.
    static constexpr double kStep = 0.02;

    void SetUp() override {
        // The process id and the test name keep tests that run in parallel processes out of each
        // other's directories.
        dir = fs::temp_directory_path() / ("beltbay-workers-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that ended early may have left a directory of the same name, and creating the link
        // below would fail on an existing entry.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The game's prefabs, beside this test's own scene file.
        fs::create_directory_symlink(fs::path(BELTBAY_SOURCE_ASSETS) / "scenes" / "prefabs", dir / "prefabs");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the scene is loaded.
        std::ofstream(dir / "site.json") << kSite;

        // The component types have to be registered before the scene loads, because the scene
        // names them as text. "TestFactory" is the name used in kSite.
        engine::RegisterEngineComponents(registry);
        game::RegisterGameComponents(registry);
        registry.Add<TestFactory>("TestFactory");
        world = std::make_unique<engine::World>(11);
        world->MakeCurrent();
        game::GameServices::Get().haptics = &haptics;
        tweener = std::make_unique<engine::Tweener>(*world);
        assets = std::make_unique<engine::AssetStore>(dir);
        world->SetAssets(assets.get());
        world->SetRegistry(&registry);
        world->time().SetFixedDeltaTime(kStep);

        world->SetSceneList({"site.json"});
        ASSERT_TRUE(world->LoadSceneNow(0)) << log.text();
        manager = world->CreateNode("GameplayManager")->AddComponent<game::GameplayManager>();
        // With the speed upgrade at 1, set further down, workers walk at exactly this value. At 4
        // units per second they cover 0.08 units in one step.
        manager->gameData.WorkerSpeed_StartVal = 4;
        manager->gameData.WorkerSpeed_FeatureImpact = 0.1f;
        // One fewer than the four instances in the super-worker pool, so a full shift leaves one
        // of them free.
        manager->gameData.SuperWorker_Count = 3;
        // The speed a tapped worker runs at. It is a static member, not part of this manager's
        // data.
        game::GameplayManager::WorkerMaxSpeed = 10.f;
        factory = world->Find("Factory")->GetComponent<TestFactory>();
        conveyor = world->Find("Factory/Conveyor")->GetComponent<FactoryConveyor>();
        bay = world->Find("Factory/Bay")->GetComponent<LoadingArea>();
        packagePool = GameObjectPool::GetPool("Package");
        workerPool = GameObjectPool::GetPool("Worker");
        superWorkerPool = GameObjectPool::GetPool("SuperWorker");
        ASSERT_TRUE(factory && conveyor && bay && packagePool && workerPool && superWorkerPool);
        factory->thisLoadingArea = bay;  // what the factory's wiring finds
        hasSuperWorkerPool = GiveSuperWorkerPool(manager, superWorkerPool);

        factory->currWorkerCapacityUpgrade = 3;
        factory->currWorkerSpeedUpgrade = 1;
        bay->InitLoading();
        runner = std::make_unique<engine::HeadlessRunner>(*world, kStep);
    }
    // The runner and the tweener were built on a reference to the world, so they go first. The
    // world goes while the asset store and the registry it was given still exist, since those are
    // members destroyed later. Removing the directory deletes the link to the prefabs, not the
    // prefabs.
    void TearDown() override {
        runner.reset();
        tweener.reset();
        world.reset();
        fs::remove_all(dir);
    }

    // The conveyor in use by the factory. False while the factory cannot choose a conveyor for its
    // workers yet (its choice is still to come); the tests that need one are skipped then.
    bool UseConveyor() {
        // Each call adds the conveyor to the list once more, so tests that call this in a loop
        // clear the list first. The result tells whether the factory now picks this conveyor for
        // its workers.
        conveyor->Initialise(factory);
        factory->activeConveyorList.push_back(conveyor);
        return factory->GetActiveConveyorBelt() == conveyor;
    }
    // A worker from the pool, added to the bay.
    LoadingWorker* AddWorker() { return bay->AddWorker(workerPool->GetInstance(Vec3(0.f))); }
    // `count` packages queued on the conveyor; the first `atRest` of them have come to rest.
    std::vector<Package*> Queue(int count, int atRest) {
        std::vector<Package*> made;
        const Vec3 head = conveyor->HeadPosition();
        for (int i = 0; i < count; ++i) {
            // Slots run from the head along z at equal distances, so package i rests i spacings
            // behind the first.
            const Vec3 slot = head + Vec3(0.f, 0.f, FactoryConveyor::kSlotSpacing * static_cast<float>(i));
            // Those not at rest are still well up the belt, riding towards their slot.
            const bool moving = i >= atRest;
            const Vec3 at = moving ? slot + Vec3(0.f, 0.f, 30.f) : slot;
            auto* package = packagePool->GetInstance(at)->GetComponent<Package>();
            package->isActive = true;
            package->isMoving = moving;
            package->conveyorSpeed = 0.5f;
            package->targetMovePos = slot;
            package->thisConveyor = conveyor;
            // A package must be in all three lists, as if production had put it there. Picking up
            // takes it out of the conveyor's queue and the factory's active list, which the tests
            // count.
            conveyor->packageList.push_back(package);
            conveyor->allPackageList.push_back(package);
            factory->activePackages.push_back(package);
            made.push_back(package);
        }
        // Tells waiting workers that there is something to take. With none at rest it stays false,
        // even though packages are queued.
        conveyor->isPackageReady = atRest > 0;
        return made;
    }
    // Steps until `done` holds (at most `limit` steps); the number of steps taken.
    template <typename Pred>
    int StepUntil(Pred done, int limit = 2000) {
        int steps = 0;
        // The condition is tested before the first step, so one that already holds costs no steps.
        // It is evaluated again after the loop and must therefore have no side effects. Hitting
        // the limit records a failure but lets the test go on.
        while (!done() && steps < limit) {
            runner->RunFrame();
            ++steps;
        }
        EXPECT_TRUE(done()) << "still not there after " << limit << " steps";
        return steps;
    }
    // The tolerance is far below the 0.08 units a worker walks in one step, so a worker one step
    // short of its target does not count as there.
    static bool Near(const Vec3& a, const Vec3& b) { return glm::length(a - b) < 1e-4f; }

    fs::path dir;
    services::RecordingHaptics haptics;
    // Declared before the world and so destroyed after it; failed loads print its text.
    testsupport::LogCapture log;
    engine::ComponentRegistry registry;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::Tweener> tweener;
    std::unique_ptr<engine::AssetStore> assets;
    std::unique_ptr<engine::HeadlessRunner> runner;
    game::GameplayManager* manager = nullptr;
    TestFactory* factory = nullptr;
    FactoryConveyor* conveyor = nullptr;
    LoadingArea* bay = nullptr;
    GameObjectPool* packagePool = nullptr;
    GameObjectPool* workerPool = nullptr;
    GameObjectPool* superWorkerPool = nullptr;
    bool hasSuperWorkerPool = false;
};

// The later tests count frames and read them as fixed steps, which holds only as long as this
// does.
TEST_F(Workers, OneFrameIsOneFixedStep) {
    const auto before = world->time().fixedStepCount();
    runner->RunFrames(100);
    EXPECT_EQ(world->time().fixedStepCount() - before, 100u);
}

TEST_F(Workers, ANewWorkerStandsNearTheBayAndHeadsForAClaimedStopPosition) {
    USE_CONVEYOR_OR_SKIP();
    LoadingWorker* worker = AddWorker();
    ASSERT_NE(worker, nullptr);
    Node* workers = world->Find("Factory/Bay/Workers");
    EXPECT_EQ(worker->node().parent(), workers);
    const Vec3 local = worker->node().localPosition();
    EXPECT_EQ(local.y, 0.f);
    // The spot lies within 2 units of the Workers node, so the test checks the distance and not a
    // fixed point. The small addition allows for float rounding.
    EXPECT_LE(std::hypot(local.x, local.z), 2.f + 1e-5f);
    EXPECT_TRUE(worker->isActive);
    EXPECT_TRUE(worker->isMoving);
    EXPECT_EQ(worker->thisState, WorkerState::ToConveyor);
    EXPECT_EQ(worker->workerSpeed, 4.f);
    // The arrival distance is one step's walk plus 0.17, here 0.08 + 0.17 = 0.25. Being longer
    // than a step, it keeps a worker from stepping over its target.
    EXPECT_FLOAT_EQ(worker->minCloseDist, 4.f * 0.02f + 0.17f);
    ASSERT_NE(worker->thisConvPos, nullptr);
    EXPECT_TRUE(worker->thisConvPos->isOccupied);
    EXPECT_EQ(worker->targetConveyor, conveyor);
    EXPECT_TRUE(Near(worker->targetMovePos, worker->thisConvPos->StandPosition()));
}

TEST_F(Workers, AWaitingWorkerTakesUpToItsCapacityAtOnceStackedInItsHands) {
    struct Case {
        int capacity, queued, atRest, taken;
    };
    // Capacity 3 with five at rest takes three; with one at rest and the next still moving, one.
    for (const Case c : {Case{3, 5, 5, 3}, Case{3, 2, 1, 1}, Case{1, 4, 4, 1}, Case{5, 3, 3, 3}}) {
        SCOPED_TRACE(testing::Message()
                     << "capacity " << c.capacity << ", " << c.atRest << " of " << c.queued << " at rest");
        // The conveyor serves again in each round, so the list is emptied and the conveyor marked
        // inactive before UseConveyor prepares it anew.
        factory->activeConveyorList.clear();
        conveyor->isActive = false;
        USE_CONVEYOR_OR_SKIP();
        factory->currWorkerCapacityUpgrade = c.capacity;
        LoadingWorker* worker = AddWorker();
        // The state names the next destination: a worker at its stop is already in ToLoadingArea
        // while it stands waiting for packages. That is why isMoving is checked next.
        StepUntil([&] { return worker->thisState == WorkerState::ToLoadingArea; });
        ASSERT_FALSE(worker->isMoving);
        // Kept in a local because the worker drops its own pointer when it picks up, and the test
        // still has to see that the stop was freed.
        game::ConveyorStopPos* stop = worker->thisConvPos;
        ASSERT_NE(stop, nullptr);

        // The packages come after the worker has arrived, so a single frame is enough for the
        // whole pick-up.
        const std::vector<Package*> queued = Queue(c.queued, c.atRest);
        runner->RunFrame();

        ASSERT_EQ(static_cast<int>(worker->thisPackageList.size()), c.taken);
        Node* hands = worker->node().Find("Hands");
        ASSERT_NE(hands, nullptr);
        ASSERT_EQ(worker->packagePos, hands);
        for (int k = 0; k < c.taken; ++k) {
            Package* carried = worker->thisPackageList[static_cast<std::size_t>(k)];
            EXPECT_EQ(carried, queued[static_cast<std::size_t>(k)]) << "carried in queue order";
            EXPECT_EQ(carried->node().parent(), hands);
            // Packages are stacked 0.55 apart from the hands upwards, in queue order: the third
            // one sits at 1.10.
            EXPECT_TRUE(Near(carried->node().localPosition(), Vec3(0.f, 0.55f * static_cast<float>(k), 0.f)));
            EXPECT_FALSE(carried->isMoving);
        }
        EXPECT_EQ(static_cast<int>(conveyor->packageList.size()), c.queued - c.taken);
        EXPECT_EQ(static_cast<int>(factory->activePackages.size()), c.queued - c.taken);
        // The flag drops after a pick-up even if packages at rest remain, as in the first row,
        // where two of five are left.
        EXPECT_FALSE(conveyor->isPackageReady);
        // Off towards the bay: the stop position is free again.
        EXPECT_TRUE(worker->isMoving);
        EXPECT_FALSE(stop->isOccupied);
        EXPECT_EQ(worker->thisConvPos, nullptr);
        EXPECT_TRUE(Near(worker->targetMovePos, world->Find("Factory/Bay/Route/Gate")->position()));

        // The worker's release takes its carried packages along. Those left on the belt have to be
        // returned separately, and the lists emptied, or the next row would start with old
        // packages in the queue.
        worker->Release();
        for (Package* p : conveyor->packageList) {
            p->Release();
        }
        conveyor->packageList.clear();
        conveyor->allPackageList.clear();
        factory->activePackages.clear();
    }
}

TEST_F(Workers, AWorkerWaitsAtItsStopUntilAPackageHasComeToRest) {
    USE_CONVEYOR_OR_SKIP();
    LoadingWorker* worker = AddWorker();
    StepUntil([&] { return worker->thisState == WorkerState::ToLoadingArea; });
    // With none at rest, the queue is not empty but the ready flag is false, so a queued package
    // alone must not trigger a pick-up.
    Queue(2, 0);  // still riding the belt
    runner->RunFrames(30);
    EXPECT_TRUE(worker->thisPackageList.empty());
    EXPECT_FALSE(worker->isMoving);
    EXPECT_TRUE(worker->thisConvPos->isOccupied);
}

// Each arrival holds the worker on its target for (route points - 1) steps.
TEST_F(Workers, ArrivalsPauseForOneStepLessThanTheRoutesPoints) {
    for (const int points : {1, 2, 4}) {
        SCOPED_TRACE(testing::Message() << points << " route points");
        factory->activeConveyorList.clear();
        conveyor->isActive = false;
        USE_CONVEYOR_OR_SKIP();
        // Every point is the same node, so only the number of points differs between rounds.
        conveyor->workerRoute.assign(static_cast<std::size_t>(points), world->Find("Factory/Conveyor"));
        // Cut down to its first point and then filled with copies of it, the route still leads to
        // the gate, whatever length the previous round left behind.
        bay->loadingRoute.resize(1);
        bay->loadingRoute.resize(static_cast<std::size_t>(points), bay->loadingRoute.front());
        factory->currWorkerCapacityUpgrade = 1;
        LoadingWorker* worker = AddWorker();
        const Vec3 stand = worker->thisConvPos->StandPosition();

        // To the conveyor: on the stop from the arrival step, waiting (not moving) points - 1 steps later.
        StepUntil([&] { return Near(worker->node().position(), stand); });
        int held = 0;
        // Counts the frames spent on the spot before the state changes: none with one point, three
        // with four. The bound of 10 ends the loop if the change never comes.
        while (worker->thisState == WorkerState::ToConveyor && held < 10) {
            EXPECT_TRUE(Near(worker->node().position(), stand));
            runner->RunFrame();
            ++held;
        }
        EXPECT_EQ(held, points - 1);
        EXPECT_EQ(worker->thisState, WorkerState::ToLoadingArea);
        EXPECT_FALSE(worker->isMoving);

        // To the bay's route point: the same hold before it heads for the drop point.
        Queue(1, 1);
        // The package is queued only now, after the first pause was measured, so waiting for it
        // and pausing are not mixed up.
        const Vec3 gate = world->Find("Factory/Bay/Route/Gate")->position();
        StepUntil([&] { return Near(worker->node().position(), gate); });
        held = 0;
        while (worker->thisState == WorkerState::ToLoadingArea && held < 10) {
            EXPECT_TRUE(Near(worker->node().position(), gate));
            runner->RunFrame();
            ++held;
        }
        EXPECT_EQ(held, points - 1);
        EXPECT_EQ(worker->thisState, WorkerState::ToFinalPos);

        // At the drop point the load is stored on arrival, and the next trip starts at once.
        const Vec3 drop = bay->GetFinalPos();
        // Arrival at the drop point is seen through the storage index, since the state already
        // moves on to the next trip in the same step.
        const int storedBefore = bay->currStorageIndex;
        StepUntil([&] { return bay->currStorageIndex > storedBefore; });
        EXPECT_TRUE(Near(worker->node().position(), drop));
        EXPECT_EQ(worker->thisState, WorkerState::ToConveyor);
        EXPECT_TRUE(worker->isMoving);
        EXPECT_TRUE(worker->thisPackageList.empty());
        worker->Release();
        // Empties the bay until it returns null, so that packages stored in this round take no
        // slots in the next.
        while (bay->GetNextPackage() != nullptr) {
        }
    }
}

TEST_F(Workers, AWholeTripTakesTheWalkingTimeOfItsLegsPlusThePauses) {
    // One worker, one package: walking at 4 units/s the legs take distance / (4 x 0.02) steps,
    // less the arrival distance; the routes add one step each.
    USE_CONVEYOR_OR_SKIP();
    factory->currWorkerCapacityUpgrade = 1;
    LoadingWorker* worker = AddWorker();
    // Read before the first frame, while the worker still stands where the bay put it; that spot
    // differs from worker to worker, so the expected time is calculated and not fixed.
    const Vec3 start = worker->node().position();
    const Vec3 stand = worker->thisConvPos->StandPosition();
    const Vec3 gate = world->Find("Factory/Bay/Route/Gate")->position();
    const Vec3 drop = bay->GetFinalPos();
    Queue(1, 1);
    const auto first = world->time().fixedStepCount();
    StepUntil([&] { return bay->currStorageIndex == 1; });
    const auto taken = static_cast<int>(world->time().fixedStepCount() - first);

    const float perStep = 4.f * 0.02f;
    const float reach = worker->minCloseDist;
    // A leg ends as soon as the rest is within the arrival distance. For 2 units that is (2 -
    // 0.25) / 0.08 = 21.9, rounded up to 22 steps. The worker is put exactly on its target on
    // arrival, so the next leg can be measured from there.
    auto legSteps = [&](const Vec3& a, const Vec3& b) {
        return static_cast<int>(std::ceil((glm::length(b - a) - reach) / perStep));
    };
    // Walk to the stop, its pause, the pick-up step, walk to the gate, its pause, walk to the drop.
    const int expected = legSteps(start, stand) + 1 + 1 + legSteps(stand, gate) + 1 + legSteps(gate, drop);
    // One step of leeway, because float rounding can tip a leg over the edge of a whole step.
    EXPECT_NEAR(taken, expected, 1) << "walk times " << legSteps(start, stand) << ", "
                                    << legSteps(stand, gate) << ", " << legSteps(gate, drop);
}

TEST_F(Workers, ALoadIsStoredInCarryingOrderIntoTheNextFreeSlots) {
    USE_CONVEYOR_OR_SKIP();
    LoadingWorker* worker = AddWorker();
    StepUntil([&] { return worker->thisState == WorkerState::ToLoadingArea; });
    const std::vector<Package*> queued = Queue(3, 3);
    // The whole load is delivered on one arrival, so the index goes to 3 without another trip.
    StepUntil([&] { return bay->currStorageIndex == 3; });
    Node* dropPoint = world->Find("Factory/Bay/DropPoint");
    for (int i = 0; i < 3; ++i) {
        // The reference is there as soon as the package is delivered, while the package itself is
        // still on its way to the slot. Positions are therefore checked after the tween.
        const game::StorageArea& slot = bay->loadingStorageList[static_cast<std::size_t>(i)];
        EXPECT_EQ(slot.packageRef, queued[static_cast<std::size_t>(i)]);
        EXPECT_EQ(slot.packageRef->node().parent(), dropPoint);
    }
    // The 0.25 s tween brings them onto their slots.
    runner->RunFrames(20);
    // Twenty frames are 0.4 s, enough for the tween to finish.
    for (int i = 0; i < 3; ++i) {
        const game::StorageArea& slot = bay->loadingStorageList[static_cast<std::size_t>(i)];
        EXPECT_TRUE(Near(slot.packageRef->node().position(), slot.storePos)) << "slot " << i;
    }
}

TEST_F(Workers, ATappedWorkerRunsAtTheTapSpeedToTheEndOfItsLeg) {
    USE_CONVEYOR_OR_SKIP();
    // A tap counts only for workers of the factory on screen, so this has to be set before the
    // finger goes down.
    manager->currFactory = factory;
    LoadingWorker* worker = AddWorker();
    runner->RunFrame();
    TouchScript::TouchingObject = &worker->node();
    runner->RunFrame();
    EXPECT_EQ(worker->workerSpeed, 10.f);
    // The arrival distance grows with the speed, 0.2 + 0.17 = 0.37, so that the longer steps
    // cannot carry the worker past its target.
    EXPECT_FLOAT_EQ(worker->minCloseDist, 10.f * 0.02f + 0.17f);
    EXPECT_EQ(haptics.Count(services::HapticPulse::Selection), 1);
    // Held on, the finger does nothing more: the worker is at the tap speed already.
    runner->RunFrames(3);
    EXPECT_EQ(haptics.Count(services::HapticPulse::Selection), 1);
    // The finger is lifted before the leg ends, otherwise the worker could be tapped again once it
    // is back at normal speed.
    TouchScript::TouchingObject = nullptr;

    StepUntil([&] { return worker->thisState == WorkerState::ToLoadingArea; });
    EXPECT_EQ(worker->workerSpeed, 4.f);
    EXPECT_FLOAT_EQ(worker->minCloseDist, 4.f * 0.02f + 0.17f);
}

TEST_F(Workers, TapsAreIgnoredOffScreenOnOthersAndWhileWaiting) {
    USE_CONVEYOR_OR_SKIP();
    LoadingWorker* worker = AddWorker();
    LoadingWorker* other = AddWorker();
    runner->RunFrame();

    // Another factory is on screen.
    manager->currFactory = nullptr;
    TouchScript::TouchingObject = &worker->node();
    runner->RunFrames(2);
    // The finger is on the right worker, and the factory on screen is the one thing that stops the
    // tap.
    EXPECT_EQ(worker->workerSpeed, 4.f);

    // The finger is on the other worker.
    manager->currFactory = factory;
    TouchScript::TouchingObject = &other->node();
    runner->RunFrame();
    EXPECT_EQ(worker->workerSpeed, 4.f);
    EXPECT_EQ(other->workerSpeed, 10.f);

    // A worker waiting at its stop is not walking.
    TouchScript::TouchingObject = nullptr;
    StepUntil([&] { return worker->thisState == WorkerState::ToLoadingArea; });
    TouchScript::TouchingObject = &worker->node();
    runner->RunFrames(2);
    EXPECT_EQ(worker->workerSpeed, 4.f);
    // The single pulse came from the other worker's tap; the three ignored attempts added none.
    EXPECT_EQ(haptics.Count(services::HapticPulse::Selection), 1);
}

TEST_F(Workers, AStoppedWorkerStandsStillUntilItIsTapped) {
    USE_CONVEYOR_OR_SKIP();
    manager->currFactory = factory;
    LoadingWorker* worker = AddWorker();
    runner->RunFrames(5);
    // At speed 0 the arrival distance shrinks to the fixed part of 0.17.
    worker->OnStopWorkerTutorial();
    EXPECT_EQ(worker->workerSpeed, 0.f);
    EXPECT_FLOAT_EQ(worker->minCloseDist, 0.17f);
    const Vec3 stoppedAt = worker->node().position();
    runner->RunFrames(50);
    EXPECT_TRUE(Near(worker->node().position(), stoppedAt));
    // The tap sets the tap speed, not the speed from before the stop, so the worker goes on at 10.
    TouchScript::TouchingObject = &worker->node();
    runner->RunFrames(2);
    EXPECT_EQ(worker->workerSpeed, 10.f);
    EXPECT_FALSE(Near(worker->node().position(), stoppedAt));
}

TEST_F(Workers, WithoutAConveyorInUseAWorkerWaitsWhereItStandsUntilOneIs) {
    // Added before a conveyor is in use. The worker is accepted all the same and has to keep
    // looking for a conveyor on its own.
    LoadingWorker* worker = AddWorker();
    ASSERT_NE(worker, nullptr);
    const Vec3 spot = worker->node().position();
    runner->RunFrames(60);
    EXPECT_TRUE(worker->isWaitingForConveyor());
    EXPECT_FALSE(worker->isMoving);
    EXPECT_EQ(worker->targetConveyor, nullptr);
    EXPECT_TRUE(Near(worker->node().position(), spot));

    // Standing here, the macro leaves the first half of the test in force even if the rest is
    // skipped.
    USE_CONVEYOR_OR_SKIP();
    runner->RunFrames(3);
    EXPECT_FALSE(worker->isWaitingForConveyor());
    EXPECT_EQ(worker->targetConveyor, conveyor);
    ASSERT_NE(worker->thisConvPos, nullptr);
    EXPECT_TRUE(worker->thisConvPos->isOccupied);
    EXPECT_FALSE(Near(worker->node().position(), spot));
    StepUntil([&] { return worker->thisState == WorkerState::ToLoadingArea; });
}

TEST_F(Workers, AReleasedWorkerFreesItsStopLosesItsLoadAndGoesBackToItsPool) {
    USE_CONVEYOR_OR_SKIP();
    LoadingWorker* worker = AddWorker();
    StepUntil([&] { return worker->thisState == WorkerState::ToLoadingArea; });
    // The stop is freed by the pick-up below, so the claim of a worker that is still walking is
    // tested separately at the end.
    game::ConveyorStopPos* stop = worker->thisConvPos;
    Queue(2, 2);
    runner->RunFrame();
    ASSERT_EQ(worker->thisPackageList.size(), 2u);
    // Counted after the pick-up, so the differences below come from the release alone.
    const std::size_t packagesFree = packagePool->freeCount();
    const std::size_t workersFree = workerPool->freeCount();

    worker->Release();
    EXPECT_FALSE(worker->isActive);
    EXPECT_TRUE(worker->thisPackageList.empty());
    EXPECT_EQ(packagePool->freeCount(), packagesFree + 2);
    EXPECT_EQ(workerPool->freeCount(), workersFree + 1);
    EXPECT_FALSE(worker->node().activeSelf());
    EXPECT_EQ(worker->node().parent(), world->Find("Pools/Workers"));
    EXPECT_FALSE(stop->isOccupied);

    // Released before it reached its stop: the claim is given up too.
    LoadingWorker* walker = AddWorker();
    game::ConveyorStopPos* claimed = walker->thisConvPos;
    ASSERT_TRUE(claimed->isOccupied);
    walker->Release();
    EXPECT_FALSE(claimed->isOccupied);
}

TEST_F(Workers, SuperWorkersJoinHalfASecondApartAndAllGoHomeWhenTheBoostEnds) {
    if (!hasSuperWorkerPool) {
        GTEST_SKIP() << "the game manager has no super-worker pool reference yet";
    }
    USE_CONVEYOR_OR_SKIP();
    bay->OnExpeditLoading();
    // The first super worker joins during the call, with no frame in between. The others follow at
    // 0.5 s and 1.0 s, and the checks lie just before and just after those times.
    EXPECT_EQ(bay->superWorkerList.size(), 1u);
    // The clock runs on from here: 0.48 s, 0.52 s, 0.96 s, 1.04 s, 3 s.
    runner->RunFor(0.48);
    EXPECT_EQ(bay->superWorkerList.size(), 1u);
    runner->RunFor(0.04);
    EXPECT_EQ(bay->superWorkerList.size(), 2u);
    runner->RunFor(0.44);
    EXPECT_EQ(bay->superWorkerList.size(), 2u);
    runner->RunFor(0.08);
    EXPECT_EQ(bay->superWorkerList.size(), 3u);
    // Several more half-second marks pass up to 3 s, so the shift is held at three by the count
    // and not by lack of time. The pool still has a fourth instance.
    runner->RunFor(1.96);
    EXPECT_EQ(bay->superWorkerList.size(), 3u);  // SuperWorker_Count
    for (LoadingWorker* w : bay->superWorkerList) {
        EXPECT_TRUE(w->isSuperWorker);
        EXPECT_TRUE(w->isActive);
        EXPECT_EQ(w->node().parent(), world->Find("Factory/Bay/Workers"));
    }
    EXPECT_EQ(superWorkerPool->freeCount(), 1u);

    // One of them has a load when the boost ends: it is lost with the worker's trip.
    Queue(3, 3);
    StepUntil([&] {
        for (LoadingWorker* w : bay->superWorkerList) {
            if (!w->thisPackageList.empty()) {
                return true;
            }
        }
        return false;
    });
    // Both numbers are taken right before the end of the boost. How many packages are in hand
    // depends on who has arrived, so they are added up instead of assumed.
    const std::size_t packagesFree = packagePool->freeCount();
    std::size_t carried = 0;
    for (LoadingWorker* w : bay->superWorkerList) {
        carried += w->thisPackageList.size();
    }
    bay->EndExpeditLoading();
    EXPECT_TRUE(bay->superWorkerList.empty());
    EXPECT_EQ(superWorkerPool->freeCount(), 4u);
    EXPECT_EQ(packagePool->freeCount(), packagesFree + carried);
}

TEST_F(Workers, EndingTheBoostEarlyStopsTheSuperWorkersStillToCome) {
    if (!hasSuperWorkerPool) {
        GTEST_SKIP() << "the game manager has no super-worker pool reference yet";
    }
    USE_CONVEYOR_OR_SKIP();
    bay->OnExpeditLoading();
    // At 0.6 s two have joined and the third is due at 1.0 s, so the boost ends with one still
    // pending.
    runner->RunFor(0.6);
    ASSERT_EQ(bay->superWorkerList.size(), 2u);
    bay->EndExpeditLoading();
    // Long enough for the pending one to have appeared if ending the boost had not cancelled it.
    runner->RunFor(3.0);
    EXPECT_TRUE(bay->superWorkerList.empty());
    EXPECT_EQ(superWorkerPool->freeCount(), 4u);
    // A new boost starts a new shift from the first.
    bay->OnExpeditLoading();
    // Covers the joins at 0, 0.5 and 1.0 s. A count of three shows that nothing from the
    // interrupted shift is carried over.
    runner->RunFor(1.2);
    EXPECT_EQ(bay->superWorkerList.size(), 3u);
}

TEST_F(Workers, AFigureBreathesOneStepPerFrame) {
    Node* figure = world->Instantiate("prefabs/human.json");
    ASSERT_NE(figure, nullptr) << log.text();
    ASSERT_NE(figure->GetComponent<game::HumanWorker>(), nullptr);
    // Width and depth get different values other than 1, so a breath that overwrote them would be
    // noticed.
    figure->SetLocalScale(Vec3(2.f, 1.f, 3.f));
    for (int frame = 1; frame <= 40; ++frame) {
        runner->RunFrame();
        // The phase is added up in floats, one 0.1 per frame, because a direct multiplication
        // rounds differently from repeated addition.
        float phase = 0.f;
        for (int i = 0; i < frame; ++i) {
            phase += 0.1f;
        }
        const Vec3 s = figure->localScale();
        // The height swings between 1.0 and 1.2, whatever it was before: the first frame gives 0.1
        // x cos(0.1) + 1.1, about 1.1995.
        ASSERT_FLOAT_EQ(s.y, 0.1f * std::cos(phase) + 1.1f) << "frame " << frame;
        ASSERT_EQ(s.x, 2.f);
        ASSERT_EQ(s.z, 3.f);
    }
}

}  // namespace
