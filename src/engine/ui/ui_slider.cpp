/*
 * Keeps a slider's value within its range and mirrors it in the fill and handle anchors. A drag
 * passes from DragTo through SetNormalizedValue to SetValue, which updates the visuals and then
 * notifies, so listeners see the nodes already moved. SetValueWithoutNotify and Awake skip the
 * notification.
 */
#include "engine/ui/ui_slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button_handler.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_layout.h"

namespace engine {

float UiSlider::Constrain(float v) const {
    // std::clamp needs ordered bounds, and minValue may be the larger one.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) {
        v = std::round(v);
    }
    return v;
}

void UiSlider::SetValue(float v) {
    const float next = Constrain(v);
    // Compared after constraining: with whole numbers from 0 to 10, a drag from 2.9 to 3.2 stays
    // at 3 and notifies nobody.
    if (next == m_value) {
        return;
    }
    m_value = next;
    UpdateVisuals();
    Notify();
}

void UiSlider::SetValueWithoutNotify(float v) {
    m_value = Constrain(v);
    UpdateVisuals();
}

float UiSlider::normalizedValue() const {
    if (maxValue == minValue) {
        return 0.f;
    }
    // Holds for a reversed range too: from 10 to 0, a value of 7.5 gives -2.5 / -10 = 0.25.
    return std::clamp((m_value - minValue) / (maxValue - minValue), 0.f, 1.f);
}

void UiSlider::SetNormalizedValue(float normalized) {
    SetValue(minValue + (maxValue - minValue) * std::clamp(normalized, 0.f, 1.f));
}

void UiSlider::DragTo(const Vec2& screenPoint) {
    const UiRect r = UiLayout::ElementOf(node()).screenRect;
    if (r.width() <= 0.f) {
        return;
    }
    // On a slider from x 100 to 300, a touch at 150 gives 0.25; touches beyond either end clamp to
    // 0 or 1.
    SetNormalizedValue((screenPoint.x - r.xMin) / r.width());
}

int UiSlider::AddListener(Listener listener) {
    const int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void UiSlider::RemoveListener(int id) {
    std::erase_if(m_listeners, [id](const auto& p) { return p.first == id; });
}

void UiSlider::Notify() {
    // Listeners may add or remove others while running: n leaves new ones out of this round, and
    // the size check stops at a shortened list.
    for (std::size_t i = 0, n = m_listeners.size(); i < n && i < m_listeners.size(); ++i) {
        // The copy stays alive if the listener removes itself.
        const Listener fn = m_listeners[i].second;
        if (fn) {
            fn(*this);
        }
    }
    // A listener may have destroyed the slider.
    if (!isDestroyed() && !onValueChanged.empty()) {
        SendUiMessage(node(), onValueChangedTarget, onValueChanged);
    }
}

void UiSlider::UpdateVisuals() {
    const float n = normalizedValue();
    if (fillRect != nullptr) {
        if (auto* rt = fillRect->GetComponent<RectTransform>()) {
            rt->anchorMin.x = 0.f;
            rt->anchorMax.x = n;
        }
    }
    if (handleRect != nullptr) {
        if (auto* rt = handleRect->GetComponent<RectTransform>()) {
            // Equal anchors leave no span, so the handle's width comes from its sizeDelta alone.
            rt->anchorMin.x = n;
            rt->anchorMax.x = n;
        }
    }
}

void UiSlider::Awake() {
    // Reflect hands m_value to the visitor without constraining it.
    m_value = Constrain(m_value);
    UpdateVisuals();
}

void UiSlider::OnDisable() {
    if (UiEventSystem* events = UiEventSystem::Of(world())) {
        events->Forget(this);
    }
}

void UiSlider::Reflect(FieldVisitor& v) {
    v.Field("minValue", minValue);
    v.Field("maxValue", maxValue);
    v.Field("value", m_value);
    v.Field("wholeNumbers", wholeNumbers);
    v.Field("interactable", interactable);
    v.Ref("fillRect", fillRect);
    v.Ref("handleRect", handleRect);
    v.Field("onValueChanged", onValueChanged);
    v.Ref("onValueChangedTarget", onValueChangedTarget);
}

}  // namespace engine
