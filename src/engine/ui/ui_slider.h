#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

// A horizontal slider from minValue (left) to maxValue (right). A touch that goes down on it sets
// the value from the touch's position along the slider's rectangle and keeps setting it while the
// touch moves, even outside the slider, until the touch lifts. With wholeNumbers the value is
// rounded to an integer. Every change of the value (by touch or by SetValue) reaches the
// listeners and sends the "onValueChanged" message (see SendUiMessage) when set.
//
// "fillRect" (a node with a RectTransform) is stretched from the left to the value, and
// "handleRect" pinned at the value, by their anchors.
//
// Scene fields: "minValue", "maxValue", "value", "wholeNumbers", "interactable", "fillRect",
// "handleRect", "onValueChanged", "onValueChangedTarget".
class UiSlider : public Component {
  public:
    using Listener = std::function<void(UiSlider&)>;

    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    bool interactable = true;
    Node* fillRect = nullptr;
    Node* handleRect = nullptr;
    std::string onValueChanged;
    Node* onValueChangedTarget = nullptr;

    float value() const { return m_value; }
    // Sets the value (clamped, rounded for whole numbers); notifies when it changed.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);
    // The value as a share of the range, 0 to 1.
    float normalizedValue() const;
    void SetNormalizedValue(float normalized);
    // Sets the value from a screen point over the slider's rectangle.
    void DragTo(const Vec2& screenPoint);

    int AddListener(Listener listener);
    void RemoveListener(int id);

    void Awake() override;
    void OnDisable() override;
    void Reflect(FieldVisitor& v) override;

  private:
    float Constrain(float value) const;
    void UpdateVisuals();
    void Notify();

    float m_value = 0.f;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListener = 1;
};

}  // namespace engine
