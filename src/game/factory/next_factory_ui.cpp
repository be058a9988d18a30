#include "game/factory/next_factory_ui.h"

#include "engine/scene/node.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_text.h"
#include "game/rules/big_integer.h"
#include "game/rules/number_handler.h"
#include "game/world/canvas_follow.h"

namespace game {

void NextFactoryUI::Awake() {
    thisTrans = &node();
    _myCanvas = node().GetComponentInParent<engine::Canvas>();
    if (engine::Node* price = node().FindDeep("Price")) {
        priceText = price->GetComponent<engine::UiText>();
    }
    // The label wakes with the placeholder it hangs in; when the factory has already made it the
    // next one to build, it stays up.
    if (!isVisible) {
        HideUI();
    }
}

void NextFactoryUI::Init(const engine::Vec3& _targetPosition) {
    targetPos = _targetPosition;
    isVisible = true;
    node().SetActive(true);
    localOffset = engine::Vec3(0.f, 2.f, 0.f);
}

void NextFactoryUI::HideUI() {
    isVisible = false;
    node().SetActive(false);
}

void NextFactoryUI::SetPrice(const BigInteger& price) {
    if (priceText != nullptr) {
        priceText->SetText(NumberHandler::GetString(price));
    }
}

void NextFactoryUI::LateUpdate() {
    if (isVisible) {
        PlaceOnCanvas(node(), _myCanvas, targetPos + localOffset);
    }
}

}  // namespace game
