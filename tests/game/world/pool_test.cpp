// Object pools: the initial fill, hand-out order, growth on a shortage, the create and release
// messages, taking everything back, the pool owners and reuse without allocations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/support/log_capture.h"

#include "allocation_counter.h"
#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/world.h"
#include "game/factory/human_pool.h"
#include "game/factory/worker_pool.h"
#include "game/world/game_object_pool.h"
#include "game/world/pooled_particle_system.h"

namespace {

namespace fs = std::filesystem;
using engine::Node;
using game::GameObjectPool;

// Records the pool messages it hears, with the pool that sent each.
class PoolProbe : public engine::Component {
  public:
    // The pool and the active flag are snapshots taken during delivery, since both change
    // afterwards: the notifying pool goes back to null and a released copy is switched off.
    struct Heard {
        std::string message;
        GameObjectPool* pool;
        bool activeWhenHeard;
    };
    std::vector<Heard> heard;
    // Room for every message a test sends, so that listening allocates nothing.
    void Awake() override { heard.reserve(256); }
    // NotifyingPool() has to be read inside the handler, because it names the sender only while a
    // message is being delivered. The text is copied into a string, so the record does not depend
    // on how long the view stays valid.
    void OnMessage(std::string_view message) override {
        heard.push_back({std::string(message), GameObjectPool::NotifyingPool(), node().activeInHierarchy()});
    }
    // Counts from the probe's creation, so the round trip of the initial fill is included: a
    // filled copy that is handed out once has heard 2 creates and 1 release.
    int Count(std::string_view message) const {
        int n = 0;
        for (const Heard& h : heard) {
            n += h.message == message ? 1 : 0;
        }
        return n;
    }
};

// Takes a copy from a second pool while it is being handed out: the sender seen afterwards must
// still be the outer pool.
class NestedTaker : public engine::Component {
  public:
    // Stays null until a create message from the pool named "Outer" arrives, so comparing it with
    // the outer pool also fails when that message never came.
    GameObjectPool* seenAfterNested = nullptr;
    void OnMessage(std::string_view message) override {
        // The null check has to come before the name is read. Release messages and messages from
        // other pools are passed over.
        if (message == GameObjectPool::kCreateMessage && GameObjectPool::NotifyingPool() != nullptr &&
            GameObjectPool::NotifyingPool()->_poolName == "Outer") {
            // The inner copy is not given back, so each create message heard from Outer leaves
            // Inner with one free copy fewer.
            if (GameObjectPool* inner = GameObjectPool::GetPool("Inner")) {
                inner->GetInstance(engine::Vec3(0.f));
            }
            // Read again after the nested hand-out has returned. A pool that merely cleared the
            // sender at the end, without restoring the previous one, would leave null here.
            seenAfterNested = GameObjectPool::NotifyingPool();
        }
    }
};

// Both the root and the lid carry a probe, which lets a test see that pool messages reach children
// as well as the root.
const char* kCratePrefab = R"({
  "root": {"name": "Crate", "components": [{"type": "PoolProbe"}],
           "children": [{"name": "Lid", "position": [0, 1, 0], "components": [{"type": "PoolProbe"}]}]}
})";

