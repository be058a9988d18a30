// Routines and delayed calls.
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

// Routines and delayed calls belong to a component, and Host is the one the tests start them on. A
// routine runs inside StartRoutine up to its first wait; after that, World::Step resumes it, and
// its handle tells whether it is still going. Named calls made with Invoke wait on the same
// stepped clock. Events collects what routines did, so a test can compare order and frame numbers
// after a chosen count of steps.
class Host : public Component {
  public:
    std::vector<std::string> events;
};

// Each entry carries the frame count at which the routine got there, so the log shows when a wait
// ended as well as that it ended.
Routine Waits(Host* h, World* w) {
    h->events.push_back("start@" + std::to_string(w->time().frameCount()));
    co_await engine::Seconds{0.1};
    h->events.push_back("seconds@" + std::to_string(w->time().frameCount()));
    co_await engine::NextFrame{};
    h->events.push_back("next@" + std::to_string(w->time().frameCount()));
    // The log holds three entries here and nothing else adds to it, so the condition stays false
    // and the routine remains suspended until it is stopped.
    co_await engine::Until{[h] { return h->events.size() > 100; }};
    h->events.push_back("never");
}

class RoutineTest : public ::testing::Test {
  protected:
    World world;
    Host* host = world.CreateNode("host")->AddComponent<Host>();
    // Four default frames make 0.1 s; the delays in these tests are counted in such frames.
    void Frames(int n, double dt = 0.025) {
        for (int i = 0; i < n; ++i) {
            world.Step(dt);
        }
    }
};

TEST_F(RoutineTest, RunsAtOnceToItsFirstWaitThenResumesOnTime) {
    world.Step(0.025);  // frame 1
    auto handle = host->StartRoutine(Waits(host, &world));
    // The first entry is there before another Step, because StartRoutine itself runs the body up
    // to the first co_await.
    EXPECT_EQ(host->events, std::vector<std::string>{"start@1"});
    EXPECT_TRUE(handle.IsRunning());
    Frames(3);  // frames 2..4: t = 0.1, the wait ends at 0.125
    EXPECT_EQ(host->events.back(), "start@1");
    Frames(1);
    EXPECT_EQ(host->events.back(), "seconds@5");
    // NextFrame was awaited during frame 5, so it resumes in frame 6 and not later in the same
    // step.
    Frames(1);
    EXPECT_EQ(host->events.back(), "next@6");
    Frames(10);
    EXPECT_EQ(host->events.back(), "next@6");
    EXPECT_TRUE(handle.IsRunning());
    // Stopping takes effect inside the call: the handle and the world's count both change without
    // a further Step.
    host->StopRoutine(handle);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(world.runningRoutineCount(), 0u);
}

TEST_F(RoutineTest, ZeroWaitStillWaitsForTheNextFrame) {
    int resumed = 0;
    // The lambda takes its pointer as a parameter, not as a capture. Parameters are copied into
    // the coroutine frame, while captures live in the closure object, a temporary that is gone by
    // the time the routine resumes.
    host->StartRoutine([](int* r) -> Routine {
        co_await engine::Seconds{0};
        ++*r;
    }(&resumed));
    EXPECT_EQ(resumed, 0);
    Frames(1);
    EXPECT_EQ(resumed, 1);
}

Routine Child(std::vector<std::string>* out) {
    out->push_back("child-begin");
    co_await engine::NextFrame{};
    out->push_back("child-end");
}

Routine Parent(std::vector<std::string>* out) {
    out->push_back("parent-begin");
    // The child starts within the parent's own step, and the parent goes on in the frame where the
    // child ends.
    co_await Child(out);
    out->push_back("parent-after-child");
    co_await Child(out);
    out->push_back("parent-end");
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToItsEnd) {
    std::vector<std::string> out;
    auto h = host->StartRoutine(Parent(&out));
    EXPECT_EQ(out, (std::vector<std::string>{"parent-begin", "child-begin"}));
    // One frame carries the chain through four stages: the first child ends, the parent resumes,
    // and the second child begins and waits again.
    Frames(1);
    EXPECT_EQ(out, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-after-child",
                                             "child-begin"}));
    Frames(1);
    EXPECT_EQ(out.back(), "parent-end");
    EXPECT_FALSE(h.IsRunning());
}

