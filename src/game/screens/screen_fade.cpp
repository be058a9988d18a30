/*
 * Drives a full-screen fade with two coroutines that step the alpha once per frame and share one
 * routine handle. The current alpha is the only progress kept, so a fade that interrupts the other
 * carries on from the opacity already reached. Touch blocking goes on before the first step of a
 * fade-in and comes off only after the last step of a fade-out.
 */
#include "game/screens/screen_fade.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/physics/box_collider.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/ui/ui_image.h"

namespace game {

void ScreenFade::Start() {
    if (auto* renderer = node().GetComponent<engine::MeshRenderer>()) {
        thisMaterial = &renderer->material();
    }
    m_image = node().GetComponent<engine::UiImage>();
    m_collider = node().GetComponent<engine::BoxCollider>();
    if (thisMaterial == nullptr && m_image == nullptr) {
        engine::log::Warn("ScreenFade on '{}' has neither a renderer nor an image to fade", node().name());
    }
    screenFade = this;
}

void ScreenFade::OnDestroy() {
    // A fade that started later may have replaced this one, and its entry must survive.
    if (screenFade == this) {
        screenFade = nullptr;
    }
}

float ScreenFade::alpha() const {
    // The material wins when both exist; SetAlpha writes both, so they stay equal during a fade.
    if (thisMaterial != nullptr) {
        return thisMaterial->color.a;
    }
    return m_image != nullptr ? m_image->color.a : 0.f;
}

void ScreenFade::SetAlpha(float a) {
    // Kept inside 0..1, so a fade-out after a fade-in ends exactly transparent.
    a = std::clamp(a, 0.f, 1.f);
    if (thisMaterial != nullptr) {
        thisMaterial->color.a = a;
    }
    if (m_image != nullptr) {
        m_image->color.a = a;
    }
}

void ScreenFade::SetBlocking(bool blocking) {
    if (m_collider != nullptr) {
        m_collider->SetEnabled(blocking);
    }
    if (m_image != nullptr) {
        m_image->raycastTarget = blocking;
    }
}

void ScreenFade::ShowFadeInEffect() {
    // One fade at a time: the other direction stops.
    StopRoutine(m_fade);
    m_fade = StartRoutine(FadeIn());
}

void ScreenFade::ShowFadeOutEffect() {
    StopRoutine(m_fade);
    m_fade = StartRoutine(FadeOut());
}

engine::Routine ScreenFade::FadeIn() {
    SetBlocking(true);
    while (alpha() < 1.f) {
        // The step is per frame, not per second: 0.01 from transparent takes about 100 frames,
        // whatever the frame rate.
        SetAlpha(alpha() + fadeRate);
        co_await engine::NextFrame{};
    }
}

engine::Routine ScreenFade::FadeOut() {
    while (alpha() > 0.f) {
        SetAlpha(alpha() - fadeRate);
        co_await engine::NextFrame{};
    }
    SetBlocking(false);
}

void ScreenFade::Reflect(engine::FieldVisitor& v) {
    v.Field("fadeRate", fadeRate);
}

}  // namespace game
