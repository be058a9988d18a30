// The frame loop: order of callbacks, lifecycle, fixed steps and time scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "engine/scene/world.h"

namespace {

using engine::Component;
using engine::Node;
using engine::World;

// The tests drive a World by hand with Step and compare what its components did with the order or
// count the engine promises. Probe and the lambdas append text through Log to the vector g_log
// points at, which the fixture sets to its own log for the length of one test. A test therefore
// clears the log before the stretch it wants to check. The other small components count updates,
// or create and destroy objects in the middle of a pass. The last two tests need no world and
// exercise the random generator and the main thread queue directly.
std::vector<std::string>* g_log = nullptr;

// Entries are dropped while no log is set, so a callback that fires outside a test's body does no
// harm.
void Log(const std::string& s) {
    if (g_log != nullptr) {
        g_log->push_back(s);
    }
}

class Probe : public Component {
  public:
    // Read at the moment of each callback. A tag set after AddComponent on an active node misses
    // Awake and OnEnable, which have already logged "p".
    std::string tag = "p";
    void Awake() override { Log(tag + ".Awake"); }
    void OnEnable() override { Log(tag + ".OnEnable"); }
    void Start() override { Log(tag + ".Start"); }
    void FixedUpdate() override { Log(tag + ".Fixed"); }
    void Update() override { Log(tag + ".Update"); }
    void LateUpdate() override { Log(tag + ".Late"); }
    void OnDisable() override { Log(tag + ".OnDisable"); }
    void OnDestroy() override { Log(tag + ".OnDestroy"); }
};

class OnlyUpdate : public Component {
  public:
    int updates = 0;
    void Update() override { ++updates; }
};

class FrameLoop : public ::testing::Test {
  protected:
    void SetUp() override { g_log = &log; }
    // Runs before the fixture's members are destroyed, so a callback fired while the world goes
    // away finds a null pointer and logs nothing.
    void TearDown() override { g_log = nullptr; }
    // Declared before the world and so destroyed after it.
    std::vector<std::string> log;
    World world{7};
};

TEST_F(FrameLoop, OrderWithinOneFrame) {
    Node* n = world.CreateNode("n");
    auto* p = n->AddComponent<Probe>();
    p->tag = "a";
    // Awake and OnEnable ran at once, before the tag changed.
    EXPECT_EQ(log, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    log.clear();

    // The probe is passed as a parameter and not captured. A coroutine keeps its parameters in its
    // own frame, while captures live in the lambda object, a temporary that is gone once this
    // statement ends.
    p->StartRoutine([](Probe* self) -> engine::Routine {
        for (;;) {
            co_await engine::NextFrame{};
            Log(self->tag + ".Routine");
            co_await engine::EndOfFrame{};
            Log(self->tag + ".EndOfFrame");
        }
    }(p));
    // A delay of zero does not call at once: the log shows it inside the next Step, after the
    // routine and before LateUpdate.
    p->Invoke("Call", 0.f, [] { Log("Invoke"); });
    world.SetRenderCallback([](World&) { Log("Render"); });
    // Posted last of all but expected first, since the queue runs ahead of Start.
    world.mainQueue().Post([] { Log("Queue"); });

    world.Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"Queue", "a.Start", "a.Fixed", "a.Update", "a.Routine", "Invoke",
                                             "a.Late", "Render", "a.EndOfFrame"}));
}

TEST_F(FrameLoop, FixedStepsFollowGameTimeWithCatchUpCap) {
    Node* n = world.CreateNode("n");
    n->AddComponent<Probe>();
    // Captures the log by reference, so clearing the log restarts this count from zero.
    auto count = [&] { return std::count(log.begin(), log.end(), "p.Fixed"); };

    world.Step(1.0 / 60.0);  // 0.0167: no step yet
    EXPECT_EQ(count(), 0);
    world.Step(1.0 / 60.0);  // 0.0333: one step
    EXPECT_EQ(count(), 1);
    world.Step(1.0 / 60.0);  // 0.05: two
    EXPECT_EQ(count(), 2);
    // Unlike the count taken from the log, this one belongs to the world's clock and does not
    // depend on what the probe recorded.
    EXPECT_EQ(world.time().fixedStepCount(), 2u);

    // A long hitch counts as at most a third of a second of game time.
    log.clear();
    // Game time reaches 0.3833, which holds 19 steps of 0.02. Two have run already, which leaves
    // 17 for this frame and a remainder of 0.0033.
    world.Step(5.0);
    EXPECT_EQ(count(), 17);  // 0.05 + 0.3333 = 0.3833: steps at 0.06 ... 0.38
    EXPECT_NEAR(world.time().time(), 0.05 + 1.0 / 3.0, 1e-9);
    // The cap touches game time only; unscaled time takes the full 5 seconds.
    EXPECT_NEAR(world.time().unscaledTime(), 0.05 + 5.0, 1e-9);

    // A different step length.
    log.clear();
    // The remainder of 0.0033 carries over: with 0.25 more there is 0.2533 to spend, enough for
    // two steps of 0.1.
    world.time().SetFixedDeltaTime(0.1);
    world.Step(0.25);
    EXPECT_EQ(count(), 2);
}

