#pragma once

// The scene object that configures the money display: it holds the display thresholds of the
// Qi to No tiers as plain decimal texts and parses them once when it is created.
#include "engine/scene/world.h"
#include "game/rules/number_handler.h"

namespace game {

class NumberHandlerComponent : public engine::Component {
  public:
    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;

    NumberHandler& handler() { return m_handler; }

  private:
    NumberHandler m_handler;
};

}  // namespace game