class Pools : public ::testing::Test {
  protected:
    // Prepares files, component types and the current world but loads no scene. Each test loads
    // its own, and by then the prefabs and the type names used in the JSON are in place.
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // files. The directory is removed first in case an earlier run with the same name left
        // something behind.
        dir = fs::temp_directory_path() / ("beltbay-pool-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "prefabs");
        Write("prefabs/crate.json", kCratePrefab);
        Write("prefabs/nested.json",
              R"({"root": {"name": "Nested", "components": [{"type": "NestedTaker"}]}})");
        registry.Add<GameObjectPool>("GameObjectPool");
        registry.Add<game::WorkerPool>("WorkerPool");
        registry.Add<game::HumanPool>("HumanPool");
        registry.Add<PoolProbe>("PoolProbe");
        registry.Add<NestedTaker>("NestedTaker");
        registry.Add<engine::ParticleSystem>("ParticleSystem");
        registry.Add<game::PooledParticleSystem>("PooledParticleSystem");
        // A puff: a short burst, and a child spark whose particles outlive the puff's own.
        Write("prefabs/puff.json", R"({"root": {"name": "Puff", "components": [
            {"type": "ParticleSystem", "duration": 0.1, "burstCount": 5, "emissionRate": 0, "startLifetime": 0.2},
            {"type": "PooledParticleSystem"}],
          "children": [{"name": "Spark", "components": [
            {"type": "ParticleSystem", "duration": 0.1, "burstCount": 2, "emissionRate": 0, "startLifetime": 0.5}]}]}})");
        // Smoke loops, so it does not finish by itself and has to be given back by hand. Its burst
        // of 3 is what a fresh start is recognised by.
        Write("prefabs/smoke.json", R"({"root": {"name": "Smoke", "components": [
            {"type": "ParticleSystem", "duration": 1, "loop": true, "burstCount": 3, "emissionRate": 10, "startLifetime": 0.5},
            {"type": "PooledParticleSystem"}]}})");
        assets = std::make_unique<engine::AssetStore>(dir);
        world.SetAssets(assets.get());
        world.SetRegistry(&registry);
        world.MakeCurrent();
    }
    // Runs before the members are destroyed, so the files disappear while the world and the asset
    // store still exist.
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    // Writes the text as the only scene in the list and loads it by index 0. The result is false
    // when loading fails, and callers have to check it before looking for nodes.
    bool Load(const std::string& text) {
        // Parsed files are cached by name, so each scene gets its own.
        const std::string name = "scene" + std::to_string(m_scenes++) + ".json";
        Write(name, text);
        world.SetSceneList({name});
        return world.LoadSceneNow(0);
    }
    // A scene with one crate pool of `count` copies.
    GameObjectPool* CratePool(int count, bool parentInstances = true) {
        // The pool node stands at x = 100 so that local and world positions differ. A copy under
        // it that is asked for at world x = 3 needs a local x of -97, and a mix-up of the two
        // would show.
        const std::string scene = R"({"nodes": [{"name": "Pools", "children": [
            {"name": "Crates", "position": [100, 0, 0], "components": [{"type": "GameObjectPool",
              "_poolName": "Crates", "_prefab": "prefabs/crate.json", "_initialCount": )" +
                                  std::to_string(count) + R"(, "_parentInstances": )" +
                                  (parentInstances ? "true" : "false") + "}]}]}]}";
        // ADD_FAILURE records the failure without leaving the function, which the ASSERT macros
        // cannot do here because they need a void return. The null result then stops the caller at
        // its own ASSERT_NE.
        if (!Load(scene)) {
            ADD_FAILURE() << log.text();
            return nullptr;
        }
        return world.Find("Pools/Crates")->GetComponent<GameObjectPool>();
    }
    static PoolProbe* Probe(Node* copy) { return copy->GetComponent<PoolProbe>(); }
    static PoolProbe* LidProbe(Node* copy) { return copy->Find("Lid")->GetComponent<PoolProbe>(); }

    // Counts up with each load, giving scene0.json, scene1.json and so on within one test.
    int m_scenes = 0;
    fs::path dir;
    engine::ComponentRegistry registry;
    // The world gets plain pointers to the registry and the store, so both are declared before it.
    // Members are destroyed in reverse order, and the world therefore goes first.
    std::unique_ptr<engine::AssetStore> assets;
    testsupport::LogCapture log;
    engine::World world;
};

TEST_F(Pools, InitialFillHandsEachCopyOutAndBackOnceAndLeavesItFree) {
    GameObjectPool* pool = CratePool(3);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->totalCount(), 3u);
    EXPECT_EQ(pool->freeCount(), 3u);
    Node* poolNode = world.Find("Pools/Crates");
    // By default the copies become children of the pool node, which is how this test reaches them
    // without taking them out.
    ASSERT_EQ(poolNode->childCount(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        Node* copy = poolNode->GetChild(i);
        EXPECT_FALSE(copy->activeSelf());
        // The root and the child below it hear the same two messages, in order, from this pool,
        // and the copy is still active when it hears that it is taken back.
        for (PoolProbe* probe : {Probe(copy), LidProbe(copy)}) {
            // An ASSERT, because the lines below index the first two entries.
            ASSERT_EQ(probe->heard.size(), 2u);
            EXPECT_EQ(probe->heard[0].message, "OnPoolCreate");
            EXPECT_EQ(probe->heard[1].message, "OnPoolRelease");
            EXPECT_EQ(probe->heard[0].pool, pool);
            EXPECT_EQ(probe->heard[1].pool, pool);
            EXPECT_TRUE(probe->heard[1].activeWhenHeard);
        }
    }
    // Outside a delivery there is no sender, so a pool left set here would be a leftover of the
    // fill.
    EXPECT_EQ(GameObjectPool::NotifyingPool(), nullptr);
    // Filling up to the initial count is not a shortage and must not log as one.
    EXPECT_FALSE(log.Contains("ran out"));
}

TEST_F(Pools, TenCopiesGoOutFreeTheEleventhGrowsThePoolOnceAndForGood) {
    GameObjectPool* pool = CratePool(10);
    ASSERT_NE(pool, nullptr);
    // Ten copies already hang under the pool node. The count must stay the same after ten
    // hand-outs, which shows that no node was made for them.
    const std::size_t nodesBefore = world.Find("Pools/Crates")->childCount();
    std::vector<Node*> out;
    for (int i = 0; i < 10; ++i) {
        out.push_back(pool->GetInstance(engine::Vec3(0.f)));
    }
    EXPECT_EQ(pool->totalCount(), 10u);
    EXPECT_EQ(world.Find("Pools/Crates")->childCount(), nodesBefore);
    EXPECT_FALSE(log.Contains("ran out"));

    // All ten copies are out, so this call has to make one.
    out.push_back(pool->GetInstance(engine::Vec3(0.f)));
    ASSERT_NE(out.back(), nullptr);
    EXPECT_EQ(pool->totalCount(), 11u);
    // The capture has been running since before the scene was loaded, so this also requires the
    // load, the fill and the first ten hand-outs to have logged nothing.
    EXPECT_EQ(log.lines(), 1) << log.text();
    EXPECT_TRUE(log.Contains("Crates pool ran out of instances!"));
    // The copy made for the shortage is handed out like any other.
    EXPECT_TRUE(out.back()->activeSelf());
    // One create message, where a filled copy would have 2 by now: a copy made on a shortage skips
    // the round trip of the fill.
    EXPECT_EQ(Probe(out.back())->Count("OnPoolCreate"), 1);

    for (Node* copy : out) {
        pool->ReleaseInstance(copy);
    }
    EXPECT_EQ(pool->freeCount(), 11u);
    // Drops the shortage line so that the count below covers the second round alone.
    log.Clear();
    // Eleven hand-outs now fit, because the copy made on the shortage stayed with the pool when it
    // was released.
    for (int i = 0; i < 11; ++i) {
        ASSERT_NE(pool->GetInstance(engine::Vec3(0.f)), nullptr);
    }
    EXPECT_EQ(pool->totalCount(), 11u);
    EXPECT_EQ(log.lines(), 0) << log.text();
}

TEST_F(Pools, EachShortageMakesOneCopyAndLogsOneLine) {
    // With nothing filled in advance, the very first hand-out is already a shortage.
    GameObjectPool* pool = CratePool(0);
    ASSERT_NE(pool, nullptr);
    for (int i = 0; i < 3; ++i) {
        pool->GetInstance(engine::Vec3(0.f));
    }
    // Three shortages give three copies: the pool grows by one each time and does not make spares,
    // which would have spared a later log line.
    EXPECT_EQ(pool->totalCount(), 3u);
    EXPECT_EQ(log.lines(), 3) << log.text();
}

TEST_F(Pools, TheMostRecentlyReleasedCopyIsHandedOutNext) {
    GameObjectPool* pool = CratePool(4);
    ASSERT_NE(pool, nullptr);
    Node* a = pool->GetInstance(engine::Vec3(0.f));
    Node* b = pool->GetInstance(engine::Vec3(0.f));
    Node* c = pool->GetInstance(engine::Vec3(0.f));
    // The free copies behave as a stack. Releasing b and then a puts a on top, so a comes out
    // first and b second, ahead of the copy that was never used.
    pool->ReleaseInstance(b);
    pool->ReleaseInstance(a);
    EXPECT_EQ(pool->GetInstance(engine::Vec3(0.f)), a);
    EXPECT_EQ(pool->GetInstance(engine::Vec3(0.f)), b);
    // With a and b out again, c goes on top of the one unused copy and is the next to leave.
    pool->ReleaseInstance(c);
    EXPECT_EQ(pool->GetInstance(engine::Vec3(0.f)), c);
}

TEST_F(Pools, AHandedOutCopyIsActiveAtTheWorldPositionAskedFor) {
    // Each pass loads a new scene with a new pool, so the message counts of its copy start from
    // nothing.
    for (const bool parented : {true, false}) {
        SCOPED_TRACE(parented ? "parented under the pool" : "left where it is");
        GameObjectPool* pool = CratePool(1, parented);
        ASSERT_NE(pool, nullptr);
        Node* copy = pool->GetInstance(engine::Vec3(3.f, 4.f, 5.f));
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->activeInHierarchy());
        // Holds in world space for both settings, although one parent is the pool node at x = 100.
        EXPECT_EQ(copy->position(), engine::Vec3(3.f, 4.f, 5.f));
        // Comparing the two booleans covers both passes: the parent must be the pool node when
        // parenting is on and must not be when it is off.
        EXPECT_EQ(copy->parent() == world.Find("Pools/Crates"), parented);
        // The second hand-out is the second create message; the copy hears nothing else.
        EXPECT_EQ(Probe(copy)->Count("OnPoolCreate"), 2);
        EXPECT_EQ(Probe(copy)->Count("OnPoolRelease"), 1);
    }
}

