/*
 * Leads the player through numbered lesson steps held in currState and mirrored in GlobalClass.
 * InitTutorialManager turns the saved step into one that can be resumed and schedules its first
 * overlay or thief. From then on SetNextTut advances one step, saves it and lets EnterState carry
 * out its effects, while the CheckFor methods and other callbacks react to game events, some of
 * them only at a certain step. TutorialScreen draws the overlays, indexed by step number. The
 * tutorial counts as done only when the last step is reached and the angry-customer flag is set.
 */
#include "game/tutorial/tutorial_manager.h"

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_worker.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/tutorial/tutorial_screen.h"
#include "game/tutorial/tutorial_state.h"
#include "game/world/analytic_manager.h"
#include "game/world/camera_move.h"
#include "game/world/global_class.h"
#include "services/prefs/preference_store.h"

namespace game {

namespace {

// The first step of each sequence: onboarding, VIP customer, thief, angry customer.
using tutorial_step::kAngryStart;
using tutorial_step::kOnboardingStart;
using tutorial_step::kThiefStart;
using tutorial_step::kVipStart;
// Seconds of game time before a resumed sequence shows its first overlay.
constexpr float kStartDelay = 4.f;
// Seconds before the thief of a resumed thief lesson comes, and after a VIP truck left.
constexpr float kResumedThiefDelay = 10.f;
constexpr float kThiefDelay = 2.f;

}  // namespace

void TutorialManager::Awake() {
    RegisterInstance(this);
    RegisterEvents(this);
}

void TutorialManager::OnDestroy() {
    UnregisterInstance(this);
    UnregisterEvents(this);
}

void TutorialManager::Reflect(engine::FieldVisitor& v) {
    v.Ref("finalCamPos", finalCamPos);
}

// Keeps currState and its global copy equal, so steps should change only through here. It neither
// saves the step nor shows an overlay, and setting the same step again logs nothing.
void TutorialManager::SetState(int state) {
    if (state != currState) {
        engine::log::Info("Tutorial step {} at {:.1f} s of game time", state, world().time().time());
    }
    currState = state;
    GlobalClass::tutorialStep = state;
}

void TutorialManager::SetCurrentState(int state) {
    SetState(state);
}

// Maps a saved step to one whose lesson can really be given, or to kDoneState when it cannot. The
// range is corrected first, so -2 becomes kOnboardingStart and a value past the end becomes
// kDoneState; the later checks depend on that. Only the return value carries the result, and
// currState is left alone.
int TutorialManager::ResumableState(int saved, bool angryShown) {
    int state = saved;
    if (state < 0) {
        engine::log::Warn("TutorialManager: saved tutorial state {} is below 0; the onboarding starts again",
                          saved);
        state = kOnboardingStart;
    } else if (state > kDoneState) {
        engine::log::Warn("TutorialManager: saved tutorial state {} is above {}; the tutorial ends", saved,
                          kDoneState);
        state = kDoneState;
    }
    const FactoryBase* first = GameplayManager::FirstFactory();
    const GameplayManager* manager = GameplayManager::instance();
    // This check also protects the ones below: once it is passed, a state under kDoneState
    // guarantees that first is not null, which is why they test the state before using the
    // pointer.
    if (state < kDoneState && (first == nullptr || manager == nullptr || manager->factoryUnlocked < 1)) {
        engine::log::Warn("TutorialManager: no first factory to teach in (saved state {}); the tutorial ends",
                          saved);
        return kDoneState;
    }
    if (state == kAngryStart + 1) {
        // Its overlay was shown on entry; the sequence resumes where it starts.
        engine::log::Info("TutorialManager: saved tutorial state {} resumes the angry-customer lesson at {}",
                          saved, kAngryStart);
        state = kAngryStart;
    }
    if (state >= kThiefStart && state < kDoneState && first->GetLoadingArea() == nullptr) {
        engine::log::Warn(
            "TutorialManager: the first factory has no loading bay for the lessons of state {}; "
            "the tutorial ends",
            saved);
        return kDoneState;
    }
    if (state >= kAngryStart && state < kDoneState && first->currWorkerCountUpgrade < 1) {
        // The lesson is about tapping a worker: with none it could never end.
        engine::log::Warn(
            "TutorialManager: the first factory has no worker for the lesson of state {}; the tutorial ends",
            saved);
        return kDoneState;
    }
    // This only logs; InitTutorialManager sets and saves the missing flag. A saved value above
    // kDoneState was already reported at the top.
    if (state == kDoneState && !angryShown && saved <= kDoneState) {
        engine::log::Info("TutorialManager: the tutorial's last step was saved but not its end; it ends now");
    }
    return state;
}

// Resumes the tutorial from the step found in currState, so the saved step must have been put
// there before this call.
void TutorialManager::InitTutorialManager() {
    const bool angrySaved = ReadAngryCustTut();
    const int saved = currState;
    int state = ResumableState(saved, angrySaved);
    bool angryShown = angrySaved;
    if (state == kDoneState && !angryShown) {
        // Nothing is left to teach: the end step's flags and key, so workers no longer wait.
        angryShown = true;
        SetAngryCustTutSaved();
    }
    // Writes back only a step that ResumableState changed. The return to a lesson's first step
    // further down is not saved.
    if (state != saved) {
        GameplayManager* manager = GameplayManager::instance();
        if (manager != nullptr) {
            manager->SaveTutorialState(state);
        }
    }
    SetState(state);

    // 1-3: an interrupted onboarding or VIP lesson starts again from its first step.
    if (state <= 8) {
        // A saved step 5, for example, restarts at kOnboardingStart, and a saved step 10 falls in
        // the next branch and restarts at kVipStart. In both cases the stored step keeps its value
        // until a later one is saved.
        SetState(kOnboardingStart);
        AnalyticManager::Event("started_onboarding_tutorial");
        After("WaitBeforeTurorial", kStartDelay, &TutorialManager::WaitBeforeTurorial);
        GlobalClass::isTutorialActive = true;
    } else if (state <= 12) {
        SetState(kVipStart);
        After("WaitBeforeTurorial", kStartDelay, &TutorialManager::WaitBeforeTurorial);
        GlobalClass::isTutorialActive = true;
    } else {
        GlobalClass::isTutorialActive = false;
    }
    // 4.
    GlobalClass::isThiefTutShown = currState > kThiefStart;
    GlobalClass::isAngryCustTutShown = angryShown;
    // 5. Nothing left to teach.
    if (GlobalClass::isThiefTutShown && GlobalClass::isAngryCustTutShown) {
        // Both flags are needed. With the thief lesson behind and the angry-customer lesson still
        // to come, the code goes on below without a timer, and CheckForTruckExit shows the overlay
        // when a truck leaves.
        SetState(kDoneState);
        After("InitCamAfterTutorials", 0.5f, &TutorialManager::InitCamAfterTutorials);
        DestroyTutorialDelay();
        return;
    }
    // The lessons are given in the first factory: a player resuming them elsewhere is brought there.
    GameplayManager* manager = GameplayManager::instance();
    // This comes after the return for a finished tutorial, so a player with nothing left to learn
    // stays in the current factory.
    if (manager != nullptr && manager->currFactoryIndex != 0 &&
        manager->currFactory != GameplayManager::FirstFactory()) {
        engine::log::Info("TutorialManager: the tutorial resumes at state {} in the first factory",
                          currState);
        manager->SwitchFactory(0, true, false);
    }
    // 6. The thief lesson starts again with a new thief.
    if (currState == kThiefStart) {
        // Set before the delay starts, so that CheckToStartThief sends no second thief while this
        // one is still on its way.
        thiefLessonStarted = true;
        After("SpawnThiefForTutorial", kResumedThiefDelay, &TutorialManager::SpawnThiefForTutorial);
    }
}

// Jumps to a step and shows its overlay at once. Unlike SetNextTut it neither saves the step nor
// runs EnterState; a step at or past kDoneState closes the overlay and gives the camera back after
// a second.
void TutorialManager::SetTutorials(int _state) {
    SetState(_state);
    if (_state >= kDoneState) {
        GlobalClass::isTutorialActive = false;
        After("InitCamAfterTutorials", 1.f, &TutorialManager::InitCamAfterTutorials);
        CloseOverlay();
        return;
    }
    ShowOverlay(_state);
}

// Moves exactly one step on. The new step is saved before EnterState runs, so a game closed during
// its effects has the new step stored, not the old one.
void TutorialManager::SetNextTut() {
    SetState(currState + 1);
    if (TutorialScreen* screen = TutorialScreen::instance();
        screen != nullptr && screen->currState != nullptr) {
        // The screen's currState is the overlay object on show, not the step number. It is
        // disabled before EnterState can bring up the next one.
        screen->currState->DisableAll();
    }
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->SaveTutorialState(currState);
    }
    if (currState >= kDoneState) {
        GlobalClass::isThiefTutShown = true;
    }
    EnterState(currState);
    // Tested after EnterState and against currState, because EnterState may itself move the step
    // on, as step 14 does when it jumps to kDoneState.
    if (currState == tutorial_step::kDistributionReward) {
        // The distribution lesson's reward: one truck-capacity level free, on top of any bought.
        if (TruckUpgradeScreen* screen = TruckUpgradeScreen::instance()) {
            screen->OnYesTruckCapacity();
            screen->ExitScreen();
        }
    } else if (currState == tutorial_step::kProductionReward) {
        // The production lesson's reward: one worker-speed level free, on top of any bought.
        if (ProductionUpgradeScreen* screen = ProductionUpgradeScreen::instance()) {
            screen->OnYesWorkerSpeedUpgrade();
            screen->ExitScreen();
        }
    }
}

