/*
 * Drives the overlay as a selection machine: choosing a step hides the others, waits out its
 * delay, then opens the screen and applies the step's portrait, HUD, camera, time scale and
 * pointer. Steps are collected in Awake and numbered in Start, and both must have run before one
 * is shown. The current step and the pointer target are shared by the showing, following, pressing
 * and closing paths, and hiding or dropping a step also clears the target. A step's button only
 * undoes what the step did and then hands over to TutorialEvents.
 */
#include "game/tutorial/tutorial_screen.h"

#include "engine/core/log.h"
#include "engine/core/math.h"
#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "game/director/gameplay_manager.h"
#include "game/distribution/truck.h"
#include "game/distribution/truck_route.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_thief.h"
#include "game/factory/loading_worker.h"
#include "game/screens/game_play_screen.h"
#include "game/tutorial/tutorial_state.h"
#include "game/world/camera_move.h"
#include "game/world/global_class.h"
#include "game/world/tutorial_events.h"

namespace game {

namespace {

// How high above the truck, thief or worker of its step the pointer floats.
constexpr float kAboveTruck = 10.f;
constexpr float kAboveThiefOrWorker = 8.f;
// Step 15's shot follows the first worker: the shot's position plus (x - 75, 0, z - 65).
constexpr float kWorkerShotX = 75.f;
// A worker at x 80, z 60 shifts the shot by (5, 0, -5); one at x 75, z 65 leaves it where the
// scene put it.
constexpr float kWorkerShotZ = 65.f;

// Looks only at the front of the list. Null means there is nothing to follow, and the pointer is
// then not moved.
engine::Node* FirstTruck(const FactoryBase& factory) {
    const TruckRoute* route = factory.GetRoute();
    if (route == nullptr || route->currTrucks.empty() || route->currTrucks.front() == nullptr) {
        return nullptr;
    }
    return &route->currTrucks.front()->node();
}

engine::Node* FirstThief(const FactoryBase& factory) {
    const LoadingArea* bay = factory.GetLoadingArea();
    if (bay == nullptr || bay->thiefList.empty() || bay->thiefList.front() == nullptr) {
        return nullptr;
    }
    return &bay->thiefList.front()->node();
}

// Skips null entries and inactive workers. ShowState's shot and PlacePointer both use it, so they
// settle on a worker by the same rule.
engine::Node* FirstWorker(const FactoryBase& factory) {
    for (LoadingWorker* worker : factory.activeWorkers) {
        if (worker != nullptr && worker->node().activeInHierarchy()) {
            return &worker->node();
        }
    }
    return nullptr;
}

}  // namespace

void TutorialScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
    // Inactive steps must be included: leaving out a hidden one would shift the number of each
    // step after it.
    node().GetComponentsInChildren(states, true);
}

void TutorialScreen::Start() {
    ScreenBase::Start();
    for (std::size_t k = 0; k < states.size(); ++k) {
        // The index becomes tutIndex, which ShowState and PlacePointer compare with the
        // tutorial_step constants, so reordering the children in the scene moves the special
        // handling to other steps.
        states[k]->InitState(static_cast<int>(k));
        states[k]->DisableAll();
    }
}

void TutorialScreen::OnDestroy() {
    UnregisterInstance(this);
}

void TutorialScreen::SetTutorialState(int _currStateId) {
    // Checked before the cast, where a negative number would turn into a huge index. Once
    // DestroyTutorials has emptied the list, any number ends here.
    if (_currStateId < 0 || _currStateId >= static_cast<int>(states.size())) {
        engine::log::Warn("TutorialScreen: no step {} (the screen has {})", _currStateId, states.size());
        return;
    }
    TutorialState* step = states[static_cast<std::size_t>(_currStateId)];
    // Leaves before anything is hidden or cancelled, so asking again for a step still waiting does
    // not restart its delay.
    if (currState == step) {
        return;
    }
    for (TutorialState* each : states) {
        each->DisableAll();
    }
    currState = step;
    m_pointerTarget = nullptr;
    // ShowState reads currState when it runs, so a call pending for the previous step would act on
    // the new one: a 3 s step replaced after 1 s by one without delay would show at once and again
    // 2 s later.
    CancelInvoke("ShowState");
    if (step->showDelay != 0.f) {
        Invoke("ShowState", step->showDelay, [this] { ShowState(); });
    } else {
        ShowState();
    }
}