TEST_F(Pools, AUserMayReparentACopyBeforeGivingItBackAndItComesHomeOnTheNextHandOut) {
    GameObjectPool* pool = CratePool(1);
    ASSERT_NE(pool, nullptr);
    Node* copy = pool->GetInstance(engine::Vec3(0.f));
    Node* bay = world.CreateNode("Bay");
    copy->SetParent(bay);
    pool->ReleaseInstance(copy);
    // Release switches the copy off but leaves it under its current parent. The move back under
    // the pool happens at the next hand-out.
    EXPECT_EQ(copy->parent(), bay);
    // The pool has a single copy, so the same node has to come back.
    EXPECT_EQ(pool->GetInstance(engine::Vec3(0.f)), copy);
    EXPECT_EQ(copy->parent(), world.Find("Pools/Crates"));
}

TEST_F(Pools, ReleaseAllTakesBackExactlyTheCopiesThatAreOut) {
    GameObjectPool* pool = CratePool(6);
    ASSERT_NE(pool, nullptr);
    std::vector<Node*> out;
    for (int i = 0; i < 3; ++i) {
        out.push_back(pool->GetInstance(engine::Vec3(0.f)));
    }
    Node* poolNode = world.Find("Pools/Crates");
    pool->ReleaseAllInstances();
    EXPECT_EQ(pool->freeCount(), 6u);
    int releasedTwice = 0;
    for (std::size_t i = 0; i < poolNode->childCount(); ++i) {
        Node* copy = poolNode->GetChild(i);
        const bool wasOut = std::find(out.begin(), out.end(), copy) != out.end();
        // Each copy has one release from the fill. The three that were out get a second from
        // ReleaseAllInstances, while those already free must not hear another.
        EXPECT_EQ(Probe(copy)->Count("OnPoolRelease"), wasOut ? 2 : 1) << copy->name() << " #" << i;
        EXPECT_FALSE(copy->activeSelf());
        releasedTwice += Probe(copy)->Count("OnPoolRelease") == 2 ? 1 : 0;
    }
    // Guards the loop above, which would pass without checking anything if the pool node had no
    // children.
    EXPECT_EQ(releasedTwice, 3);
}

