#pragma once

// One step of the tutorial overlay, placed under the tutorial screen in the scene. Its scene
// fields say whether the character portrait shows, how fast the game runs while it shows (1
// leaves the time scale alone, 0 freezes the world until the step's button is pressed), whether
// the HUD's main buttons hide and world taps are blocked, a delay before it shows, a camera zoom,
// and three optional objects: the step's world-space group (with children "Pointer", the marker
// over the truck, thief or worker, and "CamPos", the camera shot), its interface content, and an
// extra object shown over the other screens. A child named "Button" holds the step's button.
//
// Scene fields: "showChar", "tutorialFreeze", "hideUIBtn", "blockTouchScript", "showDelay",
// "camFOV", "m_3DParent", "m_2DParent", "overLappingTutorial".
#include "engine/scene/component.h"

namespace engine {
class Node;
class UiButton;
}  // namespace engine

namespace game {

class TutorialState : public engine::Component {
  public:
    // The step's number: its place among the screen's steps.
    int tutIndex = 0;
    bool showChar = true;
    float tutorialFreeze = 1.f;
    bool hideUIBtn = false;
    bool blockTouchScript = false;
    // Seconds of game time between selecting the step and showing it.
    float showDelay = 0.f;
    // When not 0, the camera zooms smoothly to this size as the step shows.
    float camFOV = 0.f;
    engine::Node* m_3DParent = nullptr;
    engine::Node* m_2DParent = nullptr;
    engine::Node* overLappingTutorial = nullptr;
    // Found by InitState under m_3DParent and the step's "Button" child.
    engine::Node* pointerGo = nullptr;
    engine::Node* camPos = nullptr;
    engine::UiButton* buttonObj = nullptr;

    // Takes the step's number and finds its pointer, camera shot and button.
    void InitState(int index);
    // Shows the step's own object, then its world group and its overlapping object where set.
    void ShowAll();
    // Hides the world group and the overlapping object where set, then the step's own object.
    void DisableAll();

    void Reflect(engine::FieldVisitor& v) override;
};

}  // namespace game
