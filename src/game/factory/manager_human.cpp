/*
 * Walks a figure round a closed loop of points. Start copies the points' positions and rotations,
 * Update walks to the current one and on arrival schedules OnTimeOut, which picks the next and
 * sets the figure moving again. isMoving is the switch between walking and pausing.
 */
#include "game/factory/manager_human.h"

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace game {

void ManagerHuman::Reflect(engine::FieldVisitor& v) {
    v.Ref("managerTrans", managerTrans);
}

void ManagerHuman::ReservePatrol() {
    globalPos.reserve(managerTrans.size());
    globalRot.reserve(managerTrans.size());
}

void ManagerHuman::Start() {
    ReservePatrol();
    for (const engine::Node* point : managerTrans) {
        if (point == nullptr) {
            // Skipped for both lists, so one index always fits position and rotation.
            continue;
        }
        globalPos.push_back(point->position());
        globalRot.push_back(point->rotation());
    }
    if (globalPos.empty()) {
        engine::log::Error("ManagerHuman \"{}\": no patrol points; the manager stands still", node().name());
    }
    HumanWorker::Start();
}

void ManagerHuman::OnEnable() {
    OnTimeOut();
}

// Drops the pending pause; OnEnable moves on to the next point by itself.
void ManagerHuman::OnDisable() {
    isMoving = false;
    CancelInvoke("OnTimeOut");
}

void ManagerHuman::OnTimeOut() {
    isMoving = true;
    ++currMoveIndex;
    // Wraps to the first point: with 3 points, index 2 becomes 3, then 0. An empty list also gives
    // 0.
    if (currMoveIndex >= static_cast<int>(globalPos.size())) {
        currMoveIndex = 0;
    }
}

void ManagerHuman::Update() {
    HumanWorker::Update();
    if (!isMoving || globalPos.empty()) {
        return;
    }
    const auto index = static_cast<std::size_t>(currMoveIndex);
    const engine::Vec3 here = node().position();
    const engine::Vec3 target = globalPos[index];
    const engine::Vec3 toTarget = target - here;
    const float distance = glm::length(toTarget);
    // A long frame never carries the figure past its point (it would swing round it forever).
    const float step = std::min(kSpeed * time().deltaTime(), distance);
    if (distance > 0.f) {
        node().SetPosition(here + toTarget / distance * step);
    }
    node().SetRotation(globalRot[index]);
    if (glm::length(target - node().position()) < kArriveDistance) {
        // Stops the walk, so the pause is scheduled once and not in every frame.
        isMoving = false;
        Invoke("OnTimeOut", kPauseSeconds, [this] { OnTimeOut(); });
    }
}

}  // namespace game
