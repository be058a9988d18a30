#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

class Node;
class UiButton;

// What happens to a button under the pointer: the pointer comes over it (Enter) and goes down on
// it (Down), leaves it while still down (Exit) or comes back (Enter), lifts (Up, then Exit), and,
// when it lifts over the button it went down on, the button is clicked (Click, after Up).
enum class UiButtonEvent : std::uint8_t { Down, Up, Enter, Exit, Click };

// A component that hears the buttons below it. A button's events go up its hierarchy, from its
// own node to the top, to every active and enabled component that implements this, until one
// returns true. A button with an "onClick" message sends that message instead of its Click event
// (see UiButton).
class UiButtonHandler {
  public:
    virtual ~UiButtonHandler() = default;
    virtual bool OnUiButtonEvent(UiButton& button, UiButtonEvent event) = 0;
};

// Sends a control's message by name: to `target`'s components when set, else to the components
// of `source` and of every node above it (Node::SendMessage on each).
void SendUiMessage(Node& source, Node* target, std::string_view message);

}  // namespace engine