void TutorialScreen::ShowState() {
    if (currState == nullptr) {
        return;
    }
    TutorialState& step = *currState;
    // A close still waiting for the end of the frame (the last step's button, pressed in the frame
    // this step came) is called off by opening again; otherwise it would hide this step.
    if (!isUpdateInput || isExitPending()) {
        InitScreen();
    }
    SetPopupPresent(step.blockTouchScript);
    ChangeCharTexture(step.showChar);
    step.ShowAll();
    ShowHudButtons(!step.hideUIBtn);

    FactoryBase* factory = GameplayManager::FactoryOnScreen();
    if (step.camPos != nullptr) {
        engine::Vec3 offset{0.f, 0.f, 0.f};
        // The offset stays zero without a factory or an active worker, so the shot falls back to
        // its scene position.
        if (step.tutIndex == tutorial_step::kTapWorker && factory != nullptr) {
            if (const engine::Node* worker = FirstWorker(*factory)) {
                const engine::Vec3 at = worker->position();
                offset = {at.x - kWorkerShotX, 0.f, at.z - kWorkerShotZ};
            }
        }
        if (CameraMove* camera = CameraMove::instance()) {
            camera->MoveToPos(step.camPos->position() + offset);
            // The zoom goes with a shot: camFOV is not read for a step without a camPos.
            if (step.camFOV != 0.f) {
                camera->StartRoutine(camera->SmoothZoomIn(step.camFOV));
            }
        }
    }
    // ButtonClick makes the same test before it restores 1, so a step that left the scale alone
    // does not reset it either.
    if (step.tutorialFreeze != 1.f) {
        world().time().SetTimeScale(step.tutorialFreeze);
    }

    GamePlayScreen* hud = GamePlayScreen::instance();
    if (step.tutIndex == tutorial_step::kVipStart && hud != nullptr) {
        hud->OnVipTruckInterval();
    } else if (step.tutIndex == tutorial_step::kVipTruckWaiting && hud != nullptr) {
        hud->ShowExpeditLoadingGO();
        hud->ShowExpeditProductionGO();
    }
    // Must come after ShowAll: placing ends in LateUpdate, which drops the target while the step's
    // own node is inactive.
    PlacePointer(step);
}

void TutorialScreen::PlacePointer(TutorialState& step) {
    m_pointerTarget = nullptr;
    FactoryBase* factory = GameplayManager::FactoryOnScreen();
    if (step.pointerGo == nullptr || factory == nullptr) {
        return;
    }
    if (step.tutIndex == tutorial_step::kTruckArrival) {
        m_pointerTarget = FirstTruck(*factory);
        m_pointerHeight = kAboveTruck;
    } else if (step.tutIndex == tutorial_step::kThiefStart) {
        m_pointerTarget = FirstThief(*factory);
        m_pointerHeight = kAboveThiefOrWorker;
    } else if (step.tutIndex == tutorial_step::kTapWorker) {
        m_pointerTarget = FirstWorker(*factory);
        m_pointerHeight = kAboveThiefOrWorker;
    }
    // Puts the pointer in place at once instead of leaving it at its old spot until the next
    // regular update.
    LateUpdate();
}

void TutorialScreen::LateUpdate() {
    if (m_pointerTarget == nullptr || currState == nullptr || currState->pointerGo == nullptr) {
        return;
    }
    // A thief that got away or a truck that left goes back to its pool: the pointer stays where
    // it last saw it.
    if (!m_pointerTarget->activeInHierarchy() || !currState->node().activeSelf()) {
        // Forgetting the target lasts until the next PlacePointer, so a pooled node that comes
        // back as another truck does not drag the pointer along.
        m_pointerTarget = nullptr;
        return;
    }
    currState->pointerGo->SetPosition(m_pointerTarget->position() + engine::Vec3(0.f, m_pointerHeight, 0.f));
}

