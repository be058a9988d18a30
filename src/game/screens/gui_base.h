#pragma once

// The common base of the small interface helpers: it keeps its own transform.
#include "engine/scene/component.h"

namespace engine {
class Node;
}

namespace game {

class GUIBase : public engine::Component {
  public:
    void Awake() override;

  protected:
    engine::Node* trans = nullptr;
};

}  // namespace game
