#pragma once

// The loading meter over a truck standing at the bay (or a VIP truck waiting in its branch): it
// follows a point above the truck on screen while the truck stands and is in view, and its fill is
// the truck's loading progress.
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class Canvas;
class MeshRenderer;
class UiImage;
}  // namespace engine

namespace game {

class Truck;

class TruckFillUI : public engine::Component {
  public:
    bool isVisible = false;
    // The point above the truck, in the truck's own coordinates (scene-set; raised by 0.5 when
    // the meter is created).
    engine::Vec3 localOffset{0.f};
    // Added on the canvas after the projection; z is the local depth.
    engine::Vec3 screenOffset{0.f};
    // The filled image (scene-set, or the first image below the meter); shown and hidden with the
    // meter's other images (its backdrop).
    engine::UiImage* fillMeter = nullptr;
    engine::Canvas* _myCanvas = nullptr;
    engine::Node* targetTransform = nullptr;
    engine::MeshRenderer* truckRenderer = nullptr;
    Truck* thisTruck = nullptr;

    void Awake() override;
    void LateUpdate() override;
    void Reflect(engine::FieldVisitor& v) override;

    // A truck set on a route: remembers it and empties the meter.
    void Init(Truck* _base);
    void ShowMeter();
    void HideMeter();
    // The fill, 0 to 1 (clamped).
    void SetFill(float amount);
    float fill() const;

  private:
    std::vector<engine::UiImage*> m_images;
};

}  // namespace game