// Steps come in three kinds: some show their overlay at once through SetTutorials, some (4, 6 and
// 8) close it and show the next after a pause, and the rest close it and act on the game. Step 6,
// for example, closes the overlay and shows overlay 6 half a second later if the step is still 6.
void TutorialManager::EnterState(int state) {
    GamePlayScreen* hud = GamePlayScreen::instance();
    GameplayManager* manager = GameplayManager::instance();
    switch (state) {
        case 2:
        case 11:
        case 15:
            SetTutorials(state);
            break;
        case 4: {
            CloseOverlay();
            // The pause is set in the game data; the constant stands in only when there is no
            // manager to read it from.
            const float delay = manager != nullptr
                                    ? static_cast<float>(manager->gameData.Factory_Upgrade_Tutorial_Delay)
                                    : kStartDelay;
            After("WaitBeforeTurorial", delay, &TutorialManager::WaitBeforeTurorial);
            break;
        }
        case 5:
            SetTutorials(5);
            if (ProductionUpgradeScreen* screen = ProductionUpgradeScreen::instance();
                screen != nullptr && GameplayManager::FactoryOnScreen() != nullptr) {
                screen->InitFactoryUpgradeScreen(GameplayManager::FactoryOnScreen());
            }
            break;
        case 6:
            CloseOverlay();
            After("WaitBeforeTurorial", 0.5f, &TutorialManager::WaitBeforeTurorial);
            break;
        case 7:
            SetTutorials(7);
            if (TruckUpgradeScreen* screen = TruckUpgradeScreen::instance();
                screen != nullptr && GameplayManager::FactoryOnScreen() != nullptr) {
                screen->InitTruckUpgradeScreen(GameplayManager::FactoryOnScreen());
            }
            break;
        case 8:
            CloseOverlay();
            After("WaitBeforeTurorial", 1.f, &TutorialManager::WaitBeforeTurorial);
            break;
        case 9:
            AnalyticManager::Event("completed_onboarding_tutorial");
            CloseOverlay();
            if (CameraMove* camera = CameraMove::instance()) {
                camera->ChangeFactoryCam(0, true);
            }
            CameraControlOn();
            break;
        case 10:
            CloseOverlay();
            CameraControlOn();
            // The tutorial calls the HUD's click handler itself, as steps 12 and 13 do for the
            // loading and production boosts.
            if (hud != nullptr) {
                hud->OnVipTruckClick(true);
            }
            break;
        case 12:
            CloseOverlay();
            if (hud != nullptr) {
                hud->OnExpeditLoadingClick(true);
            }
            break;
        case 13:
            CloseOverlay();
            if (hud != nullptr) {
                hud->OnExpeditProductionClick(true);
            }
            break;
        case 14:
            GlobalClass::isThiefTutShown = true;
            AnalyticManager::Event("completed_thief_tutorial");
            // Returns game time to normal speed, whatever scale was in force during the lesson.
            SetTimeScale(1.f);
            CloseOverlay();
            StartZoomOut();
            CameraControlOn();
            if (GlobalClass::isAngryCustTutShown) {
                // The angry-customer lesson was already given: nothing is left to teach.
                SetState(kDoneState);
                // SetNextTut saved step 14 before coming here, so the jump to kDoneState needs a
                // save of its own.
                if (manager != nullptr) {
                    manager->SaveTutorialState(kDoneState);
                }
                FinishTutorial();
            }
            break;
        case kDoneState:
            FinishTutorial();
            break;
        default:
            // 1, 3 and anything past the end only close the overlay.
            CloseOverlay();
            break;
    }
}

