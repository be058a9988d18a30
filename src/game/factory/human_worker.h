#pragma once

// A small idle animation for standing figures: the figure breathes by stretching its height a
// little up and down, one step per frame. The factory's manager figure builds on it.
#include "engine/scene/component.h"

namespace game {

class HumanWorker : public engine::Component {
  public:
    void Start() override;
    void Update() override;

  protected:
    engine::Node* thisTrans = nullptr;

  private:
    float cosVal = 0.f;
};

}  // namespace game
