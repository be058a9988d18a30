// Physics: box colliders, ray and line casts by layer, and trigger volumes over fixed steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include <string>
#include <vector>

#include "engine/physics/box_collider.h"
#include "engine/physics/oriented_box.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"

namespace {

using engine::BoxCollider;
using engine::Node;
using engine::PhysicsWorld;
using engine::RaycastHit;
using engine::Vec3;

// Writes every trigger notification its node gets as "<node>:<kind>:<other>".
std::vector<std::string>* g_events = nullptr;

class TriggerRecorder : public engine::Component {
  public:
    void OnTriggerEnter(Node& other) override { Record("enter", other); }
    void OnTriggerStay(Node& other) override { Record("stay", other); }
    void OnTriggerExit(Node& other) override { Record("exit", other); }

  private:
    void Record(const char* kind, Node& other) {
        if (g_events != nullptr) {
            g_events->push_back(node().name() + ":" + kind + ":" + other.name());
        }
    }
};

class Physics : public ::testing::Test {
  protected:
    void SetUp() override { g_events = &events; }
    void TearDown() override { g_events = nullptr; }

    Node* Box(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1.f), int layer = 0,
              bool trigger = false, const Vec3& euler = Vec3(0.f), const Vec3& scale = Vec3(1.f),
              Node* parent = nullptr) {
        Node* n = world.CreateNode(name, parent);
        n->SetLayer(layer);
        n->SetPosition(pos);
        n->SetLocalEulerAngles(euler);
        n->SetLocalScale(scale);
        auto* c = n->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return n;
    }
    Node* Watched(Node* n) {
        n->AddComponent<TriggerRecorder>();
        return n;
    }
    // One frame of exactly one fixed step.
    void FixedStep() { world.Step(engine::Time::kDefaultFixedDeltaTime); }
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }

    engine::World world{3};
    PhysicsWorld physics{world};
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(Physics, LinecastReportsTheFirstHitOnTheMaskedLayers) {
    // Made far first, so the order of creation is not the order along the line.
    Box("far", {0, 0, 10}, Vec3(1.f), 10);
    Box("near", {0, 0, 5}, Vec3(1.f), 10);
    Box("other", {0, 0, 3}, Vec3(1.f), 2);

    RaycastHit hit;
    ASSERT_TRUE(physics.Linecast({0, 0, 0}, {0, 0, 20}, 1024, &hit));
    EXPECT_EQ(hit.node->name(), "near");
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-6f);

    ASSERT_TRUE(physics.Linecast({0, 0, 0}, {0, 0, 20}, engine::kAllLayers, &hit));
    EXPECT_EQ(hit.node->name(), "other");
    EXPECT_FLOAT_EQ(hit.distance, 2.5f);

    ASSERT_TRUE(physics.Linecast({0, 0, 20}, {0, 0, 0}, 1024, &hit));
    EXPECT_EQ(hit.node->name(), "far");
    EXPECT_FLOAT_EQ(hit.distance, 9.5f);

    EXPECT_FALSE(physics.Linecast({0, 0, 0}, {0, 0, 20}, engine::LayerBit(5)));
    EXPECT_FALSE(physics.Linecast({0, 0, 0}, {0, 0, 4.4f}, 1024)) << "the line ends short of the box";
    EXPECT_FALSE(physics.Linecast({2, 0, 0}, {2, 0, 20}, engine::kAllLayers)) << "passes beside the boxes";
}

TEST_F(Physics, CastFromInsideABoxSeesOnlyWhatLiesOutside) {
    // A truck's probe starts inside its own body on the probed layer.
    Box("self", {0, 0, 0}, Vec3(2.f), 10);
    Box("ahead", {0, 0, 6}, Vec3(1.f), 10);
    RaycastHit hit;
    ASSERT_TRUE(physics.Linecast({0, 0, 0}, {0, 0, 10}, 1024, &hit));
    EXPECT_EQ(hit.node->name(), "ahead");
    EXPECT_FALSE(physics.Linecast({0, 0, 0}, {0, 0, 3}, 1024));
}

