// Packages: the ride along a line's path onto the belt, the change of look, queueing at the head
// slot and moving up, speeds, tweens, the way back to the pool, and the package prefab.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/support/log_capture.h"

#include "engine/render/mesh_renderer.h"
#include "game/support/line_test_world.h"

namespace {

using game::FactoryConveyor;
using game::Package;
using linetest::LineWorld;

// Follows packages from spawn to rest on a conveyor in a small test world, stepping frames and
// reading the package's and the conveyor's state in between. A package walks its route points,
// joins the conveyor's list at the last one, heads for the conveyor's next free position and, once
// at rest, pushes that position one slot back. The conveyor is thus the state that packages share,
// and later tests take from it or move its queue up. The others cover speed, tweens, release to
// the pool and the prefab alone. SetUp fixes the speed first, because a package takes its speed
// when it is spawned.
class PackageRide : public ::testing::Test {
  protected:
    void SetUp() override {
        w.factory->currPackageSpeed = 4.f;
        conveyor = w.AddConveyor();
        head = conveyor->HeadPosition();
    }
    LineWorld w;
    FactoryConveyor* conveyor = nullptr;
    engine::Vec3 head{0.f};
};

TEST_F(PackageRide, FollowsThePathOntoTheBeltTurningIntoABoxAndRestsAtTheHead) {
    // Inside the machine, its mouth (turned a quarter), over the belt 8 units down from the head.
    auto route = w.Route({head + engine::Vec3(6.f, 0.f, 8.f), head + engine::Vec3(4.f, 0.f, 8.f),
                          head + engine::Vec3(0.f, 0.f, 8.f)});
    // The turn gives the mouth a rotation the package would not have by chance, which makes the
    // rotation check further down mean something.
    route[1]->SetEulerAngles({0.f, 90.f, 0.f});
    Package* p = w.Spawn(route, conveyor);
    EXPECT_EQ(p->node().position(), route[0]->position());
    EXPECT_EQ(p->meshName(), "sphere");  // the product of level 0
    EXPECT_EQ(p->materialName(), "candy");
    // The package is placed on point 0, so the first point it walks to is 1.
    EXPECT_EQ(p->initRouteIndex, 1);
    EXPECT_TRUE(p->isInitRoute);
    EXPECT_FLOAT_EQ(p->conveyorSpeed, 4.f);

    // 2 units at 4 per second, arriving 0.5 short: 23 frames to the mouth.
    w.Frames(22);
    // At 4/60 of a unit per frame, 22 frames cover 1.467, leaving 0.533 to the mouth, just outside
    // the arrival distance. The next frame leaves 0.467 and counts as arrival.
    EXPECT_EQ(p->initRouteIndex, 1);
    EXPECT_EQ(p->meshName(), "sphere");
    w.Frames(1);
    EXPECT_EQ(p->initRouteIndex, 2);
    EXPECT_EQ(p->meshName(), "box");
    EXPECT_EQ(p->materialName(), "package_box");
    // A quaternion and its negative are the same rotation, so the dot product may be near 1 or -1.
    EXPECT_GT(std::fabs(glm::dot(p->node().rotation(), route[1]->rotation())), 1.f - 1e-5f);
    // Passing the mouth is not enough to join the belt's list. That happens at the route's last
    // point.
    EXPECT_TRUE(conveyor->packageList.empty());

    // 4 more units to the belt, then 8 along it to the head: about 3 s in all.
    w.runner.RunFor(1.5);
    EXPECT_FALSE(p->isInitRoute);
    EXPECT_EQ(conveyor->packageList, std::vector<Package*>{p});
    EXPECT_TRUE(p->isMoving);
    EXPECT_EQ(p->targetMovePos, head);
    EXPECT_GT(p->node().position().z, head.z + 0.5f);
    w.runner.RunFor(1.6);
    EXPECT_FALSE(p->isMoving);
    // Exact equality holds although arrival counts from 0.5 away, because the package is set onto
    // its slot when it stops.
    EXPECT_EQ(p->node().position(), head);
    EXPECT_TRUE(conveyor->isPackageReady);
    EXPECT_EQ(conveyor->nextPackagePos, head + engine::Vec3(0.f, 0.f, 1.25f));
}

// The free position moves back only when a package comes to rest, not when one joins the belt. Two
// packages under way therefore share a target, and the second is sent to the slot behind as soon
// as the first stops.
TEST_F(PackageRide, ASecondPackageHeadsForTheHeadTooUntilTheFirstComesToRest) {
    const auto route = w.Route({head + engine::Vec3(2.f, 0.f, 10.f), head + engine::Vec3(0.f, 0.f, 10.f)});
    Package* first = w.Spawn(route, conveyor);
    w.Frames(30);
    Package* second = w.Spawn(route, conveyor);
    w.Frames(30);
    ASSERT_EQ(conveyor->packageList, (std::vector<Package*>{first, second}));
    EXPECT_TRUE(first->isMoving);
    EXPECT_EQ(second->targetMovePos, head);

    w.runner.RunFor(2.5);  // the first reaches the head
    ASSERT_FALSE(first->isMoving);
    EXPECT_EQ(second->targetMovePos, head + engine::Vec3(0.f, 0.f, 1.25f));
    w.runner.RunFor(1.0);
    EXPECT_FALSE(second->isMoving);
    EXPECT_EQ(second->node().position(), head + engine::Vec3(0.f, 0.f, 1.25f));
    EXPECT_EQ(conveyor->nextPackagePos, head + engine::Vec3(0.f, 0.f, 2.5f));
}

TEST_F(PackageRide, AfterAPickUpTheRestMoveUpOneSlot) {
    const auto route = w.Route({head + engine::Vec3(2.f, 0.f, 6.f), head + engine::Vec3(0.f, 0.f, 6.f)});
    std::vector<Package*> made;
    for (int i = 0; i < 3; ++i) {
        made.push_back(w.Spawn(route, conveyor));
        // A ride takes about (1.5 + 5.5) / 4 = 1.75 seconds, counting both early arrivals, so each
        // package is at rest before the next one sets out.
        w.runner.RunFor(2.0);
    }
    w.runner.RunFor(2.0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_FALSE(made[static_cast<std::size_t>(i)]->isMoving);
        EXPECT_EQ(made[static_cast<std::size_t>(i)]->node().position(),
                  head + engine::Vec3(0.f, 0.f, 1.25f * static_cast<float>(i)));
    }

    ASSERT_EQ(conveyor->PickUpPackage(nullptr), made[0]);
    // The test clears the flag and calls for the move up itself after the pick up. With the flag
    // down, it can only be true again later because made[1] has reached the head.
    conveyor->isPackageReady = false;
    conveyor->UpdatePackagePos();
    EXPECT_TRUE(made[1]->isMoving);
    EXPECT_EQ(made[1]->targetMovePos, head);
    EXPECT_EQ(made[2]->targetMovePos, head + engine::Vec3(0.f, 0.f, 1.25f));
    // The free position is right at once, before anyone has moved: two packages left take 0 and
    // 1.25, so the next goes to 2.5.
    EXPECT_EQ(conveyor->nextPackagePos, head + engine::Vec3(0.f, 0.f, 2.5f));
    w.runner.RunFor(1.0);
    EXPECT_TRUE(conveyor->isPackageReady);
    EXPECT_EQ(made[1]->node().position(), head);
    EXPECT_EQ(made[2]->node().position(), head + engine::Vec3(0.f, 0.f, 1.25f));
}

TEST_F(PackageRide, ANewSlotWithinAFifthOfAUnitLeavesThePackageWhereItIs) {
    const auto route = w.Route({head + engine::Vec3(2.f, 0.f, 3.f), head + engine::Vec3(0.f, 0.f, 3.f)});
    Package* p = w.Spawn(route, conveyor);
    w.runner.RunFor(3.0);
    ASSERT_FALSE(p->isMoving);
    // 0.15 is under the limit of 0.2, so the call changes nothing, not even the stored target.
    p->UpdateFinalPosition(head + engine::Vec3(0.f, 0.f, 0.15f));
    EXPECT_FALSE(p->isMoving);
    EXPECT_EQ(p->targetMovePos, head);
    p->UpdateFinalPosition(head + engine::Vec3(0.f, 0.f, 1.25f));
    EXPECT_TRUE(p->isMoving);
    EXPECT_EQ(p->targetMovePos, head + engine::Vec3(0.f, 0.f, 1.25f));
}

TEST_F(PackageRide, AFastPackageLandsOnItsTargetInsteadOfSwingingPastIt) {
    // 3.3 units per frame against an arrival distance of 0.5.
    w.factory->currPackageSpeed = 200.f;
    // Lengths chosen so that unclamped steps of 3.33 would miss both stops: the first passes the
    // 2.7 leg by 0.63, and three steps pass the 9.1 leg by 0.9, each more than 0.5.
    const auto route = w.Route({head + engine::Vec3(2.7f, 0.f, 9.1f), head + engine::Vec3(0.f, 0.f, 9.1f)});
    Package* p = w.Spawn(route, conveyor);
    w.Frames(10);
    EXPECT_FALSE(p->isMoving);
    EXPECT_EQ(p->node().position(), head);
}

// The flag is read when a package is spawned. It gives 9 in place of the factory's 4, and the
// factory's own speed is back for the next package once the flag is off.
TEST_F(PackageRide, ExpeditedProductionSetsTheSpeedOfNewPackages) {
    const auto route = w.Route({head + engine::Vec3(2.f, 0.f, 3.f), head + engine::Vec3(0.f, 0.f, 3.f)});
    w.factory->isExpeditProductionActive = true;
    EXPECT_FLOAT_EQ(w.Spawn(route, conveyor)->conveyorSpeed, 9.f);
    w.factory->isExpeditProductionActive = false;
    EXPECT_FLOAT_EQ(w.Spawn(route, conveyor)->conveyorSpeed, 4.f);
}

// A route needs a second point to walk to. The copy is taken straight from the pool so that the
// refusal can be read from the return value, and it must stay where the pool put it.
TEST_F(PackageRide, APathOfOnePointCannotStart) {
    testsupport::LogCapture log;
    engine::Node* copy = w.pool->GetInstance(engine::Vec3(0.f));
    auto* p = copy->GetComponent<Package>();
    EXPECT_FALSE(p->InitializePackage(w.Route({head}), conveyor, w.factory));
    EXPECT_FALSE(p->isActive);
    EXPECT_TRUE(log.Contains("cannot start"));
    w.Frames(10);
    EXPECT_EQ(copy->position(), engine::Vec3(0.f));
}

TEST_F(PackageRide, TweensToAWorldOrLocalPositionInAQuarterSecond) {
    engine::Node* bay = w.world.CreateNode("Bay");
    bay->SetPosition({10.f, 0.f, 0.f});
    const auto route = w.Route({head + engine::Vec3(2.f, 0.f, 3.f), head + engine::Vec3(0.f, 0.f, 3.f)});
    Package* p = w.Spawn(route, conveyor);
    // Switched off by hand so that the ride does not pull at the package while the tween moves it.
    p->isMoving = false;
    p->node().SetParent(bay);
    const engine::Vec3 start = p->node().position();
    const engine::Vec3 slot{12.f, 1.15f, 2.5f};
    p->TweenToPosition(slot, false);
    // 8 frames are 0.13 of the 0.25 seconds, so the tween is still under way; 16 frames are 0.27
    // and past its end.
    w.Frames(8);
    const float share = glm::length(p->node().position() - start) / glm::length(slot - start);
    EXPECT_GT(share, 0.5f);  // eased out: most of the way early
    EXPECT_LT(share, 1.f);
    w.Frames(8);
    EXPECT_EQ(p->node().position(), slot);

    // With the flag true the target is relative to the parent. The bay stands at x = 10, so local
    // (0, 2, 0) is (10, 2, 0) in the world.
    p->TweenToPosition({0.f, 2.f, 0.f}, true);
    w.runner.RunFor(0.3);
    EXPECT_EQ(p->node().localPosition(), engine::Vec3(0.f, 2.f, 0.f));
    EXPECT_EQ(p->node().position(), engine::Vec3(10.f, 2.f, 0.f));
}

TEST_F(PackageRide, ReleaseGivesThePackageBackToItsPool) {
    const auto route = w.Route({head + engine::Vec3(2.f, 0.f, 3.f), head + engine::Vec3(0.f, 0.f, 3.f)});
    Package* p = w.Spawn(route, conveyor);
    // Read after the spawn, so this package is not counted and its release must add exactly one.
    const std::size_t free = w.pool->freeCount();
    // Loaded into a truck's cargo, then released: it goes back under its pool, so the cargo does
    // not keep packages that are long gone.
    engine::Node* cargo = w.world.CreateNode("Cargo");
    p->node().SetParent(cargo);
    p->Release();
    EXPECT_EQ(cargo->childCount(), 0u);
    EXPECT_EQ(p->node().parent(), &w.pool->node());
    EXPECT_FALSE(p->isActive);
    // The package was released in the middle of its route. The flag has to be cleared, or the next
    // user of this copy would start with a ride half done.
    EXPECT_FALSE(p->isInitRoute);
    EXPECT_FALSE(p->node().activeSelf());
    EXPECT_EQ(w.pool->freeCount(), free + 1);
    EXPECT_EQ(w.pool->GetInstance(engine::Vec3(0.f)), &p->node());  // the last one back goes out first
}

TEST(PackagePrefab, LoadsOnItsOwnAsABox) {
    testsupport::LogCapture log;
    engine::ComponentRegistry registry;
    engine::RegisterEngineComponents(registry);
    game::RegisterGameComponents(registry);
    // Rooted at the source assets themselves, hence the longer prefab path. The store and the
    // registry are declared before the world so that they are destroyed after it.
    engine::AssetStore assets(BELTBAY_SOURCE_ASSETS);
    engine::World world;
    world.SetAssets(&assets);
    world.SetRegistry(&registry);
    engine::Node* n = world.Instantiate("scenes/prefabs/package.json");
    ASSERT_NE(n, nullptr) << log.text();
    auto* p = n->GetComponent<Package>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->thisTrans, n);
    EXPECT_FALSE(p->isActive);
    // The box is the prefab's own look. The product's mesh appears only when a package is sent on
    // a ride.
    EXPECT_EQ(p->meshName(), "box");
    EXPECT_NE(n->GetComponent<engine::MeshRenderer>(), nullptr);
    EXPECT_FALSE(log.Contains("error")) << log.text();
}

}  // namespace
