#pragma once

// A trigger volume of the tutorial's scene content: a collider entering it while it is enabled
// is logged ("truck entered"); nothing else happens.
//
// Scene fields: "isEnabled", "triggerID".
#include "engine/scene/component.h"

namespace game {

class TutorialTrigger : public engine::Component {
  public:
    bool isEnabled = false;
    int triggerID = 0;

    void OnTriggerEnter(engine::Node& other) override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
