#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/ui_button_handler.h"

namespace engine {

class UiImage;

// A button: pressed by a touch that goes down on it and clicked when that touch lifts over it
// again (UiEventSystem). A click reaches, in order:
//   1. the button's own listeners, with the button itself (tell buttons apart by identity, or by
//      name(), the name of its node);
//   2. the click listeners of the world's UiEventSystem;
//   3. when "onClick" is set, that message (Node::SendMessage) on "onClickTarget", or on the
//      button's node and every node above it when no target is set; otherwise the Click event,
//      like the press events, goes up to the UiButtonHandler components above the button.
// A button that is not interactable takes no presses and no clicks (it still catches touches).
// Its graphic (targetGraphic, else the UiImage on its node) is tinted by its state.
//
// Scene fields: "interactable", "normalColor", "pressedColor", "disabledColor", "targetGraphic"
// (a UiImage), "onClick", "onClickTarget".
class UiButton : public Component {
  public:
    using Listener = std::function<void(UiButton&)>;

    bool interactable = true;
    Color normalColor{1.f, 1.f, 1.f, 1.f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    UiImage* targetGraphic = nullptr;
    std::string onClick;
    Node* onClickTarget = nullptr;

    // The name buttons are told apart by: their node's name.
    const std::string& name() const;

    // Listeners get every click of this button; the id removes them again.
    int AddListener(Listener listener);
    void RemoveListener(int id);
    void RemoveAllListeners();

    // Clicks the button as a finished touch would; false (and nothing happens) when it is not
    // active, enabled and interactable.
    bool Click();
    // A touch is down on the button and over it.
    bool isPressed() const { return m_pressed && m_pointerOver; }
    // The tint of the button's graphic for its state.
    Color currentTint() const;

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(FieldVisitor& v) override;

  private:
    friend class UiEventSystem;
    friend class UiImage;
    // Sends a press event up the hierarchy (see UiButtonHandler).
    void Bubble(UiButtonEvent event);
    void SetPressState(bool pressed, bool pointerOver) {
        m_pressed = pressed;
        m_pointerOver = pointerOver;
    }
    UiImage* graphic() const;

    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListener = 1;
    int m_dispatching = 0;
    bool m_pressed = false;
    bool m_pointerOver = false;
    UiImage* m_tinted = nullptr;
};

}  // namespace engine
