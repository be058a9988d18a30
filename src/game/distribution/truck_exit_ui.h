#pragma once

// The label that rises from a truck each time it pays for a package, showing the amount earned.
// Labels belong to a TruckExitUIPool and go back to it once they have risen far enough or their
// truck leaves the view.
#include <string_view>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class Canvas;
class MeshRenderer;
class UiText;
}  // namespace engine

namespace game {

class TruckExitUIPool;

class TruckExitUI : public engine::Component {
  public:
    // Where the label starts over the truck, how far it rises each frame, and where it stops.
    static constexpr float kStartHeight = 2.f;
    static constexpr float kRisePerFrame = 0.2f;
    static constexpr float kTopHeight = 12.f;

    bool isVisible = false;
    engine::Vec3 localOffset{0.f, kStartHeight, 0.f};
    engine::Canvas* _myCanvas = nullptr;
    engine::Vec3 targetPos{0.f};
    engine::MeshRenderer* truckRenderer = nullptr;
    engine::UiText* creditText = nullptr;
    engine::Node* thisTrans = nullptr;
    TruckExitUIPool* _pool = nullptr;

    void Awake() override;
    void LateUpdate() override;
    void OnMessage(std::string_view message) override;

    // The pool hands the label out (or takes it in at its first fill).
    void OnUIPoolCreate(TruckExitUIPool* pool);
    // Shows `score` rising from `_targetPosition` while the truck's body is in view.
    void Init(engine::MeshRenderer* _truckRenderer, std::string_view score,
              const engine::Vec3& _targetPosition);
    // Done: back to the pool.
    void HideMeter();
};

}  // namespace game