TEST_F(Pools, ACopyGivenBackTwiceOrToTheWrongPoolIsRefused) {
    GameObjectPool* pool = CratePool(2);
    ASSERT_NE(pool, nullptr);
    Node* copy = pool->GetInstance(engine::Vec3(0.f));
    pool->ReleaseInstance(copy);
    // If this second release were accepted, the free list would hold the same node twice and two
    // users could be given one copy.
    pool->ReleaseInstance(copy);
    EXPECT_EQ(pool->freeCount(), 2u);
    EXPECT_EQ(Probe(copy)->Count("OnPoolRelease"), 2);  // fill + one real release
    // Handing out twice now gives two different copies.
    Node* first = pool->GetInstance(engine::Vec3(0.f));
    Node* second = pool->GetInstance(engine::Vec3(0.f));
    EXPECT_NE(first, second);

    // An ordinary node that no pool made.
    Node* stranger = world.CreateNode("Stranger");
    pool->ReleaseInstance(stranger);
    // Both copies are out at this point, so a free count of 1 would mean the stranger had been
    // taken in.
    EXPECT_EQ(pool->freeCount(), 0u);
    // Refusal has to come before the node is touched, otherwise a foreign object would be switched
    // off.
    EXPECT_TRUE(stranger->activeSelf());
    EXPECT_TRUE(log.Contains("did not make")) << log.text();
}