TEST_F(Physics, RaycastHonoursDistanceTriggersAndDisabledColliders) {
    Node* volume = Box("volume", {0, 0, 3}, Vec3(1.f), 0, true);
    Node* wall = Box("wall", {0, 0, 8});
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast(Vec3(0.f), {0, 0, 2}, 100.f, engine::kAllLayers, &hit))
        << "direction not unit";
    EXPECT_EQ(hit.node, volume);
    ASSERT_TRUE(physics.Raycast(Vec3(0.f), {0, 0, 1}, 100.f, engine::kAllLayers, &hit,
                                engine::QueryTriggers::Ignore));
    EXPECT_EQ(hit.node, wall);
    EXPECT_FALSE(physics.Raycast(Vec3(0.f), {0, 0, 1}, 7.f, engine::kAllLayers, nullptr,
                                 engine::QueryTriggers::Ignore));
    EXPECT_FALSE(physics.Raycast(Vec3(0.f), Vec3(0.f), 100.f, engine::kAllLayers)) << "no direction";

    wall->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(physics.Raycast(Vec3(0.f), {0, 0, 1}, 100.f, engine::kAllLayers, nullptr,
                                 engine::QueryTriggers::Ignore));
    wall->GetComponent<BoxCollider>()->SetEnabled(true);
    wall->SetActive(false);
    EXPECT_FALSE(physics.Raycast(Vec3(0.f), {0, 0, 1}, 100.f, engine::kAllLayers, nullptr,
                                 engine::QueryTriggers::Ignore));
    wall->SetActive(true);
    EXPECT_TRUE(physics.Raycast(Vec3(0.f), {0, 0, 1}, 100.f, engine::kAllLayers, nullptr,
                                engine::QueryTriggers::Ignore));
}

