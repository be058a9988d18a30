/*
 * Keeps the lanes below it, opens those whose minFactory is reached and sends cars down them at a
 * set pace. OnFactoryUnlock rewrites activeLines and spawnDelay, and the endless CheckSpawnTraffic
 * routine reads both on each round, so a new factory takes effect without restarting it.
 * InitTrafficManager starts that routine.
 */
#include "game/distribution/traffic_manager.h"

#include "engine/core/log.h"
#include "game/distribution/traffic_lines.h"

namespace game {

void TrafficManager::Awake() {
    RegisterInstance(this);
    trafficLinesArray.clear();
    node().GetComponentsInChildren<TrafficLines>(trafficLinesArray, true);
    activeLines.reserve(trafficLinesArray.size());
}

void TrafficManager::OnDestroy() {
    UnregisterInstance(this);
}

float TrafficManager::SpawnDelayFor(int unlockCount) {
    if (unlockCount <= 1) {
        return 2.f;
    }
    if (unlockCount <= 3) {
        return 1.f;
    }
    return 0.75f;
}

void TrafficManager::OnFactoryUnlock(int unlockCount) {
    activeLines.clear();
    for (TrafficLines* lane : trafficLinesArray) {
        if (lane->minFactory <= unlockCount) {
            activeLines.push_back(lane);
        }
    }
    spawnDelay = SpawnDelayFor(unlockCount);
    engine::log::Info("traffic: {} of {} lanes open, a car every {} s", activeLines.size(),
                      trafficLinesArray.size(), spawnDelay);
}

void TrafficManager::InitTrafficManager() {
    if (!m_spawner.IsRunning()) {
        m_spawner = StartRoutine(CheckSpawnTraffic());
    }
}

engine::Routine TrafficManager::CheckSpawnTraffic() {
    for (;;) {
        co_await engine::Seconds{spawnDelay};
        if (activeLines.empty()) {
            continue;
        }
        // The upper bound is exclusive: with 3 open lanes the pick is 0, 1 or 2. An empty list was
        // turned away above because it has no index to pick.
        const int pick = world().random().Range(0, static_cast<int>(activeLines.size()));
        activeLines[static_cast<std::size_t>(pick)]->SpawnTraffic();
    }
}

}  // namespace game
