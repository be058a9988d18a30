/*
 * Shows a line's boost progress as a screen bar that follows the line in the world. Start collects
 * the images and finds the line, whose boost code then sets the fill and asks for the meter
 * through OnBoost. LateUpdate acts on that request: showMeter says the meter is wanted, isVisible
 * whether its images are enabled now.
 */
#include "game/factory/process_fill_ui.h"

#include <algorithm>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_image.h"
#include "game/factory/process_line.h"
#include "game/world/canvas_follow.h"

namespace game {

namespace {
// How far above localOffset the meter sits.
constexpr float kMeterLift = 0.5f;
}  // namespace

void ProcessFillUI::Reflect(engine::FieldVisitor& v) {
    v.Field("localOffset", localOffset);
    v.Field("screenOffset", screenOffset);
    v.Ref("fillMeter", fillMeter);
}

void ProcessFillUI::Start() {
    thisLine = node().GetComponentInParent<ProcessLine>();
    _myCanvas = node().GetComponentInParent<engine::Canvas>();
    thisTrans = &node();
    node().GetComponentsInChildren(m_images, true);
    // Kept index for index with m_images, since ApplyTint pairs the two lists.
    m_imageAlpha.clear();
    for (const engine::UiImage* image : m_images) {
        m_imageAlpha.push_back(image->color.a);
    }
    if (fillMeter == nullptr && !m_images.empty()) {
        fillMeter = m_images.back();
    }
    if (fillMeter != nullptr) {
        thisColor = fillMeter->color;
        fillMeter->fillAmount = m_fill;
    }
    if (thisLine != nullptr) {
        thisRenderer = thisLine->conveyorRender;
        targetTransform = &thisLine->node();
    }
    HideMeter();
    localOffset.y += kMeterLift;
}

// The value is kept even without a bar image, because the line reads it back to time its boost.
void ProcessFillUI::SetFillAmount(float fill) {
    m_fill = std::clamp(fill, 0.f, 1.f);
    if (fillMeter != nullptr) {
        fillMeter->fillAmount = m_fill;
    }
}

void ProcessFillUI::ShowMeter() {
    for (engine::UiImage* image : m_images) {
        image->SetEnabled(true);
    }
    isVisible = true;
}

void ProcessFillUI::HideMeter() {
    for (engine::UiImage* image : m_images) {
        image->SetEnabled(false);
    }
    isVisible = false;
}

// Scales from the alphas saved in Start, not the current ones, so a tint of 0 can be undone: an
// image saved at 0.6 goes to 0 on cool-down and back to 0.6 on the next boost.
void ProcessFillUI::ApplyTint() {
    for (std::size_t i = 0; i < m_images.size(); ++i) {
        m_images[i]->color.a = m_imageAlpha[i] * thisColor.a;
    }
    if (fillMeter != nullptr) {
        fillMeter->color = thisColor;
    }
}

void ProcessFillUI::OnBoost() {
    SetFillAmount(0.f);
    showMeter = true;
    thisColor.a = 1.f;
    ApplyTint();
}

void ProcessFillUI::OnCoolDown() {
    thisColor.a = 0.f;
    ApplyTint();
}

void ProcessFillUI::OnBoostCompleted() {
    showMeter = false;
    HideMeter();
}

void ProcessFillUI::LateUpdate() {
    // Start sets thisLine and targetTransform together, so this null check covers both.
    if (thisLine == nullptr || !thisLine->isUnlocked || !showMeter) {
        return;
    }
    if (thisRenderer == nullptr || !thisRenderer->isVisible()) {
        if (isVisible) {
            HideMeter();
        }
        return;
    }
    if (!isVisible) {
        ShowMeter();
    }
    PlaceOnCanvas(*thisTrans, _myCanvas, targetTransform->TransformPoint(localOffset), screenOffset);
    m_canvasPosition = thisTrans->localPosition();
}

}  // namespace game