TEST_F(RoutineTest, DeactivationAndDestructionEndRoutinesButDisablingDoesNot) {
    int ticks = 0;
    auto loop = [](int* t) -> Routine {
        for (;;) {
            co_await engine::NextFrame{};
            ++*t;
        }
    };
    auto h = host->StartRoutine(loop(&ticks));
    Frames(2);
    EXPECT_EQ(ticks, 2);
    host->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(ticks, 4);  // a disabled component's routines go on
    host->SetEnabled(true);
    // Deactivating the node ends the routine during the call, unlike disabling the component, so
    // ticks stays at 4.
    host->node().SetActive(false);
    EXPECT_FALSE(h.IsRunning());
    Frames(2);
    EXPECT_EQ(ticks, 4);
    // Starting on an inactive object is refused.
    EXPECT_FALSE(host->StartRoutine(loop(&ticks)).IsRunning());
    host->node().SetActive(true);
    auto h2 = host->StartRoutine(loop(&ticks));
    // The handle can still be asked after the node is destroyed, and it reports the routine as
    // ended.
    world.Destroy(&host->node());
    EXPECT_FALSE(h2.IsRunning());
}

TEST_F(RoutineTest, ARoutineCanStopItselfAndOthers) {
    std::vector<std::string> out;
    engine::RoutineHandle other = host->StartRoutine([](std::vector<std::string>* o) -> Routine {
        for (;;) {
            co_await engine::NextFrame{};
            o->push_back("other");
        }
    }(&out));
    // The handle is passed by address and read one frame later, so the local it points to has to
    // outlive the steps below.
    host->StartRoutine([](Host* h, engine::RoutineHandle* victim) -> Routine {
        co_await engine::NextFrame{};
        h->StopRoutine(*victim);
        h->StopAllRoutines();  // including itself: it does not come back
        h->events.push_back("after-stop-all");
    }(host, &other));
    Frames(3);
    EXPECT_FALSE(other.IsRunning());
    EXPECT_EQ(world.runningRoutineCount(), 0u);
    // Both routines are due in the same frame. The bound accepts either order: one entry if the
    // other routine resumes before it is stopped, none if after.
    EXPECT_LE(out.size(), 1u);
}

TEST_F(RoutineTest, ErrorsEndOnlyTheFailingRoutine) {
    int after = 0;
    host->StartRoutine([]() -> Routine {
        co_await engine::NextFrame{};
        throw std::runtime_error("boom");
    }());
    host->StartRoutine([](int* a) -> Routine {
        for (;;) {
            co_await engine::NextFrame{};
            ++*a;
        }
    }(&after));
    // The throw happens in the first of these frames. Step does not pass it on, and the second
    // routine still gets all three ticks.
    Frames(3);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(world.runningRoutineCount(), 1u);
}