TEST_F(FrameLoop, TimeScaleZeroFreezesGameTimeAndFixedSteps) {
    Node* n = world.CreateNode("n");
    auto* p = n->AddComponent<Probe>();
    bool gameWaitDone = false, realWaitDone = false;
    // Both waits are for 0.5 s and differ only in the clock they follow. The flag's address is a
    // parameter for the same reason as the probe in the first test.
    p->StartRoutine([](bool* done) -> engine::Routine {
        co_await engine::Seconds{0.5};
        *done = true;
    }(&gameWaitDone));
    p->StartRoutine([](bool* done) -> engine::Routine {
        co_await engine::RealSeconds{0.5};
        *done = true;
    }(&realWaitDone));
    world.time().SetTimeScale(0.f);
    log.clear();
    // 60 frames of 1/60 s make one real second, twice what the real-time wait needs.
    for (int i = 0; i < 60; ++i) {
        world.Step(1.0 / 60.0);
    }
    EXPECT_EQ(std::count(log.begin(), log.end(), "p.Fixed"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "p.Update"), 60);  // updates still run
    EXPECT_EQ(world.time().time(), 0.0);
    EXPECT_FLOAT_EQ(world.time().deltaTime(), 0.f);
    EXPECT_FALSE(gameWaitDone);
    EXPECT_TRUE(realWaitDone);

    world.time().SetTimeScale(2.f);
    for (int i = 0; i < 15; ++i) {
        world.Step(1.0 / 60.0);
    }
    EXPECT_TRUE(gameWaitDone);  // 15 frames at double speed = 0.5 s of game time
    EXPECT_NEAR(world.time().time(), 0.5, 1e-9);
}

TEST_F(FrameLoop, LifecycleOfInactiveObjectsAndDestruction) {
    Node* parent = world.CreateNode("parent");
    parent->SetActive(false);
    // The child is active itself and only its parent is not, so this checks the state of the whole
    // branch.
    Node* child = world.CreateNode("child", parent);
    auto* p = child->AddComponent<Probe>();
    EXPECT_TRUE(log.empty());  // nothing wakes on an inactive branch
    world.Step(0.02);
    EXPECT_TRUE(log.empty());

    // The wake-up happens inside SetActive, without waiting for a Step; Start alone is left for
    // the next frame.
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    log.clear();
    world.Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"p.Start", "p.Fixed", "p.Update", "p.Late"}));

    log.clear();
    parent->SetActive(false);
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"p.OnDisable", "p.OnEnable"}));  // no second Awake or Start
    log.clear();
    world.Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"p.Fixed", "p.Update", "p.Late"}));

    log.clear();
    p->SetEnabled(false);
    world.Step(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"p.OnDisable"}));

    log.clear();
    // OnDestroy and the disappearance from Find are immediate. The root's child count is read only
    // after one more Step has completed the frame.
    world.Destroy(parent);
    EXPECT_EQ(log, (std::vector<std::string>{"p.OnDestroy"}));  // already disabled: no second OnDisable
    EXPECT_EQ(world.Find("parent"), nullptr);
    world.Step(0.02);
    EXPECT_EQ(world.root().childCount(), 0u);
}

// Adds components while the update pass is running, one to its own node and one to a new node, so
// both ways of growing the world mid-pass are covered. It does so in three updates and then stops.
class Spawner : public Component {
  public:
    int spawned = 0;
    void Update() override {
        if (spawned < 3) {
            ++spawned;
            auto* extra = node().AddComponent<OnlyUpdate>();
            (void)extra;
            Node* n = world().CreateNode("spawned" + std::to_string(spawned));
            n->AddComponent<OnlyUpdate>();
        }
    }
};

