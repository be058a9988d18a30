#pragma once

// The tutorial's step machine. A new player meets four guided sequences in the first factory:
// the onboarding (a truck arrives and loads, the production popup, then the distribution popup),
// the VIP customer (a free VIP truck and the two boosts offered with it), the thief (a thief
// raids the bay and the player taps it) and the angry customer (a badly loaded truck leaves
// angry and the player taps a worker to speed it up). The progress is one number, currState,
// 0 to 16, saved under "TutorialState" at every completed step; a restart resumes at the start
// of the sequence the player was in. The overlay of each step is the tutorial screen's.
//
// A saved step outside 0-16, or one the factories cannot support, is logged and resumed at the
// start of the nearest sequence that can run (or the tutorial ends), so no save traps a player.
//
// Scene fields: "finalCamPos".
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/world.h"
#include "game/world/tutorial_events.h"

namespace engine {
class Node;
}

namespace game {

class Truck;

class TutorialManager : public engine::Component,
                        public TutorialEvents,
                        public engine::Singleton<TutorialManager> {
  public:
    // The preference set to 1 when the last lesson is over.
    static constexpr std::string_view kAngryCustTutKey = "AngryCustTut";
    // The last step: nothing left to teach.
    static constexpr int kDoneState = tutorial_step::kDone;

    // The scene's manager (TutorialEvents::instance() is the same object seen as the seam).
    using engine::Singleton<TutorialManager>::instance;

    // The step, 0 to 16 (GlobalClass::tutorialStep follows it).
    int currState = 0;
    engine::Node* finalCamPos = nullptr;
    Truck* currTruck = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    // Start-up, after the saved step was loaded into currState.
    void InitTutorialManager();
    void SetTutorials(int _state) override;
    void SetNextTut() override;
    // Shows the overlay of the current step (a delayed call).
    void WaitBeforeTurorial();
    void CheckForTruckArrival() override;
    void CheckForTruckLoading() override;
    void CheckForVipTruckArival() override;
    void CheckForTruckExit() override;
    void CheckForTapWorker() override;
    void CheckToStartThief() override;
    void SpawnThiefForTutorial();
    void OnVipTutorialComplete() override;
    void OnVipTruckAtBay() override;
    void OnHideOnboarding() override;
    void InitCamAfterTutorials();
    void DestroyTutorialDelay();
    void OnTruckEnterTrigger(int triggerID, Truck* _currTruck);

    void SetCurrentState(int state) override;
    void ShowOverlay(int state) override;
    void CloseOverlay() override;
    bool IsOverlayTakingInput() const override;

    // The step machine has nothing left to teach (both later lessons are over).
    bool IsTutorialDone() const;

  private:
    // The one place the step changes: GlobalClass::tutorialStep follows it.
    void SetState(int state);
    // The saved step made safe to resume (see above); logs what it changes.
    int ResumableState(int saved, bool angryShown);
    // What entering `state` by completing the step before it does.
    void EnterState(int state);
    // The last step's entry: the tutorial ends and its objects go a second later.
    void FinishTutorial();
    // A delayed call in game time by name; a pending one of that name is replaced.
    void After(std::string_view name, float seconds, void (TutorialManager::*call)());
    void SetTimeScale(float scale);
    void CameraControlOn();
    void StartZoomOut();
    void SetAngryCustTutSaved();
    bool ReadAngryCustTut() const;

    // The thief lesson's thief is on its way or out: a second call (another VIP truck leaving
    // while the lesson is still on) sends no second one.
    bool thiefLessonStarted = false;
};

}  // namespace game
