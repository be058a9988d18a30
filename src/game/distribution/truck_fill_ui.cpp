/*
 * Keeps a fill meter placed over a standing truck and switches its images with the truck's
 * visibility. Init binds the truck and empties the meter, SetFill receives the progress from
 * outside, and LateUpdate does the placing.
 */
#include "game/distribution/truck_fill_ui.h"

#include <algorithm>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_image.h"
#include "game/distribution/truck.h"
#include "game/world/canvas_follow.h"

namespace game {

void TruckFillUI::Reflect(engine::FieldVisitor& v) {
    v.Field("localOffset", localOffset);
    v.Field("screenOffset", screenOffset);
    v.Ref("fillMeter", fillMeter);
}

void TruckFillUI::Awake() {
    if (thisTruck == nullptr) {
        thisTruck = node().GetComponentInParent<Truck>();
    }
    _myCanvas = node().GetComponentInParent<engine::Canvas>();
    node().GetComponentsInChildren(m_images, true);
    if (fillMeter == nullptr && !m_images.empty()) {
        fillMeter = m_images.front();
    }
    // Must follow the image search, since hiding only reaches the images collected in m_images.
    HideMeter();
    localOffset.y += 0.5f;
}

void TruckFillUI::Init(Truck* _base) {
    thisTruck = _base;
    // With a null truck the target is null too, and LateUpdate then does nothing.
    targetTransform = _base != nullptr ? &_base->node() : nullptr;
    truckRenderer = _base != nullptr ? _base->GetRenderer() : nullptr;
    SetFill(0.f);
}

void TruckFillUI::ShowMeter() {
    isVisible = true;
    for (engine::UiImage* image : m_images) {
        image->SetEnabled(true);
    }
}

void TruckFillUI::HideMeter() {
    isVisible = false;
    for (engine::UiImage* image : m_images) {
        image->SetEnabled(false);
    }
}

void TruckFillUI::SetFill(float amount) {
    if (fillMeter != nullptr) {
        // Progress that overshoots the last step, such as 1.02, shows as a full meter.
        fillMeter->fillAmount = std::clamp(amount, 0.f, 1.f);
    }
}

float TruckFillUI::fill() const {
    return fillMeter != nullptr ? fillMeter->fillAmount : 0.f;
}

void TruckFillUI::LateUpdate() {
    // A driving truck returns here without hiding anything, so a meter still shown stays where it
    // was until HideMeter is called.
    if (thisTruck == nullptr || targetTransform == nullptr || thisTruck->isMoving) {
        return;
    }
    if (truckRenderer != nullptr && truckRenderer->isVisible()) {
        if (!isVisible) {
            ShowMeter();
        }
        PlaceOnCanvas(node(), _myCanvas, targetTransform->TransformPoint(localOffset), screenOffset);
    } else {
        HideMeter();
    }
}

}  // namespace game