// currState is kept, so selecting the same step afterwards still does nothing.
void TutorialScreen::HideCurrTutorial() {
    if (currState != nullptr) {
        currState->DisableAll();
    }
    m_pointerTarget = nullptr;
}

void TutorialScreen::ChangeCharTexture(bool _showChar) {
    if (charBase != nullptr) {
        charBase->SetActive(_showChar);
    }
    // An empty list leaves the present sprite and keeps the random pick from working on an empty
    // range.
    if (_showChar && charImage != nullptr && !charSprites.empty()) {
        const int pick = world().random().Range(0, static_cast<int>(charSprites.size()));
        charImage->sprite = charSprites[static_cast<std::size_t>(pick)];
    }
}

void TutorialScreen::ShowHudButtons(bool show) {
    GamePlayScreen* hud = GamePlayScreen::instance();
    if (hud == nullptr || hud->mainButtonBase == nullptr) {
        return;
    }
    if (!show) {
        // The flag survives consecutive hiding steps: the first finds the buttons active and sets
        // it, the second finds them already hidden and keeps it. If something else had hidden them
        // before the first, it stays false and ExitScreen leaves them hidden.
        m_hidHudButtons = m_hidHudButtons || hud->mainButtonBase->activeSelf();
        hud->mainButtonBase->SetActive(false);
        return;
    }
    // The map view keeps its own buttons.
    if (!GlobalClass::isZoomCam) {
        hud->mainButtonBase->SetActive(true);
    }
    m_hidHudButtons = false;
}

void TutorialScreen::InitScreen() {
    ScreenBase::InitScreen();
    OnScreenLoadComplete();
}

void TutorialScreen::OnScreenLoadComplete() {
    ScreenBase::OnScreenLoadComplete();
}

void TutorialScreen::ExitScreen() {
    // A delayed step left pending would reopen the screen after the close, since ShowState calls
    // InitScreen when input is off.
    CancelInvoke("ShowState");
    m_pointerTarget = nullptr;
    // A step that hid the HUD's buttons must not leave the player without them.
    if (m_hidHudButtons) {
        ShowHudButtons(true);
    }
    StartDelayedExit();
}

void TutorialScreen::ButtonClick(engine::UiButton* _button) {
    ScreenBase::ButtonClick(_button);
    if (!isUpdateInput || _button == nullptr) {
        return;
    }
    if (IsButton(_button, "Back")) {
        ExitScreen();
        return;
    }
    // Only the current step's button counts, so a press on another step's button cannot complete
    // this one.
    if (currState == nullptr || _button != currState->buttonObj) {
        return;
    }
    // Time is restored before SetNextTut, because the next step may set its own scale as it shows
    // and a later reset would undo it.
    if (currState->tutorialFreeze != 1.f) {
        world().time().SetTimeScale(1.f);
    }
    if (currState->camPos != nullptr) {
        if (CameraMove* camera = CameraMove::instance()) {
            camera->isEnabled = true;
        }
    }
    currState->DisableAll();
    m_pointerTarget = nullptr;
    if (charBase != nullptr) {
        charBase->SetActive(false);
    }
    // Comes last because the call may select another step or clear currState, and the lines above
    // still need the step that was pressed.
    if (TutorialEvents* tutorial = TutorialEvents::instance()) {
        tutorial->SetNextTut();
    }
}

void TutorialScreen::DestroyTutorials() {
    engine::World& owner = world();
    // The root of every step's world group is the parent of step 1's group; a group placed at the
    // top of the scene has no such root and goes alone.
    if (states.size() > 1 && states[1]->m_3DParent != nullptr) {
        engine::Node* group = states[1]->m_3DParent;
        owner.Destroy(group->parent() != nullptr ? group->parent() : group);
    }
    if (overLapTutBase != nullptr) {
        owner.Destroy(overLapTutBase);
    }
    // Emptied so that calls arriving after this find no step: SetTutorialState only warns and
    // ShowState returns.
    states.clear();
    currState = nullptr;
    m_pointerTarget = nullptr;
    owner.Destroy(&node());
}

void TutorialScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("charBase", charBase);
    v.Ref("charImage", charImage);
    v.Field("charSprites", charSprites);
    v.Ref("overLapTutBase", overLapTutBase);
}

}  // namespace game
