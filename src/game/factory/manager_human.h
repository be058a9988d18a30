#pragma once

// The factory manager's figure: shown once a manager is hired, it walks from patrol point to
// patrol point, pausing two seconds at each, facing the way the point faces, and breathes like the
// other figures. Decoration only: it changes nothing in the game.
#include <vector>

#include "engine/core/math.h"
#include "game/factory/human_worker.h"

namespace game {

class ManagerHuman : public HumanWorker {
  public:
    // Walking speed, world units per second; how close counts as arrived; the pause at a point.
    static constexpr float kSpeed = 3.f;
    static constexpr float kArriveDistance = 0.2f;
    static constexpr float kPauseSeconds = 2.f;

    std::vector<engine::Node*> managerTrans;  // the patrol points, in visiting order (scene)
    bool isMoving = false;
    std::vector<engine::Vec3> globalPos;
    std::vector<engine::Quat> globalRot;
    int currMoveIndex = 0;

    // Room for the patrol's points, made by the factory when the scene loads: the manager is
    // hired, and starts, in play.
    void ReservePatrol();
    void Reflect(engine::FieldVisitor& v) override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Moves on to the next patrol point.
    void OnTimeOut();
};

}  // namespace game
