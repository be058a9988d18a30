// The loading bay: its slot grid, storing into a full bay, taking last in first out, the worker
// speed of each level, and the bay's, workers' and figure's prefabs each loading on their own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/support/log_capture.h"

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_clip_library.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/recording_audio_device.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/tween/tweener.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/human_worker.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_worker.h"
#include "game/factory/package.h"
#include "game/world/audio_manager.h"
#include "game/world/game_object_pool.h"

namespace {

namespace fs = std::filesystem;
using engine::Node;
using engine::Vec3;
using game::LoadingArea;
using game::Package;

// Checks a loading bay built from its real prefab, driven by direct calls and, where movement
// matters, by a headless run of the world. The fixture makes a fresh world for each test, and
// BuildSite adds a package pool and a factory with the bay under it. Packages then go from the
// pool into the bay and come out through the bay's own calls, while the tests watch the slot
// index, the slot list and the pool's free count. The prefab tests skip BuildSite and load a
// prefab straight into the world. The empty factory subclass is there to be registered and added
// as a component.
class TestFactory : public game::FactoryBase {};

// Each test must call BuildSite before it uses `bay`, `factory` or `packagePool`, which stay null
// until then. The world keeps plain pointers to the registry and the asset store, so both have to
// outlive it.
class Bay : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name together give each test its own directory, so tests
        // run side by side in several processes don't delete each other's files.
        dir = fs::temp_directory_path() / ("beltbay-bay-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The asset store is rooted at the temporary directory, so a path such as
        // "prefabs/package.json" reaches the source prefabs through this link.
        fs::create_directory_symlink(fs::path(BELTBAY_SOURCE_ASSETS) / "scenes" / "prefabs", dir / "prefabs");
        engine::RegisterEngineComponents(registry);
        game::RegisterGameComponents(registry);
        registry.Add<TestFactory>("TestFactory");
        world = std::make_unique<engine::World>(5);
        world->MakeCurrent();
        tweener = std::make_unique<engine::Tweener>(*world);
        assets = std::make_unique<engine::AssetStore>(dir);
        world->SetAssets(assets.get());
        world->SetRegistry(&registry);
        manager = world->CreateNode("GameplayManager")->AddComponent<game::GameplayManager>();
        runner = std::make_unique<engine::HeadlessRunner>(*world);
    }
    // The runner and the tweener were built on the world, so they go before it. The sound test
    // makes its own local device and library current, and clearing both pointers keeps a later
    // test in the same process from finding dead objects. remove_all deletes the prefabs link
    // itself and does not follow it into the source assets.
    void TearDown() override {
        runner.reset();
        tweener.reset();
        world.reset();
        engine::AudioDevice::SetCurrent(nullptr);
        engine::AudioClipLibrary::SetCurrent(nullptr);
        fs::remove_all(dir);
    }
    // A factory at `at` holding the bay prefab, and a pool of `packages` packages.
    void BuildSite(const Vec3& at, int packages) {
        Node* poolNode = world->CreateNode("Packages");
        poolNode->SetActive(false);  // fields first, then it wakes and fills
        auto* pool = poolNode->AddComponent<game::GameObjectPool>();
        pool->_poolName = "Package";
        pool->_prefab = "prefabs/package.json";
        pool->_initialCount = packages;
        poolNode->SetActive(true);
        packagePool = pool;

        Node* site = world->CreateNode("Factory");
        // Kept inactive until the position is set and the bay hangs below, so the components wake
        // in a finished tree at their final place. The slots hold world positions, so a later move
        // of the site would leave them behind.
        site->SetActive(false);
        site->SetPosition(at);
        factory = site->AddComponent<TestFactory>();
        world->CreateNode("Model", site);
        world->CreateNode("Placeholder", site);
        Node* bayNode = world->Instantiate("prefabs/loading_bay.json", site);
        // A failed ASSERT in a helper leaves only the helper. The test body would carry on with
        // `bay` still null, so the captured log is printed here, where the cause is.
        ASSERT_NE(bayNode, nullptr) << log.text();
        site->SetActive(true);
        bay = bayNode->GetComponent<LoadingArea>();
        ASSERT_NE(bay, nullptr);
        factory->thisLoadingArea = bay;  // what the factory's wiring finds
    }
    // Takes one package out of the pool's free ones, so the count given to BuildSite should cover
    // the calls a test makes.
    Package* NewPackage() { return packagePool->GetInstance(Vec3(0.f))->GetComponent<Package>(); }
    // Slot positions are sums of float steps such as 1.15, which have no exact binary form, so
    // they are compared within a small distance.
    static bool Near(const Vec3& a, const Vec3& b) { return glm::length(a - b) < 1e-4f; }

