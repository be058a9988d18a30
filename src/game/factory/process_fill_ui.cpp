#include "game/factory/process_fill_ui.h"

#include <algorithm>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/factory/process_line.h"

namespace game {

namespace {
// How far above localOffset the meter sits.
constexpr float kMeterLift = 0.5f;
}  // namespace

void ProcessFillUI::Reflect(engine::FieldVisitor& v) {
    v.Field("localOffset", localOffset);
    v.Ref("fillMeter", fillMeter);
    v.Field("canvasSize", canvasSize);
    v.Field("thisColor", thisColor);
}

void ProcessFillUI::Start() {
    thisLine = node().GetComponentInParent<ProcessLine>();
    thisTrans = &node();
    if (thisLine != nullptr) {
        thisRenderer = thisLine->conveyorRender;
        targetTransform = &thisLine->node();
    }
    HideMeter();
    localOffset.y += kMeterLift;
}

void ProcessFillUI::SetFillAmount(float fill) {
    m_fill = std::clamp(fill, 0.f, 1.f);
}

void ProcessFillUI::ShowMeter() {
    if (fillMeter != nullptr) {
        fillMeter->SetActive(true);
    }
    isVisible = true;
}

void ProcessFillUI::HideMeter() {
    if (fillMeter != nullptr) {
        fillMeter->SetActive(false);
    }
    isVisible = false;
}

void ProcessFillUI::OnBoost() {
    SetFillAmount(0.f);
    showMeter = true;
    thisColor.a = 1.f;
}

void ProcessFillUI::OnCoolDown() {
    thisColor.a = 0.f;
}

void ProcessFillUI::OnBoostCompleted() {
    showMeter = false;
    HideMeter();
}

void ProcessFillUI::LateUpdate() {
    if (thisLine == nullptr || !thisLine->isUnlocked || !showMeter) {
        return;
    }
    const engine::Camera* camera = engine::Camera::main(world());
    if (thisRenderer == nullptr || camera == nullptr || !thisRenderer->isVisible()) {
        if (isVisible) {
            HideMeter();
        }
        return;
    }
    if (!isVisible) {
        ShowMeter();
    }
    const engine::Vec3 worldPoint = targetTransform->TransformPoint(localOffset);
    const engine::Vec3 viewport = camera->WorldToViewportPoint(worldPoint);
    m_canvasPosition = {(viewport.x - 0.5f) * canvasSize.x, (viewport.y - 0.5f) * canvasSize.y, 0.f};
    thisTrans->SetLocalPosition(m_canvasPosition);
}

}  // namespace game
