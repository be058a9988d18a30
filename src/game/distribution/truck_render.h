#pragma once

// Paints a truck's body in the vehicle colour that its factory's truck capacity selects.
#include "engine/scene/component.h"

namespace engine {
class MeshRenderer;
}

namespace game {

class Truck;

class TruckRender : public engine::Component {
  public:
    // The truck, found above this object at creation.
    Truck* thisBase = nullptr;
    // The body's renderer (scene-set).
    engine::MeshRenderer* thisRenderer = nullptr;

    // Gives the body vehicle material number `_id` of the start-up director's list.
    void SetMaterial(int _id);

    void Awake() override;
    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