    fs::path dir;
    // Starts capturing when the fixture is constructed, before SetUp, so it also holds lines
    // logged while the world is being built.
    testsupport::LogCapture log;
    engine::ComponentRegistry registry;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::Tweener> tweener;
    std::unique_ptr<engine::AssetStore> assets;
    std::unique_ptr<engine::HeadlessRunner> runner;
    game::GameplayManager* manager = nullptr;
    game::GameObjectPool* packagePool = nullptr;
    TestFactory* factory = nullptr;
    LoadingArea* bay = nullptr;
};

// A slot's number is layer * 60 + row * 10 + column. Columns step 1.25 along x, rows 1.25 along z
// and layers 1.15 up. Slot 73 is layer 1, row 1, column 3, which gives (3.75, 1.15, 1.25). The
// site stands away from the world's origin, so slots left in local space would fail.
TEST_F(Bay, HasOneHundredTwentySlotsInRowsOfTenSixRowsDeepTwoLayersHigh) {
    BuildSite(Vec3(3.f, 0.f, 40.f), 0);
    ASSERT_EQ(bay->loadingStorageList.size(), 120u);
    const Vec3 origin = world->Find("Factory/Loading bay/SlotOrigin")->position();
    struct Case {
        int slot;
        Vec3 offset;
    };
    // The cases sit where a step changes: 0, 1 and 9 along the first row, 10 at the start of the
    // second, 59 and 60 on either side of the layer change, 73 with all three steps at once, and
    // 119 at the end.
    for (const Case c :
         {Case{0, {0.f, 0.f, 0.f}}, Case{1, {1.25f, 0.f, 0.f}}, Case{9, {11.25f, 0.f, 0.f}},
          Case{10, {0.f, 0.f, 1.25f}}, Case{59, {11.25f, 0.f, 6.25f}}, Case{60, {0.f, 1.15f, 0.f}},
          Case{73, {3.75f, 1.15f, 1.25f}}, Case{119, {11.25f, 1.15f, 6.25f}}}) {
        const game::StorageArea& slot = bay->loadingStorageList[static_cast<std::size_t>(c.slot)];
        EXPECT_EQ(slot.index, c.slot);
        EXPECT_TRUE(Near(slot.storePos, origin + c.offset)) << "slot " << c.slot;
        EXPECT_EQ(slot.packageRef, nullptr);
    }
    EXPECT_EQ(bay->currStorageIndex, 0);
    // The bay finds its factory from its place in the tree. The link BuildSite sets by hand runs
    // the other way, from factory to bay.
    EXPECT_EQ(bay->GetBase(), factory);
    EXPECT_EQ(bay->workerSpeed, 8.f);
    EXPECT_EQ(bay->prevWorkerSpeed, 8.f);
}

// The pool holds exactly one package more than the bay has slots, so the free count alone shows
// where the last one went.
TEST_F(Bay, TheHundredAndTwentyFirstPackageIsLostToThePool) {
    BuildSite(Vec3(0.f), 121);
    Node* dropPoint = world->Find("Factory/Loading bay/DropPoint");
    std::vector<Package*> stored;
    for (int i = 0; i < 120; ++i) {
        stored.push_back(NewPackage());
        bay->PlacePackageOnLoadingArea(stored.back());
    }
    EXPECT_EQ(bay->currStorageIndex, 120);
    EXPECT_EQ(packagePool->freeCount(), 1u);

    // Taking this one brings the free count from 1 to 0, so the 1 expected after the call can only
    // come from the package being given back.
    Package* extra = NewPackage();
    bay->PlacePackageOnLoadingArea(extra);
    EXPECT_EQ(bay->currStorageIndex, 120);
    EXPECT_EQ(packagePool->freeCount(), 1u);  // back in the pool
    EXPECT_FALSE(extra->node().activeSelf());
    EXPECT_EQ(factory->counters.packagesLost, 1);
    // The full bay must not overwrite a slot to make room.
    for (const game::StorageArea& slot : bay->loadingStorageList) {
        EXPECT_NE(slot.packageRef, extra);
    }

    // The stored ones stand under the drop point and move onto their slots in a quarter second.
    runner->RunFor(0.3);
    // The first and last slot of each layer.
    for (int i : {0, 59, 60, 119}) {
        const game::StorageArea& slot = bay->loadingStorageList[static_cast<std::size_t>(i)];
        EXPECT_EQ(slot.packageRef, stored[static_cast<std::size_t>(i)]);
        // The slot's position is in world space, so hanging the package under the drop point must
        // not shift where it ends up.
        EXPECT_EQ(slot.packageRef->node().parent(), dropPoint);
        EXPECT_TRUE(Near(slot.packageRef->node().position(), slot.storePos)) << "slot " << i;
    }
}

