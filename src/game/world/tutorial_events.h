#pragma once

// What the sites and screens below the tutorial may tell it or ask of it. The tutorial manager
// (in tutorial/) is the one implementation and registers itself with its world; trucks, workers,
// thieves, the HUD and the upgrade popups reach it through this. Every call does nothing when
// the scene has no tutorial (instance() is null then: callers test it).
//
// The tutorial's step itself is GlobalClass::tutorialStep (kept equal to the manager's currState
// by the manager), so a site that only tests the step needs nothing from here.
#include "engine/core/state_table.h"

namespace game {

// The tutorial's steps (0 to 16) that the game tests or reports by number.
namespace tutorial_step {
// The onboarding, 0 to 8: the first truck drives in fast at 0 and reaches its arrival point at 1;
// at 2 it loads; at 5 and 7 the player buys a worker-speed and a truck-capacity level in their
// popups, and entering 6 and 8 gives each lesson's free level.
constexpr int kOnboardingStart = 0;
constexpr int kTruckArrival = 1;
constexpr int kTruckLoading = 2;
constexpr int kWorkerSpeedPurchase = 5;
constexpr int kProductionReward = 6;
constexpr int kTruckCapacityPurchase = 7;
constexpr int kDistributionReward = 8;
// The VIP customer, 9 to 12 (13 until the production boost is taken): the VIP offer at 9, the free
// VIP truck waiting at 10, the loading boost offered at 12 and the production boost at 13.
constexpr int kVipStart = 9;
constexpr int kVipTruckWaiting = 10;
constexpr int kLoadingBoostOffer = 12;
constexpr int kProductionBoostOffer = 13;
// The thief at 13, the angry customer at 14 and 15 (the worker tap at 15), and nothing left at 16.
constexpr int kThiefStart = 13;
constexpr int kAngryStart = 14;
constexpr int kTapWorker = 15;
constexpr int kDone = 16;
}  // namespace tutorial_step

class TutorialEvents;

// The registered tutorial of one world.
struct TutorialEventsOfWorld {
    TutorialEvents* instance = nullptr;
};

class TutorialEvents {
  public:
    virtual ~TutorialEvents() = default;

    // ---- reports from the world ----
    // A truck reached the arrival waypoint in step 1 (the caller checks the step): its overlay shows.
    virtual void CheckForTruckArrival() = 0;
    // A loading truck reached half its load (step 2 moves on to 3; ignored in other steps).
    virtual void CheckForTruckLoading() = 0;
    // The waiting free VIP truck filled its meter far enough in step 10 (the caller checks the
    // step): its overlay shows.
    virtual void CheckForVipTruckArival() = 0;
    // A truck of the first factory left with less than a third of its load (step 14).
    virtual void CheckForTruckExit() = 0;
    // The player tapped a worker (step 15 ends the tutorial).
    virtual void CheckForTapWorker() = 0;
    // The VIP truck of step 13 left, or the VIP video closed without reward in step 10: the thief
    // sequence starts.
    virtual void CheckToStartThief() = 0;

    // A VIP truck reached the bay's stop: before the player took both boosts (up to step 12) the
    // VIP lesson ends there and the tutorial moves on to 13.
    virtual void OnVipTruckAtBay() {}

    // ---- the flow ----
    // Makes `state` the step without showing or saving anything.
    virtual void SetCurrentState(int /*state*/) {}
    // Completes the current step.
    virtual void SetNextTut() = 0;
    // Makes a step current and shows its overlay; above 15 ends the tutorial.
    virtual void SetTutorials(int _state) = 0;
    // The production boost of the VIP sequence was taken (or the VIP truck reached the bay).
    virtual void OnVipTutorialComplete() = 0;
    // The top banner's skip of the onboarding.
    virtual void OnHideOnboarding() = 0;

    // ---- the overlay ----
    // Selects and shows overlay `state` (the arriving tutorial thief shows 13 this way).
    virtual void ShowOverlay(int state) = 0;
    // Closes the overlay without changing the step.
    virtual void CloseOverlay() = 0;
    // The overlay is open and taking input.
    virtual bool IsOverlayTakingInput() const = 0;

    // The tutorial of the current world, or null when the scene has none.
    static TutorialEvents* instance();

  protected:
    static void RegisterEvents(TutorialEvents* self) { s_instance = self; }
    static void UnregisterEvents(TutorialEvents* self) {
        if (s_instance == self) {
            s_instance = nullptr;
        }
    }

  private:
    // Of the world of this thread.
    static constexpr auto s_instance = engine::FieldOf(&TutorialEventsOfWorld::instance);
};

}  // namespace game