// Ends the tutorial for good, reached from EnterState at kDoneState or at step 14 when the
// angry-customer lesson was already given. SetTutorials with a final step does less: it neither
// saves the flag nor resumes the workers.
void TutorialManager::FinishTutorial() {
    GlobalClass::isTutorialActive = false;
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->TutorialGameInitComplete();
    }
    GlobalClass::isAngryCustTutShown = true;
    SetTimeScale(1.f);
    CloseOverlay();
    if (CameraMove* camera = CameraMove::instance()) {
        camera->ChangeFactoryCam(0, true);
    }
    StartZoomOut();
    CameraControlOn();
    SetAngryCustTutSaved();
    // Workers the lesson stopped and nobody tapped walk on: nothing would wake them any more.
    world().ForEachComponent<LoadingWorker>([](LoadingWorker& worker) { worker.ResumeAfterTutorial(); },
                                            false);
    // The overlay was closed just above on the same screen object, so destroying its tutorials
    // waits a second.
    After("DestroyTutorialDelay", 1.f, &TutorialManager::DestroyTutorialDelay);
}

// Reads currState when the timer fires, not when it was set, so a step that changed in between
// shows its own overlay.
void TutorialManager::WaitBeforeTurorial() {
    ShowOverlay(currState);
}

// Has no step test, unlike CheckForTruckLoading: whatever step is current gets its overlay shown.
void TutorialManager::CheckForTruckArrival() {
    ShowOverlay(currState);
}