TEST_F(Pools, PoolsAreFoundByNameTheLaterOfTwoNamesakesWinsAndAGonePoolIsForgotten) {
    // A and B share a pool name, and B comes later in the scene.
    ASSERT_TRUE(Load(R"({"nodes": [
        {"name": "A", "components": [{"type": "GameObjectPool", "_poolName": "Same", "_prefab": "prefabs/crate.json", "_initialCount": 1}]},
        {"name": "B", "components": [{"type": "GameObjectPool", "_poolName": "Same", "_prefab": "prefabs/crate.json", "_initialCount": 1}]},
        {"name": "C", "components": [{"type": "GameObjectPool", "_poolName": "Other", "_prefab": "prefabs/crate.json", "_initialCount": 1}]}
    ]})"))
        << log.text();
    EXPECT_EQ(GameObjectPool::GetPool("Same"), world.Find("B")->GetComponent<GameObjectPool>());
    EXPECT_EQ(GameObjectPool::GetPool("Other"), world.Find("C")->GetComponent<GameObjectPool>());

    // An unknown name gives null and a log line naming what was asked for, so callers have to
    // handle null.
    EXPECT_EQ(GameObjectPool::GetPool("Nobody"), nullptr);
    EXPECT_TRUE(log.Contains("no object pool is named 'Nobody'"));

    // No frame runs between the destruction and the lookup, so the name has to be forgotten at
    // once.
    world.Destroy(world.Find("C"));
    EXPECT_EQ(GameObjectPool::GetPool("Other"), nullptr);
}

