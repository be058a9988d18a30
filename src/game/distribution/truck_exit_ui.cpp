/*
 * Shows an amount of money that climbs from a fixed world point and then returns itself to its
 * pool. The pool's create message makes the label look up its owner, Init gives it text, start
 * point and renderer, and LateUpdate moves it until it is too high or the renderer is out of view.
 */
#include "game/distribution/truck_exit_ui.h"

#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_text.h"
#include "game/distribution/truck_exit_ui_pool.h"
#include "game/world/canvas_follow.h"

namespace game {

void TruckExitUI::Awake() {
    if (node().childCount() > 1) {
        creditText = node().GetChild(1)->GetComponent<engine::UiText>();
    }
    thisTrans = &node();
    _myCanvas = node().GetComponentInParent<engine::Canvas>();
}

void TruckExitUI::OnMessage(std::string_view message) {
    if (message == TruckExitUIPool::kCreateMessage) {
        OnUIPoolCreate(node().GetComponentInParent<TruckExitUIPool>());
    }
}

void TruckExitUI::OnUIPoolCreate(TruckExitUIPool* pool) {
    _pool = pool;
}

void TruckExitUI::Init(engine::MeshRenderer* _truckRenderer, std::string_view score,
                       const engine::Vec3& _targetPosition) {
    isVisible = true;
    if (creditText != nullptr) {
        creditText->SetText(score);
    }
    targetPos = _targetPosition;
    truckRenderer = _truckRenderer;
    localOffset = engine::Vec3(0.f, kStartHeight, 0.f);
}

void TruckExitUI::LateUpdate() {
    if (!isVisible) {
        return;
    }
    // Going from 2 to 12 at 0.2 a frame takes about 50 frames, so the duration follows the frame
    // rate.
    if (truckRenderer != nullptr && truckRenderer->isVisible() && localOffset.y <= kTopHeight) {
        const engine::Vec3 point = targetPos + localOffset;
        localOffset.y += kRisePerFrame;
        PlaceOnCanvas(node(), _myCanvas, point);
    } else {
        HideMeter();
    }
}

void TruckExitUI::HideMeter() {
    // Cleared first, so LateUpdate does not release the label a second time.
    isVisible = false;
    if (_pool != nullptr) {
        _pool->ReleaseInstance(&node());
    }
}

}  // namespace game