void TutorialManager::CheckForTruckLoading() {
    if (currState == tutorial_step::kTruckLoading) {
        // Goes through SetTutorials, so the next overlay appears at once, but the step is not
        // saved and EnterState does not run.
        SetTutorials(tutorial_step::kTruckLoading + 1);
    }
}

void TutorialManager::CheckForVipTruckArival() {
    ShowOverlay(currState);
}

void TutorialManager::CheckForTruckExit() {
    if (currState == kAngryStart) {
        // The step stays the same; the call is made for the overlay, which was not shown when the
        // lesson was resumed.
        SetTutorials(kAngryStart);
    }
}

void TutorialManager::CheckForTapWorker() {
    if (currState == tutorial_step::kTapWorker) {
        // Normal speed comes back before the step advances, so the effects and timers of the next
        // step start at scale 1.
        SetTimeScale(1.f);
        SetNextTut();
    }
}

void TutorialManager::CheckToStartThief() {
    // Both conditions matter. The flag alone would block a restart from another step, and the step
    // alone would block the first thief after OnVipTruckAtBay, which moves to kThiefStart without
    // setting the flag.
    if (thiefLessonStarted && currState == kThiefStart) {
        engine::log::Info("TutorialManager: the thief lesson is under way; no second thief is sent");
        return;
    }
    thiefLessonStarted = true;
    SetState(kThiefStart);
    After("SpawnThiefForTutorial", kThiefDelay, &TutorialManager::SpawnThiefForTutorial);
}

void TutorialManager::SpawnThiefForTutorial() {
    // The factory is looked up when the delay ends, so the thief goes to the one on screen then,
    // even if the player has switched meanwhile.
    FactoryBase* factory = GameplayManager::FactoryOnScreen();
    LoadingArea* bay = factory != nullptr ? factory->GetLoadingArea() : nullptr;
    if (bay == nullptr) {
        engine::log::Warn("TutorialManager: no loading bay on screen for the tutorial's thief");
        return;
    }
    bay->SpawnThief(true);
}

void TutorialManager::OnVipTruckAtBay() {
    // The VIP lesson ends when its truck reaches the bay before the player took both boosts.
    if (!GlobalClass::isTutorialActive || currState >= kThiefStart) {
        return;
    }
    // The step skips whatever is left of the VIP lesson. From then on the test above turns away a
    // repeated report.
    SetState(kThiefStart);
    CloseOverlay();
    OnVipTutorialComplete();
}

