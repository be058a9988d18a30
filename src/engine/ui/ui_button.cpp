/*
 * Runs a button's click from its listeners to the scene handlers and keeps its graphic tinted.
 * Click walks the button's own listeners, tells the world's UiEventSystem, then either sends the
 * onClick message or bubbles the event up the nodes. Outside code may run at each stage, so
 * destruction is checked between them and listener slots stay put while m_dispatching is above
 * zero. Enabling claims the graphic's tint; disabling gives it back and drops a press in progress.
 */
#include "engine/ui/ui_button.h"

#include "engine/scene/world.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_image.h"

namespace engine {

const std::string& UiButton::name() const {
    return node().name();
}

int UiButton::AddListener(Listener listener) {
    const int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void UiButton::RemoveListener(int id) {
    // Removal marks the slot with id 0, which no listener gets since ids start at 1. Erasing waits
    // while a Click is looping, because it would shift the entries under that loop's index.
    for (auto& [lid, fn] : m_listeners) {
        if (lid == id) {
            lid = 0;
            fn = nullptr;
        }
    }
    if (m_dispatching == 0) {
        std::erase_if(m_listeners, [](const auto& p) { return p.first == 0; });
    }
}

void UiButton::RemoveAllListeners() {
    for (auto& [lid, fn] : m_listeners) {
        lid = 0;
        fn = nullptr;
    }
    if (m_dispatching == 0) {
        m_listeners.clear();
    }
}

bool UiButton::Click() {
    if (!isActiveAndEnabled() || !interactable) {
        return false;
    }
    // A counter rather than a flag: a listener may click this button again, and only the outermost
    // Click may erase the emptied slots.
    ++m_dispatching;
    // Listeners added during the click hear the next one.
    for (std::size_t i = 0, n = m_listeners.size(); i < n; ++i) {
        if (m_listeners[i].first != 0 && m_listeners[i].second) {
            // A copy: the listener may add listeners and move the list.
            const Listener fn = m_listeners[i].second;
            fn(*this);
        }
    }
    --m_dispatching;
    if (m_dispatching == 0) {
        std::erase_if(m_listeners, [](const auto& p) { return p.first == 0; });
    }
    if (isDestroyed()) {
        return true;
    }
    if (UiEventSystem* events = UiEventSystem::Of(world())) {
        events->NotifyClick(*this);
    }
    if (isDestroyed()) {
        return true;
    }
    if (!onClick.empty()) {
        SendUiMessage(node(), onClickTarget, onClick);
    } else {
        Bubble(UiButtonEvent::Click);
    }
    return true;
}

void UiButton::Bubble(UiButtonEvent event) {
    for (Node* n = &node(); n != nullptr; n = n->parent()) {
        for (std::size_t i = 0; i < n->componentCount(); ++i) {
            Component* c = n->GetComponentAt(i);
            if (c->isDestroyed() || !c->isActiveAndEnabled()) {
                continue;
            }
            if (auto* handler = dynamic_cast<UiButtonHandler*>(c)) {
                if (handler->OnUiButtonEvent(*this, event)) {
                    return;
                }
            }
        }
    }
}

Color UiButton::currentTint() const {
    if (!interactable) {
        return disabledColor;
    }
    return isPressed() ? pressedColor : normalColor;
}

UiImage* UiButton::graphic() const {
    return targetGraphic != nullptr ? targetGraphic : node().GetComponent<UiImage>();
}

void UiButton::OnEnable() {
    // Remembered, because targetGraphic may change while enabled and OnDisable must release the
    // image that was claimed.
    m_tinted = graphic();
    if (m_tinted != nullptr) {
        m_tinted->m_tintSource = this;
    }
}

void UiButton::OnDisable() {
    // Another button sharing the image may have claimed it since; that claim is left alone.
    if (m_tinted != nullptr && m_tinted->m_tintSource == this) {
        m_tinted->m_tintSource = nullptr;
    }
    m_tinted = nullptr;
    m_pressed = false;
    m_pointerOver = false;
    if (UiEventSystem* events = UiEventSystem::Of(world())) {
        events->Forget(this);
    }
}

void UiButton::Reflect(FieldVisitor& v) {
    v.Field("interactable", interactable);
    v.Field("normalColor", normalColor);
    v.Field("pressedColor", pressedColor);
    v.Field("disabledColor", disabledColor);
    v.Ref("targetGraphic", targetGraphic);
    v.Field("onClick", onClick);
    v.Ref("onClickTarget", onClickTarget);
}

}  // namespace engine