// Counts into an int owned by the test, which can still be read after the component is destroyed.
// The pointer must be set before the first Update, which dereferences it unchecked.
class Counting : public Component {
  public:
    int* counter = nullptr;
    void Update() override { ++*counter; }
};

class Killer : public Component {
  public:
    Node* victim = nullptr;
    void Update() override {
        if (victim != nullptr) {
            world().Destroy(victim);
            // Cleared so that a later Update does not destroy the same node twice.
            victim = nullptr;
        }
    }
};

TEST_F(FrameLoop, ObjectsCreatedOrDestroyedDuringUpdatesAreSafe) {
    Node* a = world.CreateNode("a");
    a->AddComponent<Spawner>();
    world.Step(0.02);
    // Components added during the update pass start on the next frame, each exactly once.
    std::vector<OnlyUpdate*> all = world.FindComponents<OnlyUpdate>();
    ASSERT_EQ(all.size(), 2u);
    for (auto* c : all) {
        EXPECT_EQ(c->updates, 0);
    }
    // The two components from the first frame now run once, while this frame's spawning adds two
    // more that stay at zero: four in all, two of them at one.
    world.Step(0.02);
    all = world.FindComponents<OnlyUpdate>();
    ASSERT_EQ(all.size(), 4u);
    int ones = 0;
    for (auto* c : all) {
        ones += c->updates == 1 ? 1 : 0;
    }
    EXPECT_EQ(ones, 2);

    // A component destroyed by an earlier one in the same pass does not run, and its memory
    // lasts until the end of the frame.
    Node* victim = world.CreateNode("victim");
    // The victim's node is older, but Killer is attached before Counting. The zero expected below
    // depends on components updating in the order they were added, not in the order of their
    // nodes.
    auto* k = world.CreateNode("killer")->AddComponent<Killer>();
    k->victim = victim;
    int victimUpdates = 0;
    victim->AddComponent<Counting>()->counter = &victimUpdates;
    world.Step(0.02);
    EXPECT_EQ(victimUpdates, 0);
    EXPECT_EQ(world.Find("victim"), nullptr);
}

TEST_F(FrameLoop, ReparentKeepsWorldTransformWhenAsked) {
    Node* a = world.CreateNode("a");
    a->SetLocalPosition({10, 0, 0});
    a->SetLocalEulerAngles({0, 90, 0});
    a->SetLocalScale({2, 2, 2});
    Node* b = world.CreateNode("b");
    b->SetLocalPosition({1, 2, 3});

    // With true the local values are recomputed to hold the world position; with false, as for c
    // below, the local values stay and the world position changes.
    b->SetParent(a, true);
    EXPECT_NEAR(glm::distance(b->position(), engine::Vec3(1, 2, 3)), 0.f, 1e-4f);
    EXPECT_EQ(b->parent(), a);

    Node* c = world.CreateNode("c");
    c->SetLocalPosition({1, 0, 0});
    c->SetParent(a, false);
    // Local (1,0,0) under a: scaled by 2, turned 90 degrees about Y -> (0,0,-2), then moved by 10.
    EXPECT_NEAR(glm::distance(c->position(), engine::Vec3(10, 0, -2)), 0.f, 1e-4f);
    EXPECT_NEAR(glm::distance(a->InverseTransformPoint(c->position()), engine::Vec3(1, 0, 0)), 0.f, 1e-4f);

    // Euler angles read back as written.
    const engine::Vec3 e(30, 200, 10);
    c->SetLocalEulerAngles(e);
    EXPECT_NEAR(glm::distance(c->localEulerAngles(), e), 0.f, 1e-3f);
    // A node cannot become its own ancestor's parent.
    a->SetParent(c, true);
    EXPECT_EQ(a->parent(), nullptr);
}

class Listener : public Component {
  public:
    std::vector<std::string> got;
    // The view is copied into a string, so the record does not depend on how long the sender's
    // text lives.
    void OnMessage(std::string_view m) override { got.emplace_back(m); }
};