TEST_F(RoutineTest, DelayedCallsByName) {
    std::vector<std::string> calls;
    host->Invoke("ShowInterstitial", 0.1f, [&] { calls.push_back("ShowInterstitial"); });
    host->Invoke("Other", 0.05f, [&] { calls.push_back("Other"); });
    EXPECT_TRUE(host->IsInvoking("ShowInterstitial"));
    // Only the 0.05 s call is due by now; the one set for 0.1 s is still waiting and is cancelled
    // below before its time.
    Frames(2);  // t = 0.05
    EXPECT_EQ(calls, std::vector<std::string>{"Other"});
    EXPECT_FALSE(host->IsInvoking("Other"));
    host->CancelInvoke("ShowInterstitial");
    EXPECT_FALSE(host->IsInvoking("ShowInterstitial"));
    Frames(4);
    EXPECT_EQ(calls.size(), 1u);

    // A call may schedule itself again; game time drives it, so a frozen clock holds it.
    int repeats = 0;
    // The function captures itself by reference, so this variable must stay alive for as long as a
    // scheduled call may run.
    std::function<void()> again = [&] {
        ++repeats;
        host->Invoke("Again", 0.05f, again);
    };
    host->Invoke("Again", 0.05f, again);
    // The runs fall 0.05 s and 0.1 s after scheduling, and the second leaves a third call waiting,
    // which the frozen clock then holds.
    Frames(4);  // 0.1 s
    EXPECT_EQ(repeats, 2);
    world.time().SetTimeScale(0.f);
    Frames(10);
    EXPECT_EQ(repeats, 2);
    world.time().SetTimeScale(1.f);
    // Without a name, every waiting call of the component is dropped, here the third repeat.
    host->CancelInvoke();
    Frames(10);
    EXPECT_EQ(repeats, 2);

    // A destroyed component's calls never run.
    host->Invoke("Late", 0.f, [&] { calls.push_back("Late"); });
    // Even a zero delay waits for a Step, so the component can be destroyed first. The one entry
    // in calls is still the earlier "Other".
    world.Destroy(host);
    Frames(2);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(RoutineTest, DelayedCallsOfAnyNameAndCaptureKeepNothingOnTheHeap) {
    // Names short and long (past what is kept as text, and alike up to there), captures up to the
    // room, more calls at once than the world first made room for: scheduling, running,
    // cancelling and asking allocate nothing, and each name stays its own.
    const std::string stem(60, 'n');
    // These differ only in their 61st character, so comparing a shortened text alone would confuse
    // them.
    const std::string one = stem + "1", two = stem + "2", three = stem + "3";
    const std::vector<std::string> names = {"A", "ExactlyFifteen!",    "SixteenCharacter", one,
                                            two, std::string(200, 'z')};
    std::vector<int> ran(names.size(), 0);
    int* counts = ran.data();
    long a = 1, b = 2, c = 3, d = 4;
    Frames(1);
    // Created after the names, the counters and a first Step, so what those allocate stays out of
    // the count.
    devsupport::AllocationCounter allocations;
    for (int round = 0; round < 3; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Six pointers of captures: the most a delayed call keeps in place.
            host->Invoke(names[i], 0.05f,
                         [counts, i, &a, &b, &c, &d] { counts[i] += static_cast<int>(a + b + c + d) / 10; });
        }
        EXPECT_TRUE(host->IsInvoking(one));
        EXPECT_FALSE(host->IsInvoking(three));
        EXPECT_FALSE(host->IsInvoking(stem));
        // Cancelled in each round before it is due, which is why its place in ran stays 0 while
        // the others reach 3.
        host->CancelInvoke(two);
        EXPECT_TRUE(host->IsInvoking(one)) << "names alike up to the kept text stay apart";
        EXPECT_FALSE(host->IsInvoking(two));
        // Three frames are 0.075 s, past the 0.05 s delay, so the round's calls have run before
        // the next round uses the same names.
        Frames(3);
    }
    // As many calls waiting at once as the world makes room for from the start.
    int many = 0;
    // The delays cycle through 0, 0.05, 0.1 and 0.15 s; the eight frames below last 0.2 s and
    // cover the longest.
    for (std::size_t i = 0; i < World::kDelayedCallRoom; ++i) {
        host->Invoke("Many", 0.05f * static_cast<float>(i % 4), [&many] { ++many; });
    }
    Frames(8);
    // Checked before the next line builds a vector, which would itself allocate.
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(ran, (std::vector<int>{3, 3, 3, 3, 0, 3}));
    EXPECT_EQ(many, static_cast<int>(World::kDelayedCallRoom));
}

}  // namespace
