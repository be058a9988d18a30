#pragma once

// A car of the ambient traffic: it carries nothing, pays nothing and takes no input. Sent down a
// lane, it takes the lane's start position and facing and the next vehicle colour, then moves a
// fixed 0.5 units along its own forward direction every fixed step (whatever the step's length)
// until its local z in the lane passes the lane's end; then it goes back to its pool.
//
// Scene field: "bodyRenderer" (the renderer painted in the vehicle colour).
#include <string_view>

#include "engine/scene/component.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class GameObjectPool;

class TrafficCars : public engine::Component {
  public:
    // Distance driven per fixed step.
    static constexpr float kStepDistance = 0.5f;

    engine::MeshRenderer* bodyRenderer = nullptr;
    // The lane-local z beyond which the car leaves.
    float targetPos = 0.f;
    engine::Node* thisTrans = nullptr;
    // The pool that handed the car out.
    GameObjectPool* _pool = nullptr;

    // Places the car at `startTrans` (position and rotation) with the lane's end at lane-local z
    // `endPos`, in the next vehicle colour.
    void InitTrafficCar(engine::Node* startTrans, float endPos);
    // Back under its pool and into it.
    void Release();

    // Out of a pool and driving.
    bool isDriving() const { return m_driving; }

    void FixedUpdate() override;
    void OnMessage(std::string_view message) override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    bool m_driving = false;
};

}  // namespace game
