/*
 * Finds one step's scene objects by name and switches them on and off together. InitState has to
 * run first, as the pointer, camera shot and button are null until then.
 */
#include "game/tutorial/tutorial_state.h"

#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"

namespace game {

namespace {

// Accepts null, so steps without a world group or overlapping object need no checks of their own.
void SetActive(engine::Node* node, bool active) {
    if (node != nullptr) {
        node->SetActive(active);
    }
}

}  // namespace

void TutorialState::InitState(int index) {
    tutIndex = index;
    if (m_3DParent != nullptr) {
        camPos = m_3DParent->Find("CamPos");
        pointerGo = m_3DParent->Find("Pointer");
    }
    // Without this child buttonObj stays null and no press can match the step, so something other
    // than a button has to complete it.
    if (engine::Node* button = node().Find("Button")) {
        buttonObj = button->GetComponentInChildren<engine::UiButton>(true);
    }
}

void TutorialState::ShowAll() {
    node().SetActive(true);
    SetActive(m_3DParent, true);
    SetActive(overLappingTutorial, true);
}

void TutorialState::DisableAll() {
    SetActive(m_3DParent, false);
    SetActive(overLappingTutorial, false);
    node().SetActive(false);
}

void TutorialState::Reflect(engine::FieldVisitor& v) {
    v.Field("showChar", showChar);
    v.Field("tutorialFreeze", tutorialFreeze);
    v.Field("hideUIBtn", hideUIBtn);
    v.Field("blockTouchScript", blockTouchScript);
    v.Field("showDelay", showDelay);
    v.Field("camFOV", camFOV);
    v.Ref("m_3DParent", m_3DParent);
    v.Ref("m_2DParent", m_2DParent);
    v.Ref("overLappingTutorial", overLappingTutorial);
}

}  // namespace game