void TutorialManager::OnVipTutorialComplete() {
    if (!GlobalClass::isTutorialActive) {
        return;  // already over (the VIP truck at the bay and the boost both report it)
    }
    AnalyticManager::Event("completed_vip_customer_tutorial");
    // Clearing this flag makes a second report return at the top, so the completion event is sent
    // once for the lesson.
    GlobalClass::isTutorialActive = false;
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->TutorialGameInitComplete();
    }
    CameraControlOn();
}

// Ends only the active part of the tutorial: the flag, the waiting overlay, the time scale and the
// camera lock. This method itself does not change currState, so the step reached is kept.
void TutorialManager::OnHideOnboarding() {
    if (!GlobalClass::isTutorialActive) {
        return;
    }
    engine::log::Info("TutorialManager: onboarding skipped at state {}", currState);
    GlobalClass::isTutorialActive = false;
    // A skipped lesson does not come back by itself: its pending overlay is dropped.
    CancelInvoke("WaitBeforeTurorial");
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->TutorialGameInitComplete();
    }
    CloseOverlay();
    SetTimeScale(1.f);
    CameraControlOn();
}

void TutorialManager::InitCamAfterTutorials() {
    CameraControlOn();
}

void TutorialManager::DestroyTutorialDelay() {
    if (TutorialScreen* screen = TutorialScreen::instance()) {
        screen->DestroyTutorials();
    }
}

void TutorialManager::OnTruckEnterTrigger(int /*triggerID*/, Truck* /*_currTruck*/) {}

// A step without an entry in the screen's list is ignored and the current overlay stays as it is.
// With five entries, steps 0 to 4 are shown and step 5 does nothing.
void TutorialManager::ShowOverlay(int state) {
    TutorialScreen* screen = TutorialScreen::instance();
    if (screen == nullptr || state < 0 || state >= static_cast<int>(screen->states.size())) {
        return;
    }
    screen->SetTutorialState(state);
}

void TutorialManager::CloseOverlay() {
    if (TutorialScreen* screen = TutorialScreen::instance()) {
        screen->ExitScreen();
    }
}

bool TutorialManager::IsOverlayTakingInput() const {
    const TutorialScreen* screen = TutorialScreen::instance();
    return screen != nullptr && screen->isUpdateInput;
}

// The step alone is not enough, because SetTutorials can reach kDoneState without setting the
// angry-customer flag.
bool TutorialManager::IsTutorialDone() const {
    return currState >= kDoneState && GlobalClass::isAngryCustTutShown;
}

// Runs a method of this object after a delay, with the name as the timer's key. A pending call of
// the same name is cancelled first, so the steps that share WaitBeforeTurorial have one timer
// between them and the latest delay counts.
void TutorialManager::After(std::string_view name, float seconds, void (TutorialManager::*call)()) {
    CancelInvoke(name);
    Invoke(name, seconds, [this, call] { (this->*call)(); });
}

void TutorialManager::SetTimeScale(float scale) {
    world().time().SetTimeScale(scale);
}

void TutorialManager::CameraControlOn() {
    if (CameraMove* camera = CameraMove::instance()) {
        camera->isEnabled = true;
    }
}

void TutorialManager::StartZoomOut() {
    if (CameraMove* camera = CameraMove::instance()) {
        StartRoutine(camera->SmoothZoomOut());
    }
}

// Saves only the lasting flag; callers set the one in GlobalClass themselves. Without a manager or
// a store nothing is written.
void TutorialManager::SetAngryCustTutSaved() {
    GameplayManager* manager = GameplayManager::instance();
    if (services::PreferenceStore* prefs = manager != nullptr ? manager->SaveStore() : nullptr) {
        prefs->SetInt(kAngryCustTutKey, 1);
        prefs->Save();
    }
}

// With no manager, no store or no stored key this returns false, so the lesson counts as not yet
// given.
bool TutorialManager::ReadAngryCustTut() const {
    GameplayManager* manager = GameplayManager::instance();
    const services::PreferenceStore* prefs = manager != nullptr ? manager->SaveStore() : nullptr;
    return prefs != nullptr && prefs->GetInt(kAngryCustTutKey, 0) != 0;
}

}  // namespace game