TEST_F(Pools, AReceiverMayUseAnotherPoolWhileItIsBeingHandedOut) {
    ASSERT_TRUE(Load(R"({"nodes": [
        {"name": "I", "components": [{"type": "GameObjectPool", "_poolName": "Inner", "_prefab": "prefabs/crate.json", "_initialCount": 2}]},
        {"name": "O", "components": [{"type": "GameObjectPool", "_poolName": "Outer", "_prefab": "prefabs/nested.json", "_initialCount": 1}]}
    ]})"))
        << log.text();
    GameObjectPool* outer = GameObjectPool::GetPool("Outer");
    Node* copy = outer->GetInstance(engine::Vec3(0.f));
    // The nested hand-out sets its own sender, so the pool has to put the outer one back before
    // the receiver continues.
    EXPECT_EQ(copy->GetComponent<NestedTaker>()->seenAfterNested, outer);
    EXPECT_EQ(GameObjectPool::GetPool("Inner")->freeCount(), 0u);  // one by the fill, one now
    // Once the outermost hand-out is over, the restored value is null again.
    EXPECT_EQ(GameObjectPool::NotifyingPool(), nullptr);
}

TEST_F(Pools, AMissingTemplateIsLoggedAndGivesNothing) {
    // A missing prefab file does not make the scene load fail. The pool exists and can be found by
    // name, but it holds no copies.
    ASSERT_TRUE(Load(R"({"nodes": [
        {"name": "P", "components": [{"type": "GameObjectPool", "_poolName": "Ghosts", "_prefab": "prefabs/none.json", "_initialCount": 3}]}
    ]})"));
    GameObjectPool* pool = GameObjectPool::GetPool("Ghosts");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->totalCount(), 0u);
    // The empty pool tries to make a copy, fails and returns null, so callers must be ready for
    // that.
    EXPECT_EQ(pool->GetInstance(engine::Vec3(0.f)), nullptr);
    EXPECT_TRUE(log.Contains("Ghosts pool cannot make a copy"));
}

TEST_F(Pools, SteadyHandOutAndReturnAllocateNothingOnceThePoolIsFilled) {
    GameObjectPool* pool = CratePool(8);
    ASSERT_NE(pool, nullptr);
    Node* elsewhere = world.CreateNode("Elsewhere");
    std::vector<Node*> out;
    // Space for all eight pointers is set aside now, because a growing vector would be counted as
    // an allocation below.
    out.reserve(8);
    // The parking node's own child list is made on its first guest; that is the test's, not the pool's.
    Node* guest = pool->GetInstance(engine::Vec3(0.f));
    guest->SetParent(elsewhere);
    pool->ReleaseInstance(guest);
    // Counting starts here, after the fill and the warm-up. The probes do not disturb it: each
    // copy hears at most 2 fill, 2 warm-up and 50 x 2 loop messages, 104 in all against 256
    // reserved, and texts of 12 and 13 characters normally fit inside a std::string.
    const devsupport::AllocationCounter allocations;
    // Each round takes all eight copies, which brings the one parked last time home before another
    // is parked. The other node therefore holds one guest at most, as it did in the warm-up.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 8; ++i) {
            out.push_back(pool->GetInstance(engine::Vec3(static_cast<float>(i), 0.f, 0.f)));
        }
        // Users park copies elsewhere while they hold them, as workers and packages do.
        out[0]->SetParent(elsewhere);
        for (Node* copy : out) {
            pool->ReleaseInstance(copy);
        }
        // Clearing keeps the vector's capacity, so the next round needs no new memory.
        out.clear();
    }
    // Read into a variable first, so that nothing the test macros allocate can get into the
    // figure.
    const long made = allocations.count();
    EXPECT_EQ(made, 0);
    EXPECT_EQ(pool->totalCount(), 8u);
}

// ---- pool owners ----

