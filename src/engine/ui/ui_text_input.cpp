/*
 * Edits a line of UTF-8 text at a caret kept as a byte offset. Characters coming in through
 * SetText, InsertText or Awake are decoded one by one and tested by Accepts and the character
 * limit; Backspace and DeleteForward take out whole code points. ProcessTyped splits a frame of
 * raw input into those calls. An edit settles text and caret first, then the visuals, then calls
 * Changed, so listeners see the finished state.
 */
#include "engine/ui/ui_text_input.h"

#include <array>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/text_layout.h"
#include "engine/ui/ui_button_handler.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_text.h"

namespace engine {

namespace {

// Indexed by the value of TextContentType, so the order must match the enum; Reflect maps both
// ways through it.
constexpr std::array<std::string_view, 3> kContentNames = {"Standard", "IntegerNumber", "DecimalNumber"};

// True for bytes of the form 10xxxxxx, which follow the lead byte of a multi-byte character.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Encodes c and inserts it at byte offset at, which need not be the end: U+20AC becomes E2 82 AC.
// The offset must lie within the text and on a character boundary.
void AppendUtf8(std::string& out, std::size_t at, char32_t c) {
    char buf[4];
    std::size_t n;
    if (c < 0x80) {
        buf[0] = static_cast<char>(c);
        n = 1;
    } else if (c < 0x800) {
        buf[0] = static_cast<char>(0xC0 | (c >> 6));
        buf[1] = static_cast<char>(0x80 | (c & 0x3F));
        n = 2;
    } else if (c < 0x10000) {
        buf[0] = static_cast<char>(0xE0 | (c >> 12));
        buf[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[2] = static_cast<char>(0x80 | (c & 0x3F));
        n = 3;
    } else {
        buf[0] = static_cast<char>(0xF0 | (c >> 18));
        buf[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        buf[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        buf[3] = static_cast<char>(0x80 | (c & 0x3F));
        n = 4;
    }
    out.insert(at, buf, n);
}

}  // namespace

// Judges c against the text as it stands before the insertion; at is the byte offset where it
// would go.
bool UiTextInput::Accepts(char32_t c, std::size_t at) const {
    if (c < 0x20 || c == 0x7F || c == 0xFFFD) {
        return false;
    }
    switch (contentType) {
        case TextContentType::Standard:
            return true;
        case TextContentType::IntegerNumber:
            if (c >= U'0' && c <= U'9') {
                // A digit may not go in front of a leading minus: 3 typed at the start of "-5"
                // would give "3-5".
                return !(at == 0 && !m_text.empty() && m_text[0] == '-');
            }
            return c == U'-' && at == 0 && (m_text.empty() || m_text[0] != '-');
        case TextContentType::DecimalNumber:
            if (c >= U'0' && c <= U'9') {
                return !(at == 0 && !m_text.empty() && m_text[0] == '-');
            }
            if (c == U'-') {
                return at == 0 && (m_text.empty() || m_text[0] != '-');
            }
            return c == U'.' && m_text.find('.') == std::string::npos &&
                   !(at == 0 && !m_text.empty() && m_text[0] == '-');
    }
    return false;
}

// Counts the bytes that start a character, so the limit is in code points, not bytes.
std::size_t UiTextInput::CharacterCount() const {
    std::size_t n = 0;
    for (char c : m_text) {
        n += IsContinuation(c) ? 0 : 1;
    }
    return n;
}

// Rebuilds the text from nothing, skipping what Accepts refuses and reading on: as an integer,
// "1-2" becomes "12". It notifies nobody; that is left to the caller.
void UiTextInput::AssignFiltered(std::string_view text) {
    m_text.clear();
    m_caret = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = TextLayout::NextCodepoint(text, i);
        if ((characterLimit <= 0 || CharacterCount() < static_cast<std::size_t>(characterLimit)) &&
            Accepts(c, m_caret)) {
            const std::size_t size = m_text.size();
            AppendUtf8(m_text, m_caret, c);
            m_caret += m_text.size() - size;
        }
    }
}

void UiTextInput::SetText(std::string_view text) {
    const std::string before = m_text;
    AssignFiltered(text);
    UpdateVisuals();
    // Compares the filtered result, so input that filters down to the current text sends no
    // notice.
    if (m_text != before) {
        Changed();
    }
}

void UiTextInput::SetCaretPosition(std::size_t position) {
    position = std::min(position, m_text.size());
    // Steps back to the lead byte when the offset falls inside a character; the end of the text is
    // a boundary already.
    while (position > 0 && position < m_text.size() && IsContinuation(m_text[position])) {
        --position;
    }
    m_caret = position;
}

void UiTextInput::InsertText(std::string_view utf8) {
    bool changed = false;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const char32_t c = TextLayout::NextCodepoint(utf8, i);
        // A full field ends the loop, since nothing later could fit, while a refused character is
        // merely skipped.
        if (characterLimit > 0 && CharacterCount() >= static_cast<std::size_t>(characterLimit)) {
            break;
        }
        if (!Accepts(c, m_caret)) {
            continue;
        }
        const std::size_t size = m_text.size();
        AppendUtf8(m_text, m_caret, c);
        m_caret += m_text.size() - size;
        changed = true;
    }
    // One notice covers the whole run, however many characters went in.
    if (changed) {
        UpdateVisuals();
        Changed();
    }
}

void UiTextInput::Backspace() {
    if (m_caret == 0) {
        return;
    }
    // Walks back to the lead byte: in "a€" with the caret at 4, start goes 3, 2, 1 and three bytes
    // are erased.
    std::size_t start = m_caret - 1;
    while (start > 0 && IsContinuation(m_text[start])) {
        --start;
    }
    m_text.erase(start, m_caret - start);
    m_caret = start;
    UpdateVisuals();
    Changed();
}

void UiTextInput::DeleteForward() {
    if (m_caret >= m_text.size()) {
        return;
    }
    std::size_t end = m_caret + 1;
    while (end < m_text.size() && IsContinuation(m_text[end])) {
        ++end;
    }
    m_text.erase(m_caret, end - m_caret);
    UpdateVisuals();
    Changed();
}

// Scanning by byte works because these four control values never occur inside a multi-byte
// character. "ab\bc" inserts "ab", deletes "b", then inserts "c".
bool UiTextInput::ProcessTyped(std::string_view utf8) {
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t at = i;
        const char c = utf8[i];
        if (c == '\b' || c == '\x7f' || c == '\n' || c == '\r') {
            // The run before the control goes in first, so that a backspace acts on it.
            InsertText(utf8.substr(runStart, at - runStart));
            ++i;
            runStart = i;
            if (c == '\b') {
                Backspace();
            } else if (c == '\x7f') {
                DeleteForward();
            } else {
                DeactivateInputField();
                // Input after the line break in the same frame is dropped.
                return false;
            }
        } else {
            ++i;
        }
    }
    InsertText(utf8.substr(runStart));
    return true;
}

void UiTextInput::ActivateInputField() {
    if (!isActiveAndEnabled() || !interactable) {
        return;
    }
    if (UiEventSystem* events = UiEventSystem::Of(world())) {
        events->Focus(this);
    } else {
        SetFocusState(true);
    }
}

void UiTextInput::DeactivateInputField() {
    if (!m_focused) {
        return;
    }
    UiEventSystem* events = UiEventSystem::Of(world());
    // A field focused without the event system, or no longer its current one, just clears its own
    // state.
    if (events != nullptr && events->focusedInput() == this) {
        events->Focus(nullptr);
    } else {
        SetFocusState(false);
    }
}

void UiTextInput::SetFocusState(bool focused) {
    // Repeated calls stop here, so one edit sends its end message once.
    if (m_focused == focused) {
        return;
    }
    m_focused = focused;
    if (focused) {
        m_caret = m_text.size();
    } else if (!onEndEdit.empty() && !isDestroyed()) {
        SendUiMessage(node(), messageTarget, onEndEdit);
    }
}

int UiTextInput::AddListener(Listener listener) {
    const int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void UiTextInput::RemoveListener(int id) {
    std::erase_if(m_listeners, [id](const auto& p) { return p.first == id; });
}

void UiTextInput::Changed() {
    // n is fixed up front, so a listener added during the calls waits for the next change; the
    // second bound covers removals.
    for (std::size_t i = 0, n = m_listeners.size(); i < n && i < m_listeners.size(); ++i) {
        // Called through a copy, as a listener may remove itself or make the vector reallocate
        // while it runs.
        const Listener fn = m_listeners[i].second;
        if (fn) {
            fn(*this);
        }
    }
    // Checked after the listeners, since one of them may have destroyed the field.
    if (!isDestroyed() && !onValueChanged.empty()) {
        SendUiMessage(node(), messageTarget, onValueChanged);
    }
}

void UiTextInput::UpdateVisuals() {
    if (textComponent != nullptr) {
        textComponent->SetText(m_text);
    }
    if (placeholder != nullptr) {
        placeholder->SetActive(m_text.empty());
    }
}

void UiTextInput::Awake() {
    // The scene's text goes through the same filter as typed text.
    const std::string initial = m_text;
    // Takes a copy because AssignFiltered clears m_text before reading its argument. Changed is
    // not called for this initial text.
    AssignFiltered(initial);
    UpdateVisuals();
}

void UiTextInput::OnDisable() {
    // Ends the edit before the event system forgets the field.
    if (m_focused) {
        DeactivateInputField();
    }
    if (UiEventSystem* events = UiEventSystem::Of(world())) {
        events->Forget(this);
    }
}

void UiTextInput::Reflect(FieldVisitor& v) {
    v.Field("text", m_text);
    v.Field("characterLimit", characterLimit);
    // The type passes through the visitor as a name and is then looked up again; an unknown name
    // leaves contentType as it was.
    std::string type(kContentNames[static_cast<std::size_t>(contentType)]);
    v.Field("contentType", type);
    bool known = false;
    for (std::size_t k = 0; k < kContentNames.size(); ++k) {
        if (kContentNames[k] == type) {
            contentType = static_cast<TextContentType>(k);
            known = true;
        }
    }
    if (!known) {
        log::Warn("UiTextInput on '{}': unknown content type '{}', kept {}", node().name(), type,
                  kContentNames[static_cast<std::size_t>(contentType)]);
    }
    v.Field("interactable", interactable);
    v.Ref("textComponent", textComponent);
    v.Ref("placeholder", placeholder);
    v.Field("onValueChanged", onValueChanged);
    v.Field("onEndEdit", onEndEdit);
    v.Ref("messageTarget", messageTarget);
}

}  // namespace engine
