#pragma once

// A periodic squash and spring: every repeatTimeOut frames the object is squashed to 0.9 and
// springs back to its width and height over half a second of real time.
#include "engine/scene/component.h"

namespace game {

class ObjectRandomShake : public engine::Component {
  public:
    static constexpr float kSquash = 0.9f;
    static constexpr float kSpringSeconds = 0.5f;

    bool isShakeEnabled = false;
    engine::Node* trans = nullptr;
    int repeatTimeOut = 100;

    void Start() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

    void DisableShake() { isShakeEnabled = false; }
};

}  // namespace game