TEST_F(Pools, OwnersHandOutFromARandomChildPoolAtTheOrigin) {
    // The two prefabs differ only in their root names, and those names tell which pool a copy came
    // from.
    Write("prefabs/red.json", R"({"root": {"name": "Red"}})");
    Write("prefabs/blue.json", R"({"root": {"name": "Blue"}})");
    for (const char* owner : {"WorkerPool", "HumanPool"}) {
        SCOPED_TRACE(owner);
        ASSERT_TRUE(Load(
            std::string(R"({"nodes": [{"name": "Owner", "position": [5, 0, 5], "components": [{"type": ")") +
            owner + R"("}], "children": [
            {"name": "R", "components": [{"type": "GameObjectPool", "_poolName": "Red", "_prefab": "prefabs/red.json", "_initialCount": 0}]},
            {"name": "B", "components": [{"type": "GameObjectPool", "_poolName": "Blue", "_prefab": "prefabs/blue.json", "_initialCount": 0}]}
        ]}]})"))
            << log.text();
        Node* ownerNode = world.Find("Owner");
        // Asks for WorkerPool first and falls back to HumanPool, so one loop body serves both
        // owner types.
        auto get = [&]() -> Node* {
            if (auto* w = ownerNode->GetComponent<game::WorkerPool>()) {
                return w->GetObject();
            }
            return ownerNode->GetComponent<game::HumanPool>()->GetObject();
        };
        int red = 0;
        int blue = 0;
        // Nothing is given back and both pools start empty, so each of the 400 calls makes a new
        // copy.
        for (int i = 0; i < 400; ++i) {
            Node* copy = get();
            ASSERT_NE(copy, nullptr);
            // The owner stands at (5, 0, 5), so this shows that its own position is not added to
            // that of the copy.
            EXPECT_EQ(copy->position(), engine::Vec3(0.f));
            (copy->name() == "Red" ? red : blue) += 1;
        }
        // Uniform over two pools: 200 each expected; far outside 140..260 would be a bias.
        EXPECT_GT(red, 140);
        // The standard deviation is sqrt(400 x 0.5 x 0.5) = 10, so 140 lies six of them below the
        // expected 200. A fair choice practically never fails, and the two lower bounds together
        // also limit each count from above.
        EXPECT_GT(blue, 140);
    }
}

TEST_F(Pools, AnOwnerWithoutPoolsGivesNothing) {
    ASSERT_TRUE(Load(R"({"nodes": [{"name": "Owner", "components": [{"type": "WorkerPool"}]}]})"));
    EXPECT_EQ(world.Find("Owner")->GetComponent<game::WorkerPool>()->GetObject(), nullptr);
    EXPECT_TRUE(log.Contains("has no object pools"));
}

// ---- pooled effects ----

class PooledEffects : public Pools {
  protected:
    // Takes the prefab as a parameter and finds the pool by its name, so tests can put different
    // effects under the same scene layout.
    GameObjectPool* EffectPool(const std::string& prefab, int count) {
        const std::string scene = R"({"nodes": [{"name": "Effects", "components": [{"type": "GameObjectPool",
            "_poolName": "Effects", "_prefab": ")" +
                                  prefab + R"(", "_initialCount": )" + std::to_string(count) + "}]}]}";
        if (!Load(scene)) {
            ADD_FAILURE() << log.text();
            return nullptr;
        }
        return GameObjectPool::GetPool("Effects");
    }
    static engine::ParticleSystem* Effect(Node* copy) { return copy->GetComponent<engine::ParticleSystem>(); }
    static engine::ParticleSystem* Spark(Node* copy) {
        return copy->Find("Spark")->GetComponent<engine::ParticleSystem>();
    }
};

TEST_F(PooledEffects, AnEffectWaitsInThePoolStoppedEmptyAndUndrawn) {
    GameObjectPool* pool = EffectPool("prefabs/puff.json", 2);
    ASSERT_NE(pool, nullptr);
    Node* poolNode = world.Find("Effects");
    for (std::size_t i = 0; i < poolNode->childCount(); ++i) {
        Node* copy = poolNode->GetChild(i);
        // The effect knows its pool as soon as the fill is over, before anyone has asked for it.
        EXPECT_EQ(copy->GetComponent<game::PooledParticleSystem>()->_pool, pool);
        EXPECT_FALSE(Effect(copy)->renderEnabled);
        EXPECT_FALSE(Effect(copy)->IsAlive(true));
        EXPECT_EQ(Spark(copy)->particleCount(), 0);
    }
}