// The index is both the number stored and the next slot to fill. Three packages bring it to 3 and
// two takes bring it back to 1, so d lands in slot 1, where b was.
TEST_F(Bay, PackagesComeOutLastInFirstOutAndAFreedSlotIsTheNextFilled) {
    BuildSite(Vec3(0.f), 4);
    Package* a = NewPackage();
    Package* b = NewPackage();
    Package* c = NewPackage();
    for (Package* p : {a, b, c}) {
        bay->PlacePackageOnLoadingArea(p);
    }
    EXPECT_EQ(bay->GetNextPackage(), c);
    EXPECT_EQ(bay->loadingStorageList[2].packageRef, nullptr);
    EXPECT_EQ(bay->GetNextPackage(), b);
    EXPECT_EQ(bay->currStorageIndex, 1);

    Package* d = NewPackage();
    bay->PlacePackageOnLoadingArea(d);
    EXPECT_EQ(bay->loadingStorageList[1].packageRef, d);
    EXPECT_EQ(bay->currStorageIndex, 2);

    EXPECT_EQ(bay->GetNextPackage(), d);
    EXPECT_EQ(bay->GetNextPackage(), a);
    // An empty bay answers null and leaves the index at 0. It is asked twice because an index that
    // slipped to -1 would spoil the next store.
    EXPECT_EQ(bay->GetNextPackage(), nullptr);
    EXPECT_EQ(bay->currStorageIndex, 0);
    EXPECT_EQ(bay->GetNextPackage(), nullptr);
    EXPECT_EQ(bay->currStorageIndex, 0);
}

TEST_F(Bay, AStoredPackageIsHeardOnlyInTheFactoryOnScreen) {
    engine::AudioClipLibrary library{fs::path(BELTBAY_SOURCE_ASSETS)};
    engine::RecordingAudioDevice device;
    engine::AudioClipLibrary::SetCurrent(&library);
    engine::AudioDevice::SetCurrent(&device);
    auto* audio = world->CreateNode("Audio")->AddComponent<game::AudioManager>();
    audio->packageSoundclip = library.Load("sfx/package_placed");
    BuildSite(Vec3(0.f), 3);

    bay->PlacePackageOnLoadingArea(NewPackage());  // another factory is on screen
    EXPECT_EQ(device.CountPlays("sfx/package_placed"), 0u);
    // The manager's current factory decides whether the sound plays. The first package was stored
    // while this was not our factory, so the count goes from 0 to 1 only now.
    manager->currFactory = factory;
    bay->PlacePackageOnLoadingArea(NewPackage());
    EXPECT_EQ(device.CountPlays("sfx/package_placed"), 1u);
    // A package lost to a full bay makes no sound.
    bay->currStorageIndex = LoadingArea::kSlotCount;
    // The index alone marks the bay as full here: only slots 0 and 1 really hold packages. That
    // saves storing 120 of them.
    bay->PlacePackageOnLoadingArea(NewPackage());
    EXPECT_EQ(device.CountPlays("sfx/package_placed"), 1u);
}

// The growth compounds: speed = start * (1 + impact)^(level - 1). With 20 and 0.1, level 3 gives
// 20 * 1.1 * 1.1 = 24.2, where adding a flat 2 per level would give 24.
TEST_F(Bay, WorkerSpeedGrowsByTheFeatureImpactForEachLevelAboveOne) {
    manager->gameData.WorkerSpeed_StartVal = 20;
    manager->gameData.WorkerSpeed_FeatureImpact = 0.1f;
    BuildSite(Vec3(0.f), 0);
    struct Case {
        int level;
        float speed;
    };
    for (const Case c : {Case{1, 20.f}, Case{2, 22.f}, Case{3, 24.2f}, Case{4, 26.62f}}) {
        factory->currWorkerSpeedUpgrade = c.level;
        // Called again and again on the same bay, so each call has to work from the start value
        // and the level, not from the speed the last call left.
        bay->InitLoading();
        EXPECT_TRUE(bay->isActive);
        EXPECT_FLOAT_EQ(bay->workerSpeed, c.speed) << "level " << c.level;
        EXPECT_EQ(bay->prevWorkerSpeed, bay->workerSpeed);
    }
    // One upgrade step from level 2 gives level 3's speed.
    factory->currWorkerSpeedUpgrade = 2;
    bay->InitLoading();
    // The test leaves the factory's level at 2, so the step itself must take 22 to 24.2 without
    // waiting for the level to be raised.
    bay->SetNextWorkerSpeed();
    EXPECT_FLOAT_EQ(bay->workerSpeed, 24.2f);
    EXPECT_EQ(bay->prevWorkerSpeed, bay->workerSpeed);
}