TEST_F(FrameLoop, MessagesReachTheSubtreeAndInactiveOnlyWhenAsked) {
    Node* top = world.CreateNode("top");
    Node* mid = world.CreateNode("mid", top);
    Node* off = world.CreateNode("off", top);
    off->SetActive(false);
    auto* l1 = top->AddComponent<Listener>();
    auto* l2 = mid->AddComponent<Listener>();
    auto* l3 = off->AddComponent<Listener>();
    world.CreateNode("plain", top);  // no handler: ignores it

    top->BroadcastMessage("OnPoolCreate");
    EXPECT_EQ(l1->got.size(), 1u);
    EXPECT_EQ(l2->got.size(), 1u);
    EXPECT_EQ(l3->got.size(), 0u);
    // The flag adds the inactive node and leaves out nobody: l1 and l2 receive this one too, which
    // makes two messages each.
    top->BroadcastMessage("OnPoolRelease", true);
    EXPECT_EQ(l3->got, std::vector<std::string>{"OnPoolRelease"});
    // Goes to this node alone, so the count for top stays at two.
    mid->SendMessage("Only");
    EXPECT_EQ(l1->got.size(), 2u);
    EXPECT_EQ(l2->got.back(), "Only");
}

// Registers in Awake and must unregister in OnDestroy, or instance() would go on returning a
// destroyed component.
class Manager : public Component, public engine::Singleton<Manager> {
  public:
    void Awake() override { RegisterInstance(this); }
    void OnDestroy() override { UnregisterInstance(this); }
};
// Never registers itself, so instance() has to search the scene for it.
class Unregistered : public Component, public engine::Singleton<Unregistered> {};

TEST_F(FrameLoop, SingletonsRegisterOrAreFoundOnFirstUse) {
    auto* m = world.CreateNode("m")->AddComponent<Manager>();
    EXPECT_EQ(Manager::instance(), m);
    Node* hidden = world.CreateNode("hidden");
    hidden->SetActive(false);
    auto* u = hidden->AddComponent<Unregistered>();
    EXPECT_EQ(Unregistered::instance(), u);  // found in the scene, inactive included
    world.Destroy(&m->node());
    EXPECT_EQ(Manager::instance(), nullptr);
}

TEST(EngineCore, RandomIsSeededAndInRange) {
    engine::Random a(42), b(42);
    for (int i = 0; i < 1000; ++i) {
        const int x = a.Range(3, 7);
        EXPECT_EQ(x, b.Range(3, 7));
        EXPECT_GE(x, 3);
        EXPECT_LT(x, 7);
        const float f = a.Range(-2.f, 2.f);
        EXPECT_EQ(f, b.Range(-2.f, 2.f));
        EXPECT_GE(f, -2.f);
        EXPECT_LE(f, 2.f);
        const auto p = a.InsideUnitSphere();
        // The result is unused, but the draw is needed: without it b would fall behind a and the
        // next round's comparisons would fail.
        b.InsideUnitSphere();
        EXPECT_LE(glm::dot(p, p), 1.f);
    }
    // An empty range gives its lower bound.
    EXPECT_EQ(a.Range(5, 5), 5);
    // Every value of a small range comes up.
    std::vector<int> seen(4, 0);
    for (int i = 0; i < 400; ++i) {
        ++seen[static_cast<std::size_t>(a.Range(0, 4))];
    }
    for (int s : seen) {
        // 400 draws over four values average 100 each, so 50 leaves a wide margin; the fixed seed
        // makes the outcome the same on each run.
        EXPECT_GT(s, 50);
    }
}

TEST(EngineCore, MainThreadQueueRunsPostedWorkInOrderOnDrain) {
    engine::MainThreadQueue q;
    std::vector<int> order;
    std::thread t([&q, &order] {
        for (int i = 0; i < 100; ++i) {
            q.Post([&order, i] { order.push_back(i); });
        }
    });
    // After the join all 100 posts are in the queue, and order can be read without a race because
    // the work itself runs on the thread that drains.
    t.join();
    EXPECT_TRUE(order.empty());
    q.Post([&] { q.Post([&] { order.push_back(-1); }); });  // posted while draining: next drain
    // 100 posts from the thread and the outer lambda make 101. The inner lambda, posted during
    // this drain, is neither run nor counted.
    EXPECT_EQ(q.Drain(), 101u);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(q.Drain(), 1u);
    EXPECT_EQ(order.back(), -1);
}

}  // namespace