TEST_F(PooledEffects, AHandedOutEffectPlaysAndComesBackInTheFrameItHasFinished) {
    GameObjectPool* pool = EffectPool("prefabs/puff.json", 1);
    ASSERT_NE(pool, nullptr);
    engine::HeadlessRunner runner(world);
    Node* copy = pool->GetInstance(engine::Vec3(1.f, 2.f, 3.f));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(Effect(copy)->renderEnabled);
    EXPECT_TRUE(Effect(copy)->isPlaying());
    // The bursts are out before a single frame has run, so handing out must start both the puff
    // and its child spark.
    EXPECT_EQ(Effect(copy)->particleCount(), 5);
    EXPECT_EQ(Spark(copy)->particleCount(), 2);

    // Frame by frame: out exactly while something is alive, the spark's longer life included.
    int framesOut = 0;
    // The limit of 120 frames, two seconds at 60 per second, ends the loop even if the effect
    // never comes back.
    for (int frame = 0; frame < 120 && pool->freeCount() == 0; ++frame) {
        runner.RunFrame();
        const bool out = pool->freeCount() == 0;
        // Compared after each frame in both directions: coming back while a particle still lives
        // fails, and so does staying out a frame after the last one has died.
        EXPECT_EQ(out, Effect(copy)->IsAlive(true) || Spark(copy)->particleCount() > 0) << "frame " << frame;
        framesOut += out ? 1 : 0;
    }
    EXPECT_EQ(pool->freeCount(), 1u);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_FALSE(Effect(copy)->renderEnabled);
    // The spark lives 0.5 s: about 30 frames at 60 per second, far longer than the puff's own 0.2 s.
    EXPECT_GE(framesOut, 28);
    EXPECT_LE(framesOut, 32);
}

TEST_F(PooledEffects, ALoopingEffectStaysOutUntilItIsGivenBackAndThenOnlyOnce) {
    GameObjectPool* pool = EffectPool("prefabs/smoke.json", 1);
    ASSERT_NE(pool, nullptr);
    engine::HeadlessRunner runner(world);
    Node* copy = pool->GetInstance(engine::Vec3(0.f));
    // Three seconds is three times the effect's duration of 1, long enough for one without looping
    // to have finished.
    runner.RunFor(3.0);
    EXPECT_EQ(pool->freeCount(), 0u);
    EXPECT_GT(Effect(copy)->particleCount(), 0);

    auto* pooled = copy->GetComponent<game::PooledParticleSystem>();
    // Giving it back by hand stops the effect, removes its live particles and turns drawing off,
    // so nothing is left over for the next user.
    pooled->ReleaseParticleEffect();
    EXPECT_EQ(pool->freeCount(), 1u);
    EXPECT_FALSE(copy->activeSelf());
    EXPECT_FALSE(Effect(copy)->isPlaying());
    EXPECT_EQ(Effect(copy)->particleCount(), 0);
    EXPECT_FALSE(Effect(copy)->renderEnabled);
    log.Clear();
    // A repeated call must neither add the copy to the free list again nor log a complaint.
    pooled->ReleaseParticleEffect();
    EXPECT_EQ(pool->freeCount(), 1u);
    EXPECT_EQ(log.lines(), 0) << log.text();

    // Handed out again it starts afresh.
    runner.RunFrames(5);
    ASSERT_EQ(pool->GetInstance(engine::Vec3(0.f)), copy);
    // Exactly zero, although the effect had played for three seconds before it was given back.
    EXPECT_EQ(Effect(copy)->playbackTime(), 0.f);
    // Just the burst of 3: at time zero the rate of 10 per second has added nothing, and a
    // leftover particle would raise the count.
    EXPECT_EQ(Effect(copy)->particleCount(), 3);
}

}  // namespace
