#pragma once

// The tutorial overlay: shows one step (TutorialState) of the tutorial at a time, with the
// character portrait, the step's pointer placed over the truck, thief or worker the step is
// about, its camera shot and zoom, its slow-down or freeze, and its button, whose press completes
// the step (TutorialManager::SetNextTut). The steps are the screen's TutorialState children in
// hierarchy order: the n-th is step n. When the tutorial has nothing left to teach, the screen
// removes itself and every tutorial object (DestroyTutorials).
//
// Scene fields, besides the screen's: "charBase", "charImage", "charSprites" (sprite names),
// "overLapTutBase".
//
// What the scene content must respect:
// - every step's world group (m_3DParent) sits under one common root object, which
//   DestroyTutorials removes with them (it finds the root as the parent of step 1's group);
//   every overlapping object sits under overLapTutBase;
// - a step sets the popup switch to its blockTouchScript when it shows, so a step shown over an
//   open popup (the production and distribution steps) blocks world taps like the popup does;
// - the pointer of steps 1, 13 and 15 is placed over the first truck, thief or worker of the
//   factory on screen and follows it while the step shows; other steps' pointers stay where the
//   scene puts them;
// - a step that hides the HUD's main buttons gets them back when the overlay closes.
#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "game/screens/screen_base.h"

namespace engine {
class Node;
class UiButton;
class UiImage;
}  // namespace engine

namespace game {

class TutorialState;

class TutorialScreen : public ScreenBase, public engine::Singleton<TutorialScreen> {
  public:
    engine::Node* charBase = nullptr;
    engine::UiImage* charImage = nullptr;
    std::vector<std::string> charSprites;
    // Every step under the screen, inactive ones included, in hierarchy order.
    std::vector<TutorialState*> states;
    // The step shown, or last shown.
    TutorialState* currState = nullptr;
    engine::Node* overLapTutBase = nullptr;

    // Registers the screen and collects its steps.
    void Awake() override;
    // Numbers every step and hides it.
    void Start() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    // Selects step `_currStateId` and shows it (after its delay); the step already current is
    // ignored, even while hidden.
    void SetTutorialState(int _currStateId);
    // Shows the selected step.
    void ShowState();
    // Hides the current step's objects.
    void HideCurrTutorial();
    // Shows the portrait with a randomly chosen sprite, or hides it.
    void ChangeCharTexture(bool _showChar);
    // Removes the tutorial's objects: the root of the steps' world groups, the overlapping
    // objects' parent and the screen itself.
    void DestroyTutorials();

    using ScreenBase::InitScreen;
    void InitScreen() override;
    void OnScreenLoadComplete() override;
    // Closes the overlay at the end of the frame; the step does not change.
    void ExitScreen() override;
    void ButtonClick(engine::UiButton* _button) override;

    // Keeps the shown step's pointer over what it points at while that moves.
    void LateUpdate() override;

  private:
    void PlacePointer(TutorialState& step);
    void ShowHudButtons(bool show);

    // What the shown step's pointer follows, and how high above it.
    engine::Node* m_pointerTarget = nullptr;
    float m_pointerHeight = 0.f;
    // The shown step hid the HUD's main buttons: closing the overlay brings them back.
    bool m_hidHudButtons = false;
};

}  // namespace game
