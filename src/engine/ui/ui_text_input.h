#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/scene/component.h"

namespace engine {

class UiText;

// What a text field accepts: anything, an integer (digits, a leading '-'), or a decimal number
// (digits, one '.', a leading '-').
enum class TextContentType : std::uint8_t { Standard, IntegerNumber, DecimalNumber };

// A one-line text field. A touch that goes down on it gives it the focus (UiEventSystem keeps one
// focused field per world); while focused it takes the text the input reports each frame
// (Input::textThisFrame, UTF-8) at the caret: "\b" deletes the character before the caret, "\x7f"
// the one after it, "\n" or "\r" ends the editing, as does the back key or a touch that goes down
// anywhere else. The text shows in "textComponent"; "placeholder" shows while the text is empty.
// Changes reach the listeners and the "onValueChanged" message; the end of an edit sends
// "onEndEdit" (see SendUiMessage).
//
// Scene fields: "text", "characterLimit" (0: none), "contentType" ("Standard", "IntegerNumber",
// "DecimalNumber"), "interactable", "textComponent" (a UiText), "placeholder" (a node),
// "onValueChanged", "onEndEdit", "messageTarget".
class UiTextInput : public Component {
  public:
    using Listener = std::function<void(UiTextInput&)>;

    int characterLimit = 0;
    TextContentType contentType = TextContentType::Standard;
    bool interactable = true;
    UiText* textComponent = nullptr;
    Node* placeholder = nullptr;
    std::string onValueChanged;
    std::string onEndEdit;
    Node* messageTarget = nullptr;

    const std::string& text() const { return m_text; }
    // Replaces the text (filtered by the content type and the limit); the caret goes to the end.
    void SetText(std::string_view text);
    // The caret as a byte offset into the text, always on a character boundary.
    std::size_t caretPosition() const { return m_caret; }
    void SetCaretPosition(std::size_t position);

    bool isFocused() const { return m_focused; }
    // Takes or gives up the focus (ending the edit sends "onEndEdit").
    void ActivateInputField();
    void DeactivateInputField();

    // Editing at the caret, as typed input does it.
    void InsertText(std::string_view utf8);
    void Backspace();
    void DeleteForward();
    // Feeds one frame of typed input (see the class comment); false when it ended the edit.
    bool ProcessTyped(std::string_view utf8);

    int AddListener(Listener listener);
    void RemoveListener(int id);

    void Awake() override;
    void OnDisable() override;
    void Reflect(FieldVisitor& v) override;

  private:
    friend class UiEventSystem;
    bool Accepts(char32_t c, std::size_t at) const;
    void AssignFiltered(std::string_view text);
    std::size_t CharacterCount() const;
    void Changed();
    void UpdateVisuals();
    void SetFocusState(bool focused);

    std::string m_text;
    std::size_t m_caret = 0;
    bool m_focused = false;
    std::vector<std::pair<int, Listener>> m_listeners;
    int m_nextListener = 1;
};

}  // namespace engine
