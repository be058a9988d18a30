#pragma once

// The ambient traffic: cars driving along the roads for atmosphere. The manager keeps the lanes
// placed below it, opens those whose factory count is reached as factories open, and at a steady
// pace sends a car down a random open lane. The pace quickens with progress: a car every 2 s with
// one factory open, every 1 s with two or three, every 0.75 s from four on.
#include <vector>

#include "engine/scene/world.h"

namespace game {

class TrafficLines;

class TrafficManager : public engine::Component, public engine::Singleton<TrafficManager> {
  public:
    // Lanes open to traffic now, in the order of the lane array.
    std::vector<TrafficLines*> activeLines;
    // Seconds of game time between two cars.
    float spawnDelay = 2.f;
    // Every lane below the manager (inactive included), found when it is created.
    std::vector<TrafficLines*> trafficLinesArray;

    // The pause between two cars with `unlockCount` factories open.
    static float SpawnDelayFor(int unlockCount);

    // `unlockCount` factories are open: the lanes of that many open, and the pause follows.
    void OnFactoryUnlock(int unlockCount);
    // Starts the spawn routine (once; a second call leaves the running one alone).
    void InitTrafficManager();
    // Endless: waits the pause in force when the wait begins, then sends a car down a random open
    // lane (none while no lane is open).
    engine::Routine CheckSpawnTraffic();

    bool isRunning() const { return m_spawner.IsRunning(); }

    void Awake() override;
    void OnDestroy() override;

  private:
    engine::RoutineHandle m_spawner;
};

}  // namespace game
