#pragma once

// The label over the next factory that can be built: it stays over the placeholder's label spot on
// screen, wherever the camera goes, until the factory is bought; it shows the factory's price.
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {
class Canvas;
class UiText;
}  // namespace engine

namespace game {

class BigInteger;

class NextFactoryUI : public engine::Component {
  public:
    bool isVisible = false;
    engine::Vec3 localOffset{0.f, 2.f, 0.f};
    engine::Canvas* _myCanvas = nullptr;
    engine::Vec3 targetPos{0.f};
    engine::Node* thisTrans = nullptr;
    // The price line of the label (a text named "Price" below it; may be missing).
    engine::UiText* priceText = nullptr;

    void Awake() override;
    void LateUpdate() override;

    // The factory is the next one to build: show the label over `_targetPosition`.
    void Init(const engine::Vec3& _targetPosition);
    void HideUI();
    // Writes the build price in the money display.
    void SetPrice(const BigInteger& price);
};

}  // namespace game
