#pragma once

// The factory building's own record of its site: where the process lines stand, its belts and the
// manager figure. At creation it finds the manager figure below it, hidden or not. Nothing in the
// game reads it; the factory keeps its own wiring.
#include <vector>

#include "engine/scene/component.h"

namespace game {

class FactoryConveyor;

class FactoryBuilding : public engine::Component {
  public:
    engine::Node* managerGo = nullptr;             // the manager figure (found at creation)
    std::vector<engine::Node*> processLinePos;     // the process lines' places (scene)
    std::vector<FactoryConveyor*> converyerArray;  // the factory's belts (scene)

    void Reflect(engine::FieldVisitor& v) override;
    void Awake() override;
};

}  // namespace game
