// Engine overhead: one frame of 10,000 active components with empty updates, against a plain loop
// of virtual calls over the same objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/scene/world.h"

namespace {

class Empty : public engine::Component {
  public:
    void Update() override {}
};

constexpr int kComponents = 10000;

struct Fixture {
    engine::World world;
    std::vector<engine::Component*> comps;
    Fixture() {
        comps.reserve(kComponents);
        for (int i = 0; i < kComponents; ++i) {
            engine::Node* n = world.CreateNode("n");
            comps.push_back(n->AddComponent<Empty>());
        }
        world.Step(1.0 / 60.0);  // everything started
    }
};

void BM_WorldFrame(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        f.world.Step(1.0 / 60.0);
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_WorldFrame);

void BM_PlainVirtualLoop(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        for (engine::Component* c : f.comps) {
            c->Update();
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_PlainVirtualLoop);

}  // namespace

BENCHMARK_MAIN();