TEST_F(Physics, RotatedAndScaledBoxesAreCastAgainstTheirTrueShape) {
    struct Case {
        const char* what;
        Vec3 euler;
        Vec3 scale;
        Vec3 center;
        Vec3 from, to;
        bool hits;
        float distance;
    };
    const float diagonal = 0.5f * std::sqrt(2.f);
    const Case cases[] = {
        {"plain box, line at z 1.5 misses",
         {0, 0, 0},
         {4, 1, 1},
         {0, 0, 0},
         {-10, 0, 1.5f},
         {10, 0, 1.5f},
         false,
         0},
        {"long in x, turned to lie along z",
         {0, 90, 0},
         {4, 1, 1},
         {0, 0, 0},
         {-10, 0, 1.5f},
         {10, 0, 1.5f},
         true,
         9.5f},
        {"turned 45 degrees: the corner comes first",
         {0, 45, 0},
         {1, 1, 1},
         {0, 0, 0},
         {-10, 0, 0},
         {10, 0, 0},
         true,
         10.f - diagonal},
        {"turned 45 degrees: misses beyond the corner",
         {0, 45, 0},
         {1, 1, 1},
         {0, 0, 0},
         {-10, 0, 0.75f},
         {10, 0, 0.75f},
         false,
         0},
        {"scaled 3 in y, hit from above",
         {0, 0, 0},
         {1, 3, 1},
         {0, 0, 0},
         {0, 10, 0},
         {0, -10, 0},
         true,
         8.5f},
        {"centre offset turned with the node",
         {0, 90, 0},
         {1, 1, 1},
         {2, 0, 0},
         {-10, 0, -2},
         {10, 0, -2},
         true,
         9.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* n = Box("b", {0, 0, 0}, Vec3(1.f), 0, false, c.euler, c.scale);
        n->GetComponent<BoxCollider>()->center = c.center;
        RaycastHit hit;
        EXPECT_EQ(physics.Linecast(c.from, c.to, engine::kAllLayers, &hit), c.hits);
        if (c.hits) {
            EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        }
        world.Destroy(n);
        world.Step(0.0);
    }
}

TEST_F(Physics, ParentScaleAndRotationCarryToTheChildsBox) {
    Node* parent = world.CreateNode("parent");
    parent->SetPosition({5, 0, 0});
    parent->SetLocalScale(Vec3(2.f));
    parent->SetLocalEulerAngles({0, 90, 0});
    Node* child = Box("child", Vec3(0.f), Vec3(1.f), 0, false, Vec3(0.f), {3, 1, 1}, parent);
    child->SetLocalPosition({1, 0, 0});  // world: parent + (turned 90 about y) 2 x (1, 0, 0) = (5, 0, -2)
    // The box is 6 long along world z (x of the child, turned) and 2 across.
    RaycastHit hit;
    ASSERT_TRUE(physics.Linecast({5, 0, 10}, {5, 0, -10}, engine::kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 10.f - (-2.f + 3.f), 1e-4f);
    ASSERT_TRUE(physics.Linecast({0, 0, -2}, {10, 0, -2}, engine::kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 4.f, 1e-4f);
}

TEST(OrientedBoxes, OverlapFollowsTheOrientationNotTheEnclosingBox) {
    const auto make = [](Vec3 pos, float yaw, Vec3 size) {
        engine::Mat4 m = glm::translate(engine::Mat4(1.f), pos) *
                         glm::mat4_cast(engine::QuatFromEulerDegrees({0, yaw, 0}));
        return engine::OrientedBox::FromMatrix(m, Vec3(0.f), size);
    };
    const engine::OrientedBox diamond = make({0, 0, 0}, 45.f, Vec3(2.f));  // corners at x, z = +-1.414
    // A unit box near the diamond's flat side: inside the diamond's enclosing box, outside the diamond.
    const engine::OrientedBox nearCorner = make({1.2f, 0, 1.2f}, 0.f, Vec3(0.4f));
    EXPECT_TRUE(diamond.bounds().Intersects(nearCorner.bounds()));
    EXPECT_FALSE(engine::Overlaps(diamond, nearCorner));
    EXPECT_FALSE(engine::Overlaps(nearCorner, diamond));
    const engine::OrientedBox onCorner = make({1.5f, 0, 0}, 0.f, Vec3(0.4f));
    EXPECT_TRUE(engine::Overlaps(diamond, onCorner));
    // Edge against edge: a ridge along z under a ridge along x. Only the axis across both edges
    // (world y) separates them; no face normal of either box does.
    const auto ridge = [](Vec3 pos, Vec3 euler) {
        return engine::OrientedBox::FromMatrix(
            glm::translate(engine::Mat4(1.f), pos) * glm::mat4_cast(engine::QuatFromEulerDegrees(euler)),
            Vec3(0.f), Vec3(1.f));
    };
    const engine::OrientedBox lower = ridge({0, 0, 0}, {0, 0, 45});  // top edge along z at y 0.707
    EXPECT_TRUE(engine::Overlaps(lower, ridge({0, 1.35f, 0}, {45, 0, 0})));
    EXPECT_FALSE(engine::Overlaps(lower, ridge({0, 1.45f, 0}, {45, 0, 0})));
    // A flat box (scale 0 on one axis) still overlaps what crosses it.
    const engine::OrientedBox flat =
        engine::OrientedBox::FromMatrix(glm::scale(engine::Mat4(1.f), {1, 0, 1}), Vec3(0.f), Vec3(2.f));
    EXPECT_TRUE(engine::Overlaps(flat, make({0, 0, 0}, 10.f, Vec3(1.f))));
    EXPECT_FALSE(engine::Overlaps(flat, make({0, 0.6f, 0}, 10.f, Vec3(1.f))));
}

TEST_F(Physics, TriggerEnterStayExitOverFixedSteps) {
    Watched(Box("gate", {0, 0, 0}, Vec3(2.f), 0, true));
    Node* truck = Watched(Box("truck", {10, 0, 0}));

    FixedStep();
    EXPECT_TRUE(Take().empty());
    truck->SetPosition({1.2f, 0, 0});  // overlaps the gate's edge
    FixedStep();
    EXPECT_EQ(Take(), (Events{"gate:enter:truck", "truck:enter:gate"}));
    FixedStep();
    EXPECT_EQ(Take(), (Events{"gate:stay:truck", "truck:stay:gate"}));
    FixedStep();
    EXPECT_EQ(Take(), (Events{"gate:stay:truck", "truck:stay:gate"}));
    truck->SetPosition({10, 0, 0});
    FixedStep();
    EXPECT_EQ(Take(), (Events{"gate:exit:truck", "truck:exit:gate"}));
    FixedStep();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(physics.contactCount(), 0u);
}

TEST_F(Physics, TriggersWaitForFixedStepsAndStopWithTime) {
    Watched(Box("gate", {0, 0, 0}, Vec3(2.f), 0, true));
    Box("truck", {0, 0, 0});
    world.Step(0.01);  // half a step: nothing yet
    EXPECT_TRUE(Take().empty());
    world.Step(0.01);
    EXPECT_EQ(Take(), (Events{"gate:enter:truck"}));
    world.time().SetTimeScale(0.f);
    world.Step(0.1);
    EXPECT_TRUE(Take().empty()) << "frozen time runs no fixed steps";
    world.time().SetTimeScale(1.f);
    world.Step(0.04);
    EXPECT_EQ(Take(), (Events{"gate:stay:truck", "gate:stay:truck"}));
}

TEST_F(Physics, PlainCollidersReportNothingToEachOther) {
    Watched(Box("a", {0, 0, 0}));
    Watched(Box("b", {0.5f, 0, 0}));
    FixedStep();
    EXPECT_TRUE(Take().empty());
}

TEST_F(Physics, TwoTriggersReportEachOtherOnce) {
    Watched(Box("a", {0, 0, 0}, Vec3(1.f), 0, true));
    Watched(Box("b", {0.5f, 0, 0}, Vec3(1.f), 0, true));
    FixedStep();
    EXPECT_EQ(Take(), (Events{"a:enter:b", "b:enter:a"}));
}

TEST_F(Physics, DeactivatingEitherSideEndsThePairAtOnce) {
    Node* gate = Watched(Box("gate", {0, 0, 0}, Vec3(2.f), 0, true));
    Node* truck = Watched(Box("truck", {0, 0, 0}));
    FixedStep();
    Take();

    truck->SetActive(false);  // returned to its pool
    EXPECT_EQ(Take(), (Events{"gate:exit:truck"})) << "the inactive side hears nothing";
    FixedStep();
    EXPECT_TRUE(Take().empty());
    truck->SetActive(true);
    FixedStep();
    EXPECT_EQ(Take(), (Events{"gate:enter:truck", "truck:enter:gate"}));

    gate->SetActive(false);
    EXPECT_EQ(Take(), (Events{"truck:exit:gate"}));
    gate->SetActive(true);
    FixedStep();
    // The gate's collider was enabled again after the truck's: the truck now comes first.
    EXPECT_EQ(Take(), (Events{"truck:enter:gate", "gate:enter:truck"}));

    // Only the collider switched off: the node's other components still hear the exit.
    truck->GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(Take(), (Events{"truck:exit:gate", "gate:exit:truck"}));
    FixedStep();
    EXPECT_TRUE(Take().empty());
}

TEST_F(Physics, DestroyingEitherSideEndsThePair) {
    Node* gate = Watched(Box("gate", {0, 0, 0}, Vec3(2.f), 0, true));
    Node* truck = Watched(Box("truck", {0, 0, 0}));
    Watched(Box("car", {0.5f, 0, 0}));
    FixedStep();
    Take();

    world.Destroy(truck);
    EXPECT_EQ(Take(), (Events{"gate:exit:truck"}));
    FixedStep();
    EXPECT_EQ(Take(), (Events{"gate:stay:car", "car:stay:gate"}));

    world.Destroy(gate);
    EXPECT_EQ(Take(), (Events{"car:exit:gate"}));
    FixedStep();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(physics.colliderCount(), 1u);
    EXPECT_EQ(physics.contactCount(), 0u);
}

// Destroys whatever enters it, from inside the notification.
class Crusher : public engine::Component {
  public:
    void OnTriggerEnter(Node& other) override { world().Destroy(&other); }
};

TEST_F(Physics, AHandlerMayDestroyColliderOfLaterNotifications) {
    Node* crusher = Box("crusher", {0, 0, 0}, Vec3(4.f), 0, true);
    crusher->AddComponent<Crusher>();
    Watched(crusher);
    Watched(Box("a", {0, 0, 0}));
    Watched(Box("b", {1, 0, 0}));
    FixedStep();
    // "a" enters and is destroyed by the crusher's first component: the pair ends there, so the
    // recorder after it hears only the exit, and "a" nothing; "b" the same.
    EXPECT_EQ(Take(), (Events{"crusher:exit:a", "crusher:exit:b"}));
    EXPECT_EQ(world.Find("a"), nullptr) << "destroyed (and freed at the end of the frame)";
    EXPECT_EQ(world.Find("b"), nullptr);
    FixedStep();
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(physics.contactCount(), 0u);
}

TEST_F(Physics, AStepDeliversExitsBeforeEntersBeforeStays) {
    Watched(Box("gate", {0, 0, 0}, Vec3(2.f), 0, true));
    Node* leaving = Box("leaving", {0, 0, 0});
    Box("staying", {0, 0, 0});
    Node* arriving = Box("arriving", {10, 0, 0});
    FixedStep();
    Take();
    leaving->SetPosition({10, 0, 10});
    arriving->SetPosition({0.5f, 0, 0});
    FixedStep();
    EXPECT_EQ(Take(), (Events{"gate:exit:leaving", "gate:enter:arriving", "gate:stay:staying"}));
}

TEST_F(Physics, OrientedTriggersDoNotFireOnTheirEnclosingBox) {
    Watched(Box("diamond", {0, 0, 0}, Vec3(2.f), 0, true, {0, 45, 0}));
    Node* box = Box("box", {1.2f, 0, 1.2f}, Vec3(0.4f));
    FixedStep();
    EXPECT_TRUE(Take().empty());
    box->SetPosition({1.5f, 0, 0});
    FixedStep();
    EXPECT_EQ(Take(), (Events{"diamond:enter:box"}));
}

TEST_F(Physics, ManyCollidersKeepPairsStraight) {
    // A row of 200 boxes one unit apart and 20 triggers sweeping over them: each trigger covers
    // the boxes within its width, whatever their order of creation.
    std::vector<Node*> boxes;
    for (int i = 0; i < 200; ++i) {
        const int x = (i * 37) % 200;  // scattered order
        boxes.push_back(Box("b" + std::to_string(x), {static_cast<float>(x), 0, 0}, Vec3(0.5f)));
    }
    std::vector<Node*> triggers;
    for (int t = 0; t < 20; ++t) {
        triggers.push_back(
            Box("t" + std::to_string(t), {static_cast<float>(t * 10), 0, 0}, {2.6f, 1, 1}, 0, true));
    }
    FixedStep();
    // Each trigger at 10t, 2.6 wide with 0.5-wide boxes: it overlaps the boxes at 10t - 1 .. 10t + 1.
    EXPECT_EQ(physics.contactCount(), 20u * 3u - 1u);  // the first has no box at -1
    for (Node* t : triggers) {
        t->SetPosition(t->position() + Vec3(0.5f, 0, 0));
    }
    FixedStep();
    // At 10t + 0.5 it spans 10t - 0.8 .. 10t + 1.8: the boxes 10t - 1 .. 10t + 2.
    EXPECT_EQ(physics.contactCount(), 20u * 4u - 1u);
    for (Node* t : triggers) {
        t->SetPosition(t->position() + Vec3(0.5f, 0, 0));
    }
    FixedStep();
    // At 10t + 1: 10t .. 10t + 2.
    EXPECT_EQ(physics.contactCount(), 20u * 3u);
}

TEST_F(Physics, CollidersEnabledBeforeThePhysicsJoinIt) {
    engine::World other;
    Node* a = other.CreateNode("a");
    a->AddComponent<BoxCollider>();
    Node* off = other.CreateNode("off");
    off->AddComponent<BoxCollider>();
    off->SetActive(false);
    PhysicsWorld late(other);
    EXPECT_EQ(late.colliderCount(), 1u);
    EXPECT_TRUE(late.Linecast({0, 0, -5}, {0, 0, 5}, engine::kAllLayers));
    EXPECT_EQ(PhysicsWorld::Of(other), &late);
    EXPECT_EQ(PhysicsWorld::Of(world), &physics);
    world.MakeCurrent();
}

TEST_F(Physics, ScreenPointRayThroughAnOrthographicCameraHitsTheBoxUnderIt) {
    world.input().SetScreenSize(1080, 1920);
    Node* camNode = world.CreateNode("cam");
    camNode->SetPosition({0, 10, 0});
    camNode->SetLocalEulerAngles({90, 0, 0});  // looking straight down, +z at the top of the screen
    auto* cam = camNode->AddComponent<engine::Camera>();
    cam->orthographic = true;
    cam->orthographicSize = 5.f;
    const int tapLayer = 8;
    Box("truck", {2, 0, 3}, Vec3(1.f), tapLayer);
    Box("worker", {-2, 0, -3}, Vec3(1.f), tapLayer);
    Box("road", {0, -1, 0}, {100, 1, 100}, 0);

    // The view is 2 x 5 x (1080 / 1920) = 5.625 wide and 10 high.
    const auto screenOf = [](float x, float z) {
        return engine::Vec2((0.5f + x / 5.625f) * 1080.f, (0.5f + z / 10.f) * 1920.f);
    };
    RaycastHit hit;
    ASSERT_TRUE(
        physics.ScreenPointRaycast(*cam, screenOf(2.f, 3.f), 2147483648.f, engine::LayerBit(tapLayer), &hit));
    EXPECT_EQ(hit.node->name(), "truck");
    EXPECT_NEAR(hit.distance, 10.f - 0.5f - cam->nearClipPlane, 1e-4f);
    ASSERT_TRUE(physics.ScreenPointRaycast(*cam, screenOf(-2.3f, -2.7f), 2147483648.f,
                                           engine::LayerBit(tapLayer), &hit));
    EXPECT_EQ(hit.node->name(), "worker");
    EXPECT_FALSE(
        physics.ScreenPointRaycast(*cam, screenOf(0.f, 0.f), 2147483648.f, engine::LayerBit(tapLayer)));
    ASSERT_TRUE(physics.ScreenPointRaycast(*cam, screenOf(0.f, 0.f), 2147483648.f, engine::kAllLayers, &hit));
    EXPECT_EQ(hit.node->name(), "road");
    EXPECT_FALSE(
        physics.ScreenPointRaycast(*cam, screenOf(2.6f, 3.f), 2147483648.f, engine::LayerBit(tapLayer)))
        << "just beside the truck";
}

}  // namespace

namespace broadphase {

// The answer a cast must give, worked out the plain way: every collider in the physics, in the
// order they were enabled, its box made afresh from a fresh walk up its parents; the nearest hit
// wins and the first enabled wins a tie.
struct Expected {
    const BoxCollider* collider = nullptr;
    float distance = 0.f;
};

Expected BruteForce(const std::vector<BoxCollider*>& enabledOrder, const engine::Ray& rayIn,
                    float maxDistance, int mask, bool ignoreTriggers) {
    Expected best;
    const float len = glm::length(rayIn.direction);
    const engine::Ray ray{rayIn.origin, rayIn.direction / len};
    float bestDistance = maxDistance;
    for (const BoxCollider* c : enabledOrder) {
        if (!c->isActiveAndEnabled() || !engine::InLayerMask(c->node().layer(), mask) ||
            (c->isTrigger && ignoreTriggers)) {
            continue;
        }
        // The matrix of the node from its own local values and its parents', not from any cache.
        engine::Mat4 m(1.f);
        std::vector<const Node*> chain;
        for (const Node* n = &c->node(); n != nullptr; n = n->parent()) {
            chain.push_back(n);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const Node* n = *it;
            m = m * (glm::translate(engine::Mat4(1.f), n->localPosition()) *
                     glm::mat4_cast(n->localRotation()) * glm::scale(engine::Mat4(1.f), n->localScale()));
        }
        const engine::OrientedBox box = engine::OrientedBox::FromMatrix(m, c->center, c->size);
        float d = 0.f;
        Vec3 normal{0.f};
        if (engine::IntersectRay(box, ray, bestDistance, d, normal) &&
            (best.collider == nullptr || d < bestDistance)) {
            best = {c, d};
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace broadphase

TEST_F(Physics, CastsAmongManyMovingCollidersMatchAPlainScanOfThemAll) {
    // A row of boxes along x like the factories' (trucks and workers under moving parents, a few
    // wider than the broad phase's narrow list holds, some triggers, two layers), cast against
    // while they move, turn, change parents and come and go. Every answer must be the plain
    // scan's: the same collider, at the same distance exactly.
    std::mt19937 rng(11);
    const auto uniform = [&rng](float lo, float hi) {
        return std::uniform_real_distribution<float>(lo, hi)(rng);
    };
    std::vector<Node*> parents;
    for (int i = 0; i < 6; ++i) {
        parents.push_back(world.CreateNode("lot" + std::to_string(i)));
        parents.back()->SetPosition({30.f * static_cast<float>(i), 0.f, 0.f});
    }
    std::vector<BoxCollider*> enabledOrder;
    std::vector<Node*> nodes;
    for (int i = 0; i < 90; ++i) {
        const bool wide = i % 15 == 0;
        Node* parent = parents[static_cast<std::size_t>(i) % parents.size()];
        Node* n =
            Box("b" + std::to_string(i), {0, 0, 0},
                wide ? Vec3(uniform(9.f, 40.f), 1.f, 2.f)
                     : Vec3(uniform(0.5f, 4.f), uniform(0.5f, 3.f), uniform(0.5f, 4.f)),
                i % 4 == 0 ? 1 : 0, i % 7 == 0, Vec3(0.f, uniform(-180.f, 180.f), 0.f), Vec3(1.f), parent);
        n->SetLocalPosition({uniform(-12.f, 12.f), uniform(-1.f, 1.f), uniform(-12.f, 12.f)});
        nodes.push_back(n);
        enabledOrder.push_back(n->GetComponent<BoxCollider>());
    }
    // Two boxes met at exactly the same distance: the one enabled first is made the later along x.
    Node* tieLate = Box("tieFirst", {400.f, 0.f, 1.f}, Vec3(2.f));
    Node* tieEarly = Box("tieSecond", {400.f, 0.f, -1.f}, Vec3(2.f));
    enabledOrder.push_back(tieLate->GetComponent<BoxCollider>());
    enabledOrder.push_back(tieEarly->GetComponent<BoxCollider>());
    RaycastHit tie;
    ASSERT_TRUE(physics.Raycast(Vec3(400.f, 0.f, 0.f) + Vec3(0.f, 10.f, 0.f), {0.f, -1.f, 0.f}, 100.f,
                                engine::kAllLayers, &tie));
    EXPECT_EQ(tie.node, tieLate);

    int hits = 0;
    for (int round = 0; round < 60; ++round) {
        // Moves: single nodes, whole lots (a parent carries its children), turns, a change of parent.
        for (int k = 0; k < 8; ++k) {
            Node* n = nodes[std::uniform_int_distribution<std::size_t>(0, nodes.size() - 1)(rng)];
            switch (k % 4) {
                case 0:
                    n->SetPosition(n->position() + Vec3(uniform(-3.f, 3.f), 0.f, uniform(-3.f, 3.f)));
                    break;
                case 1:
                    n->SetRotation(glm::angleAxis(glm::radians(uniform(-180.f, 180.f)), Vec3(0, 1, 0)));
                    break;
                case 2:
                    n->SetParent(
                        parents[std::uniform_int_distribution<std::size_t>(0, parents.size() - 1)(rng)]);
                    break;
                default:
                    n->GetComponent<BoxCollider>()->SetEnabled(round % 2 == 0);
                    break;
            }
        }
        Node* lot = parents[static_cast<std::size_t>(round) % parents.size()];
        lot->SetLocalPosition(lot->localPosition() + Vec3(uniform(-4.f, 4.f), 0.f, 0.f));
        lot->SetLocalScale(Vec3(uniform(0.8f, 1.2f)));
        // Colliders enabled again go to the end of the enabled order.
        for (BoxCollider* c : std::vector<BoxCollider*>(enabledOrder)) {
            if (!c->isActiveAndEnabled()) {
                std::erase(enabledOrder, c);
                enabledOrder.push_back(c);
            }
        }
        if (round % 5 == 0) {
            FixedStep();
        }
        for (int cast = 0; cast < 25; ++cast) {
            const Vec3 origin{uniform(-20.f, 180.f), uniform(-2.f, 6.f), uniform(-20.f, 20.f)};
            const Vec3 dir{uniform(-1.f, 1.f), uniform(-0.5f, 0.2f), uniform(-1.f, 1.f)};
            if (glm::length(dir) < 1e-3f) {
                continue;
            }
            const float reach = cast % 5 == 0 ? std::numeric_limits<float>::infinity() : uniform(1.f, 40.f);
            const int mask = cast % 3 == 0 ? 1 << 1 : engine::kAllLayers;
            const bool ignoreTriggers = cast % 2 == 0;
            const broadphase::Expected want =
                broadphase::BruteForce(enabledOrder, engine::Ray{origin, dir}, reach, mask, ignoreTriggers);
            RaycastHit got;
            const bool hit = physics.Raycast(
                origin, dir, reach, mask, &got,
                ignoreTriggers ? engine::QueryTriggers::Ignore : engine::QueryTriggers::Collide);
            SCOPED_TRACE("round " + std::to_string(round) + " cast " + std::to_string(cast));
            ASSERT_EQ(hit, want.collider != nullptr);
            if (hit) {
                ++hits;
                EXPECT_EQ(got.collider, want.collider);
                EXPECT_EQ(got.distance, want.distance);
            }
        }
    }
    EXPECT_GT(hits, 50);  // the casts meet boxes often enough to mean something
}

TEST_F(Physics, ACentreOrSizeChangedAfterTheFirstCastCountsFromTheNextStep) {
    // Casts keep each box until its node moves; a centre or size set later (no move) shows in
    // worldBox() at once and in casts from the next fixed step on. Set before the first cast, it
    // counts at once.
    Node* n = Box("b", {0, 0, 0});
    n->GetComponent<BoxCollider>()->size = Vec3(4.f);
    RaycastHit hit;
    ASSERT_TRUE(physics.Linecast({-10, 0, 0}, {10, 0, 0}, engine::kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 8.f, 1e-5f);
    n->GetComponent<BoxCollider>()->size = Vec3(8.f);
    EXPECT_NEAR(n->GetComponent<BoxCollider>()->worldBounds().min.x, -4.f, 1e-5f);
    FixedStep();
    ASSERT_TRUE(physics.Linecast({-10, 0, 0}, {10, 0, 0}, engine::kAllLayers, &hit));
    EXPECT_NEAR(hit.distance, 6.f, 1e-5f);
}

TEST(NodeTransforms, KeptWorldValuesFollowEveryChangeAboveThem) {
    // Each world value a node keeps must equal a fresh walk up its parents after any change of the
    // node, an ancestor, or its parent, in any order of reads and changes.
    engine::World world;
    Node* a = world.CreateNode("a");
    Node* b = world.CreateNode("b", a);
    Node* c = world.CreateNode("c", b);
    Node* other = world.CreateNode("other");
    const auto fresh = [](const Node& n) {
        engine::Mat4 m(1.f);
        std::vector<const Node*> chain;
        for (const Node* p = &n; p != nullptr; p = p->parent()) {
            chain.push_back(p);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            m = m *
                (glm::translate(engine::Mat4(1.f), (*it)->localPosition()) *
                 glm::mat4_cast((*it)->localRotation()) * glm::scale(engine::Mat4(1.f), (*it)->localScale()));
        }
        return m;
    };
    std::mt19937 rng(5);
    const auto u = [&rng] { return std::uniform_real_distribution<float>(-3.f, 3.f)(rng); };
    const std::vector<Node*> all{a, b, c, other};
    for (int i = 0; i < 300; ++i) {
        Node* n = all[static_cast<std::size_t>(i * 7 + i / 3) % all.size()];
        switch (i % 6) {
            case 0:
                n->SetLocalPosition({u(), u(), u()});
                break;
            case 1:
                n->SetLocalEulerAngles({30.f * u(), 30.f * u(), 30.f * u()});
                break;
            case 2:
                n->SetLocalScale({1.f + 0.1f * u(), 1.f, 1.f + 0.1f * u()});
                break;
            case 3:
                n->SetPosition({u(), u(), u()});
                break;
            case 4:
                if (n == c) {
                    c->SetParent(i % 12 == 4 ? other : b, i % 2 == 0);
                }
                break;
            default:
                n->SetRotation(glm::angleAxis(u(), glm::normalize(Vec3(u(), 1.f, u()))));
                break;
        }
        // Read some of them (which keeps them), leave others stale.
        for (Node* r : all) {
            if ((i + r->name().size()) % 3 != 0) {
                ASSERT_EQ(r->localToWorldMatrix(), fresh(*r)) << r->name() << " after change " << i;
                const Vec3 p = r->parent() != nullptr ? r->parent()->TransformPoint(r->localPosition())
                                                      : r->localPosition();
                ASSERT_EQ(r->position(), p) << r->name() << " after change " << i;
                engine::Quat q = r->localRotation();
                Vec3 s = r->localScale();
                for (const Node* up = r->parent(); up != nullptr; up = up->parent()) {
                    q = up->localRotation() * q;
                    s = up->localScale() * s;
                }
                ASSERT_EQ(r->rotation(), q) << r->name() << " after change " << i;
                ASSERT_EQ(r->lossyScale(), s) << r->name() << " after change " << i;
            }
        }
    }
}
