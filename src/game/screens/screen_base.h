#pragma once

// The base of every two-dimensional screen: the HUD, the popups, the tutorial overlay and the
// loading screen. One lifecycle for all of them: InitScreen opens the screen (its content root,
// the first child of the screen's object, is shown and its sliding elements come in), input is
// accepted only once the screen is armed 0.1 s of real time after OnScreenLoadComplete, the
// per-frame UpdateInput runs while armed, every button of the screen's layout reports its click
// to ButtonClick, and ExitScreen closes it.
//
// Buttons reach their screen by themselves: a UiButton's press, release and click go up its
// hierarchy to the nearest screen above it (a button with an "onClick" message calls that named
// operation instead of ButtonClick). Screens tell buttons apart by identity or by name ("Back").
//
// Concrete screens keep their own instance (engine::Singleton<TheScreen>) and, when they override
// one InitScreen, bring the others back with `using ScreenBase::InitScreen;`.
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"
#include "engine/scene/routine.h"
#include "engine/ui/ui_button_handler.h"

namespace engine {
class Node;
class RectTransform;
class UiButton;
}  // namespace engine

namespace game {

class GuiMove;

class ScreenBase : public engine::Component, public engine::UiButtonHandler {
  public:
    // Real seconds between OnScreenLoadComplete and the screen taking input.
    static constexpr double kArmingDelaySeconds = 0.1;

    // The input gate: true while the screen is open and armed.
    bool isUpdateInput = false;
    // When set, the content root is hidden when the screen is first enabled and whenever it closes.
    bool disableScreenOnAwake = true;
    // When set, every accepted click is logged.
    bool isLogEnabled = false;
    // The elements that slide in on opening and out on closing.
    std::vector<GuiMove*> screenObjects;
    // Who opened the screen; set only by InitScreen(source).
    std::string callSource;

    // ---- the popup switch ----
    // World input (taps on the scene, camera panning) and most HUD buttons ignore the player while
    // it is set. Every screen sets and clears it through here and nowhere else.
    static void SetPopupPresent(bool present);
    static bool IsPopupPresent();

    // Creation hook: caches the layout transform and the content root.
    void Awake() override;
    // First-enable hook: hides the content root when disableScreenOnAwake is set.
    void Start() override;

    // Opens the screen with slides: InitScreen(false).
    virtual void InitScreen();
    // Shows the content root; the elements slide in (false) or are placed at once (true).
    virtual void InitScreen(bool placeAtOnce);
    // Stores who opened the screen and shows the content root; nothing moves.
    virtual void InitScreen(const std::string& source);
    // A text literal names a source too (rather than turning into a bool).
    void InitScreen(const char* source) { InitScreen(std::string(source)); }
    // Starts arming (StartUpdate).
    virtual void OnScreenLoadComplete();
    // Closes at once: the input gate goes off, the content root hides (if disableScreenOnAwake),
    // the elements slide out.
    virtual void ExitScreen();
    // The per-frame input check while armed; nothing in the base.
    virtual void UpdateInput();
    virtual void ButtonTouchDown(engine::UiButton* _button);
    virtual void ButtonTouchUP(engine::UiButton* _button);
    // The base part of click handling, called first by every override: logs clicks that arrive
    // while the screen is not armed as not active, and accepted ones when isLogEnabled is set.
    virtual void ButtonClick(engine::UiButton* _button);

    // The arming routine: 0.1 s of real time, then the input gate opens (unless the screen was
    // closed meanwhile).
    engine::Routine StartUpdate();
    // Calls UpdateInput every frame while armed.
    void Update() final;

    // Whether a button is the one named `name` (false for null).
    static bool IsButton(const engine::UiButton* button, std::string_view name);
    // The platform back key (Escape) was released this frame.
    bool BackKeyReleased() const;
    // Whether the content root is showing.
    bool isContentShowing() const;
    engine::Node* contentRoot() const { return screenBaseObj; }
    // A delayed close is waiting for the end of the frame.
    bool isExitPending() const { return m_exitPending; }

    bool OnUiButtonEvent(engine::UiButton& button, engine::UiButtonEvent event) override;
    void OnDisable() override;
    void Reflect(engine::FieldVisitor& v) override;

  protected:
    // The popups' close: at the end of this frame clear the popup switch, run
    // OnDelayedExitFlagCleared, the base close (ScreenBase::ExitScreen) and then
    // OnAfterDelayedExit. A close already waiting is not started twice, so two closing clicks in
    // one frame close once; opening the screen again before the frame ends calls the close off.
    void StartDelayedExit();
    engine::Routine DelayedExitScreen();
    // Between clearing the popup switch and the base close (the welcome-back screen's step).
    virtual void OnDelayedExitFlagCleared() {}
    // The screen's own after-close step.
    virtual void OnAfterDelayedExit() {}

    // The screen's layout transform and its content root (the first child).
    engine::RectTransform* trans = nullptr;
    engine::Node* screenBaseObj = nullptr;

  private:
    void ShowContent();
    void CancelPendingExit();

    bool m_opened = false;
    bool m_exitPending = false;
    engine::RoutineHandle m_exitRoutine;
    // Counts closes, so an arming routine started before a close does not arm the closed screen.
    unsigned m_closeCount = 0;
};

}  // namespace game
