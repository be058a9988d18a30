// Room made ahead of play: routine records and frames, children, and the destruction batches that
// keep their lists from frame to frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "engine/scene/world.h"

namespace {

using engine::Component;
using engine::Node;
using engine::Routine;
using engine::World;

class Host : public Component {
  public:
    int started = 0;
    Routine WaitForever() {
        ++started;
        co_await engine::Until{[] { return false; }};
    }
    Routine WaitOneFrame() {
        ++started;
        co_await engine::NextFrame{};
    }
};

// Counts destructions, so a test sees when the memory of a destroyed object goes.
class Counted : public Component {
  public:
    explicit Counted(int* gone = nullptr) : m_gone(gone) {}
    ~Counted() override {
        if (m_gone != nullptr) {
            ++*m_gone;
        }
    }

  private:
    int* m_gone;
};

TEST(RoutineReserve, ReservedRecordsServeThatManyRoutinesAtOnce) {
    World world;
    Host* host = world.CreateNode("host")->AddComponent<Host>();
    world.ReserveRoutines(40);
    EXPECT_EQ(world.routineCapacity(), 40u);
    world.ReserveRoutines(10);  // never shrinks
    EXPECT_EQ(world.routineCapacity(), 40u);
    for (int i = 0; i < 40; ++i) {
        host->StartRoutine(host->WaitForever());
    }
    EXPECT_EQ(world.runningRoutineCount(), 40u);
    EXPECT_EQ(world.routineCapacity(), 40u);
    host->StartRoutine(host->WaitForever());
    EXPECT_EQ(world.routineCapacity(), 41u);
    // Ended routines give their records back for the next ones.
    host->StopAllRoutines();
    for (int i = 0; i < 41; ++i) {
        host->StartRoutine(host->WaitForever());
    }
    EXPECT_EQ(world.routineCapacity(), 41u);
}

TEST(RoutineReserve, ReservedFramesAreUsedBeforeTheHeap) {
    World world;
    Host* host = world.CreateNode("host")->AddComponent<Host>();
    // Frames that earlier routines of this size left in this thread's pool are taken first (until
    // one comes from the heap), so that the pool starts empty for this routine's size.
    std::vector<Routine> drain;
    const std::size_t start = engine::detail::RoutineFramesFromHeap();
    while (engine::detail::RoutineFramesFromHeap() == start) {
        drain.push_back(host->WaitOneFrame());
    }

    const std::size_t before = engine::detail::RoutineFramesFromHeap();
    engine::ReserveRoutineFrames(25, [host] { return host->WaitOneFrame(); });
    // The routine made to learn the frame size takes one from the empty pool and gives it back.
    EXPECT_EQ(engine::detail::RoutineFramesFromHeap(), before + 26);
    EXPECT_EQ(host->started, 0) << "the routine made to learn the frame size must not run";

    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 26; ++i) {
            host->StartRoutine(host->WaitOneFrame());
        }
        world.Step(0.02);
    }
    EXPECT_EQ(host->started, 78);
    EXPECT_EQ(world.runningRoutineCount(), 0u);
    EXPECT_EQ(engine::detail::RoutineFramesFromHeap(), before + 26);
    // One more at once needs a frame of its own.
    for (int i = 0; i < 27; ++i) {
        host->StartRoutine(host->WaitOneFrame());
    }
    EXPECT_EQ(engine::detail::RoutineFramesFromHeap(), before + 27);
}

TEST(ChildrenReserve, ReservedRoomTakesThatManyChildren) {
    World world;
    Node* cargo = world.CreateNode("cargo");
    cargo->ReserveChildren(30);
    const std::size_t room = cargo->childCapacity();
    EXPECT_GE(room, 30u);
    std::vector<Node*> loose;
    for (int i = 0; i < 30; ++i) {
        loose.push_back(world.CreateNode("package"));
    }
    for (Node* package : loose) {
        package->SetParent(cargo, true);
    }
    EXPECT_EQ(cargo->childCount(), 30u);
    EXPECT_EQ(cargo->childCapacity(), room);
}

TEST(DestructionBatches, EveryFramesBatchIsFreedAtItsEnd) {
    World world;
    int gone = 0;
    for (int frame = 1; frame <= 4; ++frame) {
        // A growing batch each frame, and a node destroyed together with its parent.
        std::vector<Node*> batch;
        for (int i = 0; i < frame * 3; ++i) {
            Node* node = world.CreateNode("temp");
            node->AddComponent<Counted>(&gone);
            world.CreateNode("child", node)->AddComponent<Counted>(&gone);
            batch.push_back(node);
        }
        for (Node* node : batch) {
            world.Destroy(node->GetChild(0));
            world.Destroy(node);
        }
        EXPECT_EQ(world.root().childCount(), static_cast<std::size_t>(frame * 3)) << "frame " << frame;
        world.Step(0.02);
        EXPECT_EQ(world.root().childCount(), 0u) << "frame " << frame;
        EXPECT_EQ(gone, 3 * frame * (frame + 1)) << "frame " << frame;
    }
}

TEST(DestructionBatches, TheFirstBatchesUpToTheRoomAllocateNothing) {
    World world;
    int gone = 0;
    // Nodes to destroy, and nodes that keep one of their components and lose the other.
    std::vector<Node*> doomed;
    std::vector<Counted*> parts;
    for (std::size_t i = 0; i < World::kDestroyRoom; ++i) {
        doomed.push_back(world.CreateNode("temp"));
        Node* kept = world.CreateNode("kept");
        kept->AddComponent<Counted>(&gone);
        parts.push_back(kept->AddComponent<Counted>(&gone));
    }
    world.Step(0.02);
    const devsupport::AllocationCounter allocations;
    // One at a time, then the rest in one frame.
    world.Destroy(doomed[0]);
    world.Destroy(parts[0]);
    world.Step(0.02);
    for (std::size_t i = 1; i < World::kDestroyRoom; ++i) {
        world.Destroy(doomed[i]);
        world.Destroy(parts[i]);
    }
    world.Step(0.02);
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(gone, static_cast<int>(World::kDestroyRoom));
    EXPECT_EQ(world.root().childCount(), World::kDestroyRoom);
}

}  // namespace