TEST_F(Bay, OnlyWorkersCanBeAdded) {
    BuildSite(Vec3(0.f), 1);
    // Drops whatever was logged while the site was built, so the count below covers just the two
    // refused calls.
    log.Clear();
    EXPECT_EQ(bay->AddWorker(nullptr), nullptr);
    EXPECT_EQ(bay->AddWorker(world->CreateNode("Crate")), nullptr);
    EXPECT_EQ(log.lines(), 2) << log.text();
}

// Every prefab of the bay loads by itself in a world with the game's components, with the parts
// the game reaches into.
TEST_F(Bay, TheBayPrefabLoadsOnItsOwnWithItsPointsAndRoutes) {
    Node* root = world->Instantiate("prefabs/loading_bay.json");
    ASSERT_NE(root, nullptr) << log.text();
    auto* area = root->GetComponent<LoadingArea>();
    ASSERT_NE(area, nullptr);
    // These compare node pointers, so the fields must refer to nodes of this very copy of the
    // prefab.
    EXPECT_EQ(area->packageStartPos, root->Find("SlotOrigin"));
    EXPECT_EQ(area->packageParent, root->Find("DropPoint"));
    EXPECT_EQ(area->workerParent, root->Find("Workers"));
    ASSERT_FALSE(area->loadingRoute.empty());
    for (Node* point : area->loadingRoute) {
        ASSERT_NE(point, nullptr);
        EXPECT_TRUE(point->IsChildOf(*root));
    }
    EXPECT_GT(area->minCountForThief, 0);
    EXPECT_EQ(area->GetBase(), nullptr);  // no factory above it here
    Node* thiefRoutes = root->Find("ThiefRoutes");
    ASSERT_NE(thiefRoutes, nullptr);
    EXPECT_GE(thiefRoutes->childCount(), 1u);
    for (std::size_t i = 0; i < thiefRoutes->childCount(); ++i) {
        EXPECT_GE(thiefRoutes->GetChild(i)->childCount(), 2u) << "a route needs a way in and out";
    }
    std::vector<engine::MeshRenderer*> renderers;
    root->GetComponentsInChildren(renderers);
    EXPECT_FALSE(renderers.empty());
    // The slots and the drop point lie on the bay's floor.
    const engine::Bounds floor = root->Find("Floor")->GetComponent<engine::MeshRenderer>()->worldBounds();
    // Slots 0 and 59 are opposite corners of the grid, so if they lie on the floor the rest of the
    // layer does too. 119 stands above 59. Height is left out of the check.
    for (int i : {0, 9, 59, 119}) {
        const Vec3 p = area->loadingStorageList[static_cast<std::size_t>(i)].storePos;
        EXPECT_TRUE(p.x >= floor.min.x && p.x <= floor.max.x && p.z >= floor.min.z && p.z <= floor.max.z)
            << "slot " << i;
    }
    const Vec3 drop = area->GetFinalPos();
    EXPECT_TRUE(drop.x >= floor.min.x && drop.x <= floor.max.x && drop.z >= floor.min.z &&
                drop.z <= floor.max.z);
}

// Both worker prefabs carry the same component and are told apart by its isSuperWorker flag, so a
// swapped or forgotten flag in a prefab shows up here.
TEST_F(Bay, TheWorkerPrefabsAndTheFigureLoadOnTheirOwn) {
    struct Case {
        const char* file;
        bool super;
    };
    for (const Case c : {Case{"prefabs/worker.json", false}, Case{"prefabs/super_worker.json", true}}) {
        // Adds the prefab's path to a failure message, since both pass through the same checks.
        SCOPED_TRACE(c.file);
        Node* root = world->Instantiate(c.file);
        ASSERT_NE(root, nullptr) << log.text();
        auto* worker = root->GetComponent<game::LoadingWorker>();
        ASSERT_NE(worker, nullptr);
        EXPECT_EQ(worker->isSuperWorker, c.super);
        ASSERT_NE(worker->packagePos, nullptr);
        // The carrying point has to be inside the worker's own tree to move along with it.
        EXPECT_TRUE(worker->packagePos->IsChildOf(*root));
        // Taps find the worker's own object.
        EXPECT_NE(root->GetComponent<engine::BoxCollider>(), nullptr);
        EXPECT_FALSE(worker->isActive);
    }
    Node* figure = world->Instantiate("prefabs/human.json");
    ASSERT_NE(figure, nullptr) << log.text();
    EXPECT_NE(figure->GetComponent<game::HumanWorker>(), nullptr);
    std::vector<engine::MeshRenderer*> renderers;
    figure->GetComponentsInChildren(renderers);
    EXPECT_FALSE(renderers.empty());
}

}  // namespace
