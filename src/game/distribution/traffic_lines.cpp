/*
 * Sends pooled cars down one lane. Awake finds the lane's two end markers, and SpawnTraffic takes
 * a car from the pool, makes it a child of the lane and starts it. Without both markers, a pool or
 * a car from it, no car is sent.
 */
#include "game/distribution/traffic_lines.h"

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "game/director/gameplay_manager.h"
#include "game/distribution/traffic_cars.h"
#include "game/distribution/traffic_pool.h"

namespace game {

void TrafficLines::Reflect(engine::FieldVisitor& v) {
    v.Field("minFactory", minFactory);
}

void TrafficLines::Awake() {
    startPos = node().Find("StartPos");
    endPos = node().Find("EndPos");
    if (startPos == nullptr || endPos == nullptr) {
        engine::log::Error("traffic lane {} has no {}; no car drives on it", node().PathName(),
                           startPos == nullptr ? "StartPos" : "EndPos");
    }
    // Cars drive as children of the lane.
    node().ReserveChildren(node().childCount() + kCarReserve);
}

void TrafficLines::SpawnTraffic() {
    if (startPos == nullptr || endPos == nullptr) {
        return;
    }
    const GameplayManager* manager = GameplayManager::instance();
    TrafficPool* pool = manager != nullptr ? manager->trafficPool : nullptr;
    if (pool == nullptr) {
        return;
    }
    engine::Node* carObject = pool->GetObject();
    if (carObject == nullptr) {
        return;
    }
    TrafficCars* car = carObject->GetComponent<TrafficCars>();
    if (car == nullptr) {
        engine::log::Error("traffic lane {}: {} is not a car", node().PathName(), carObject->name());
        return;
    }
    // The car compares its local z with the local z of EndPos, and the two share a frame just
    // while both are children of the lane, so the parent is set before the car starts.
    carObject->SetParent(&node(), true);
    car->InitTrafficCar(startPos, endPos->localPosition().z);
}

}  // namespace game
