/*
 * Drives one truck along a chain of waypoints, fills it at the loading bay and pays for each
 * package it takes. FixedUpdate runs one of three states: driving while isMoving, the VIP wait
 * while isVIPTruckWaiting, loading otherwise; the arrival check then moves on to the next waypoint
 * and starts a stop. The wait and the loading share one meter, m_progress, written through
 * SetProgress. Awake must have built the probe ends and cargo slots before InitTruck starts a
 * trip, and the end of the waypoint chain empties the truck and returns it to its pool.
 */
#include "game/distribution/truck.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/physics_world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "game/director/gameplay_manager.h"
#include "game/distribution/truck_exit_ui.h"
#include "game/distribution/truck_exit_ui_pool.h"
#include "game/distribution/truck_fill_ui.h"
#include "game/distribution/truck_render.h"
#include "game/distribution/truck_route.h"
#include "game/distribution/waypoint.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/package.h"
#include "game/rules/number_handler.h"
#include "game/world/analytic_manager.h"
#include "game/world/audio_manager.h"
#include "game/world/game_object_pool.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"
#include "game/world/tutorial_events.h"

namespace game {

namespace {

// Turns `from` toward `to` by at most `maxDegrees`, along the shorter way.
engine::Quat RotateTowards(const engine::Quat& from, const engine::Quat& to, float maxDegrees) {
    // The dot product of two unit quaternions is the cosine of half the angle between them: 90
    // degrees apart gives 0.707, whose acos is 45. Its absolute value picks the shorter way, since
    // q and -q are the same rotation, and the cap at 1 keeps rounding from handing acos a value
    // outside its range.
    const float cosHalf = std::min(std::abs(glm::dot(from, to)), 1.f);
    const float angle = 2.f * std::acos(cosHalf);
    const float maxAngle = glm::radians(maxDegrees);
    if (angle <= maxAngle || angle <= 1e-6f) {
        return to;
    }
    // The share of the whole turn that is allowed: 30 degrees out of 90 gives a blend of one
    // third.
    return glm::slerp(from, to, maxAngle / angle);
}

}  // namespace

void Truck::Reflect(engine::FieldVisitor& v) {
    v.Field("isVipTruck", isVipTruck);
    v.Field("truckCapacity", truckCapacity);
    v.Field("moveSpeed", moveSpeed);
    v.Field("maxSpeed", maxSpeed);
    v.Ref("packageStartPos", packageStartPos);
    v.Field("oADistance", oADistance);
    v.Field("oAWidth", oAWidth);
    v.Ref("center", center);
    v.Ref("centerEnd", centerEnd);
    v.Ref("leftEnd_A", leftEnd_A);
    v.Ref("right", right);
    v.Ref("rightEnd_A", rightEnd_A);
    v.Ref("cashParticle", cashParticle);
    v.Ref("angerParticle", angerParticle);
    v.Field("maxL", maxL);
    v.Field("maxD", maxD);
    v.Field("maxH", maxH);
}

void Truck::Awake() {
    thisTrans = &node();
    truckRenderer = node().GetComponentInChildren<TruckRender>(true);
    thisUI = node().GetComponentInChildren<TruckFillUI>(true);
    m_labelText.reserve(32);
    // Taken before any trip changes moveSpeed; later resets return to this scene value.
    initSpeed = moveSpeed;
    PlaceProbeEnds();
    BuildCargoGrid();
    // Loaded packages become children of the grid origin: room for a full load.
    engine::Node& cargo = packageStartPos != nullptr ? *packageStartPos : node();
    cargo.ReserveChildren(cargo.childCount() + truckStorageList.size());
}

void Truck::PlaceProbeEnds() {
    if (center == nullptr) {
        engine::log::Warn("Truck {} has no probe centre; its own origin is used", node().PathName());
        center = &node();
    }
    // In the frame of `center`: left = -x, right = +x, forward = +z.
    const float w = (right != nullptr ? right->localPosition().x : 0.f) + oAWidth;
    const auto place = [this](engine::Node*& end, const char* name, const engine::Vec3& local) {
        if (end == nullptr) {
            // An end the scene leaves unset is created, so Probe can use all three without a null
            // test.
            end = world().CreateNode(name, center);
        }
        end->SetPosition(center->TransformPoint(local));
    };
    // With right at x = 1, oAWidth 0.5 and oADistance 4, the ends lie at (-1.5, 0, 4), (1.5, 0, 4)
    // and (0, 0, 6): the middle probe looks half as far again as the side ones.
    place(leftEnd_A, "LeftEnd_A", {-w, 0.f, oADistance});
    place(rightEnd_A, "RightEnd_A", {w, 0.f, oADistance});
    place(centerEnd, "CenterEnd", {0.f, 0.f, 1.5f * oADistance});
}

void Truck::BuildCargoGrid() {
    const int across = std::max(maxL, 0);
    const int deep = std::max(maxD, 0);
    const int high = std::max(maxH, 0);
    const int count = across * deep * high;
    truckStorageList.clear();
    truckStorageList.reserve(static_cast<std::size_t>(count));
    // Fills a row across, then the rows behind it, then the next layer. With maxL 2 and maxD 3,
    // slot 9 has c = 9 % 2 = 1, r = 4 % 3 = 1 and h = 9 / 6 = 1. A zero dimension makes count 0,
    // so the divisions are not reached.
    for (int j = 0; j < count; ++j) {
        const int c = j % across;
        const int r = (j / across) % deep;
        const int h = j / (across * deep);
        StorageArea slot;
        slot.index = j;
        slot.storePos = {static_cast<float>(c) * kSlotAcross, static_cast<float>(h) * kSlotUp,
                         -static_cast<float>(r) * kSlotBack};
        truckStorageList.push_back(slot);
    }
}

void Truck::OnMessage(std::string_view message) {
    if (message == GameObjectPool::kCreateMessage) {
        if (GameObjectPool* pool = GameObjectPool::NotifyingPool()) {
            _pool = pool;
        }
    }
}

// Starts a trip and resets what the last one left in the truck. currStorageIndex is not reset
// here: UnloadCargo clears it together with the slots at the end of the route.
void Truck::InitTruck(Waypoint* _startWp, TruckRoute* _route, FactoryBase* _thisBase) {
    isVIPTruckWaiting = false;
    maxLoadingSpeed = 0.f;
    currIncrement = 0.f;
    m_packageSteps = 0;
    currWP = _startWp;
    thisRoute = _route;
    thisBase = _thisBase;
    isInited = true;
    isMoving = true;
    // A hold seen on the last trip says nothing about this one.
    isTruckStopped = false;
    // Drive probes when the counter, advanced by one, is a multiple of 4: a start at 3 probes on
    // the first step, a start at 0 on the fourth.
    targetFrame = world().random().Range(0, 2 * kProbeInterval);
    moveSpeed = initSpeed;
    vipTruckSpeed = maxSpeed;
    if (isVipTruck) {
        isRestrictedNormalTruck = false;
        moveSpeed = maxSpeed;
    } else if (thisBase != nullptr) {
        // Read from the factory as the trip starts, so a later upgrade reaches this truck with its
        // next InitTruck. A VIP truck keeps its own capacity.
        truckCapacity = thisBase->currTruckCapacityUpgrade;
        if (truckRenderer != nullptr) {
            truckRenderer->SetMaterial(thisBase->truckMatId);
        }
    }
    packageIncrement = truckCapacity > 0 ? 1.f / static_cast<float>(truckCapacity) : 1.f;
    if (truckCapacity > cargoSlots() && !m_smallCargoLogged) {
        engine::log::Warn("Truck {} has {} cargo slots for a capacity of {}; it loads no more than its slots",
                          node().PathName(), cargoSlots(), truckCapacity);
        m_smallCargoLogged = true;
    }
    if (currWP != nullptr) {
        node().SetPosition(currWP->position());
        // The first goal is the start itself, so the first fixed step counts as an arrival and
        // moves on to the next waypoint.
        targetPos = currWP->position();
        if (currWP->nextWaypoint != nullptr) {
            node().LookAt(currWP->nextWaypoint->position());
        }
    } else {
        targetPos = node().position();
    }
    // The first steps of the tutorial wait for a truck: it comes in slowly enough to be watched.
    if (GlobalClass::isTutorialActive && GlobalClass::tutorialStep == tutorial_step::kOnboardingStart) {
        moveSpeed = kTutorialStartSpeed;
    }
    if (thisUI != nullptr) {
        thisUI->Init(this);
    }
    SetProgress(0.f);
}

void Truck::TutorialFastMove(int speedMultiplier) {
    // Based on maxSpeed and not on the current speed, so repeated calls do not build up.
    moveSpeed = maxSpeed * static_cast<float>(speedMultiplier);
}

void Truck::TutorialSlowMove() {
    moveSpeed = initSpeed;
}

void Truck::TutorialFastLoad() {
    // Load takes a nonzero maxLoadingSpeed in place of the route's rate and then stops looking for
    // a tap; the next InitTruck clears it.
    maxLoadingSpeed = kTapLoadingSpeed;
}

engine::MeshRenderer* Truck::GetRenderer() const {
    return truckRenderer != nullptr ? truckRenderer->thisRenderer : nullptr;
}

void Truck::SetProgress(float value) {
    // The clamp makes a full meter exactly 1, which the tests for a full meter and the last
    // package step rely on.
    m_progress = std::clamp(value, 0.f, 1.f);
    if (thisUI != nullptr) {
        thisUI->SetFill(m_progress);
    }
}

bool Truck::IsTouched() const {
    return TouchScript::TouchingObject != nullptr && TouchScript::TouchingObject == &node();
}

void Truck::FixedUpdate() {
    if (!isInited) {
        return;
    }
    if (isMoving) {
        Drive();
    } else if (isVIPTruckWaiting) {
        WaitAsVip();
        return;
    } else {
        Load();
    }
    CheckWaypointReached();
}

void Truck::Drive() {
    // A normal truck probes at one fixed step in four; the random start staggers a route's trucks.
    bool probe = isVipTruck;
    if (!isVipTruck) {
        targetFrame = (targetFrame + 1) % kProbeInterval;
        probe = targetFrame == 0;
    }
    if (probe) {
        // Between probes the last answer stands, so a held truck stays held until a later probe
        // finds the way clear.
        isTruckStopped = Probe();
    }
    if (isTruckStopped) {
        // Being held costs a normal truck the speed of a tap: it falls back to initSpeed and can
        // be tapped again once it is free.
        moveSpeed = isVipTruck ? vipTruckSpeed : initSpeed;
        return;
    }
    // At maxSpeed a tap has nothing to add, so a finger kept on the truck counts once, until a
    // hold resets the speed.
    if (moveSpeed != maxSpeed) {
        CheckDrivingTap();
    }
    const float step = time().fixedDeltaTime();
    engine::Vec3 d = targetPos - node().position();
    const float distance = glm::length(d);
    // A truck exactly on its goal has no direction, and dividing by a zero distance would ruin its
    // position.
    if (distance > 0.f) {
        node().SetPosition(node().position() + d / distance * (step * moveSpeed));
    }
    // Turning ignores height, so the truck stays level on a slope, and a goal straight above or
    // below leaves the facing alone.
    d.y = 0.f;
    if (glm::dot(d, d) > 1e-12f) {
        const engine::Quat look = glm::quatLookAtLH(glm::normalize(d), engine::Vec3(0.f, 1.f, 0.f));
        node().SetRotation(RotateTowards(node().rotation(), look, step * kTurnDegreesPerSecond));
    }
}

bool Truck::Probe() const {
    const engine::PhysicsWorld* physics = engine::PhysicsWorld::Of(world());
    if (physics == nullptr) {
        return false;
    }
    // Sensors are volumes, not obstacles: only solid colliders hold a truck back.
    constexpr auto kSolidOnly = engine::QueryTriggers::Ignore;
    const engine::Vec3 from = center->position();
    if (physics->Linecast(from, leftEnd_A->position(), kObstacleLayerMask, nullptr, kSolidOnly)) {
        return true;
    }
    if (isVipTruck &&
        physics->Linecast(from, rightEnd_A->position(), kObstacleLayerMask, nullptr, kSolidOnly)) {
        return true;
    }
    return physics->Linecast(from, centerEnd->position(), kObstacleLayerMask, nullptr, kSolidOnly);
}

void Truck::CountTap() {
    if (thisBase != nullptr) {
        ++thisBase->counters.truckTaps;
    }
}

void Truck::CheckDrivingTap() {
    if (!IsTouched()) {
        return;
    }
    GameplayManager::OnButtonClick();
    moveSpeed = maxSpeed;
    AnalyticManager::Event("tap_to_increase_truck_speed");
    CountTap();
}

void Truck::CheckLoadingTap() {
    if (!IsTouched()) {
        return;
    }
    GameplayManager::OnButtonClick();
    maxLoadingSpeed = kTapLoadingSpeed;
    AnalyticManager::Event("tap_to_increase_truck_loading");
    CountTap();
}

void Truck::WaitAsVip() {
    SetProgress(m_progress + GameplayManager::VIPTruckWaitingSpeed);
    // The flag makes this a single call per trip, though the meter stays past kVipHoldAt for the
    // rest of the wait.
    if (!isRestrictedNormalTruck && m_progress >= kVipHoldAt) {
        isRestrictedNormalTruck = true;
        if (thisRoute != nullptr) {
            thisRoute->RestrictNormalTrucksForVIP();
        }
    }
    if (GlobalClass::isTutorialActive && GlobalClass::tutorialStep == tutorial_step::kVipTruckWaiting) {
        const GameplayManager* manager = GameplayManager::instance();
        const float offerAt = manager != nullptr ? manager->gameData.VIPTruck_SecondOffer_Timer : 0.25f;
        TutorialEvents* tutorial = TutorialEvents::instance();
        if (m_progress >= offerAt && tutorial != nullptr && !tutorial->IsOverlayTakingInput()) {
            tutorial->CheckForVipTruckArival();
        }
    }
    if (m_progress >= 1.f) {
        if (thisUI != nullptr) {
            thisUI->HideMeter();
        }
        // The bay uses the same meter. Left at 1, the first loading step would pass every package
        // step and end the loading at once.
        SetProgress(0.f);
        isMoving = true;
        isVIPTruckWaiting = false;
        // moveSpeed is not touched here: the new pace applies from the next hold or from the bay,
        // where moveSpeed is set from vipTruckSpeed.
        vipTruckSpeed = initSpeed;
    }
}

void Truck::Load() {
    if (maxLoadingSpeed != 0.f) {
        SetProgress(m_progress + (isVipTruck ? GameplayManager::VIPTruckLoadingSpeed : maxLoadingSpeed));
    } else {
        // A tap raises the rate from the next step on: the rate used below is still the route's,
        // and later steps take the branch above.
        CheckLoadingTap();
        const float rate = thisRoute != nullptr ? thisRoute->truckLoadSpeed : 0.f;
        SetProgress(m_progress + (isVipTruck ? GameplayManager::VIPTruckLoadingSpeed : rate));
        if (GlobalClass::isTutorialActive && m_progress >= 0.5f) {
            if (TutorialEvents* tutorial = TutorialEvents::instance()) {
                tutorial->CheckForTruckLoading();
            }
        }
    }
    // The meter has `truckCapacity` equal steps; each step passed takes the bay's next package if
    // there is one, and is used up either way. Step k lies at k / truckCapacity, so the last one is
    // exactly 1 and a full meter has passed every step.
    while (m_packageSteps < truckCapacity) {
        // One update can pass several steps: with a capacity of 4, going from 0.2 to 0.55 passes
        // 0.25 and 0.5 and asks for two packages.
        const float stepAt = static_cast<float>(m_packageSteps + 1) / static_cast<float>(truckCapacity);
        if (m_progress < stepAt) {
            break;
        }
        ++m_packageSteps;
        currIncrement = stepAt;
        TakePackage();
    }
    if (m_progress >= 1.f) {
        FinishLoading();
    }
}

void Truck::TakePackage() {
    // Each early return leaves currStorageIndex alone, so the slots fill without gaps, which
    // UnloadCargo needs.
    if (currStorageIndex >= cargoSlots() || thisBase == nullptr) {
        return;
    }
    LoadingArea* area = thisBase->GetLoadingArea();
    if (area == nullptr) {
        return;
    }
    Package* package = area->GetNextPackage();
    if (package == nullptr) {
        return;
    }
    StorageArea& slot = truckStorageList[static_cast<std::size_t>(currStorageIndex)];
    package->node().SetParent(packageStartPos != nullptr ? packageStartPos : &node(), true);
    // The slot keeps the package so that UnloadCargo can release it. storePos is relative to the
    // grid origin, hence the change of parent before the move.
    slot.packageRef = package;
    package->TweenToPosition(slot.storePos, true);
    ++currStorageIndex;
    Pay();
}

// Needs a non-null thisBase, which TakePackage has checked. An output of 100 on a VIP truck with
// multiplier 2 and a boost of 2 pays 100 * 2 * 2 = 400.
void Truck::Pay() {
    BigInteger amount = thisBase->packageOutput;
    if (isVipTruck) {
        const GameplayManager* manager = GameplayManager::instance();
        const int multiplier = manager != nullptr ? manager->gameData.vip_customer_price_multiplier : 2;
        amount *= BigInteger(multiplier);
    }
    if (GameplayManager* manager = GameplayManager::instance()) {
        // The 2x boost doubles what a package pays, not only the estimate per minute.
        if (manager->boostProdValue > 1) {
            amount *= BigInteger(manager->boostProdValue);
        }
        manager->OnSetCredit(amount);
    }
    ++thisBase->counters.packagesDelivered;
    thisBase->counters.creditEarned += amount;
    // From here on it is sound and effects: a factory that is not the active one has already been
    // paid and counted.
    if (!GameplayManager::IsActiveFactory(thisBase)) {
        return;
    }
    const engine::MeshRenderer* body = GetRenderer();
    if (body == nullptr || !body->isVisible()) {
        return;
    }
    if (AudioManager* audio = AudioManager::instance()) {
        audio->PlayTransSoundClip();
    }
    if (cashParticle != nullptr) {
        cashParticle->Play();
    }
    ShowPaidLabel();
}

void Truck::ShowPaidLabel() {
    const GameplayManager* manager = GameplayManager::instance();
    TruckExitUIPool* labels = manager == nullptr ? nullptr
                              : isVipTruck       ? manager->vipTruckExitUI
                                                 : manager->normalTruckExitUI;
    if (labels == nullptr) {
        return;
    }
    TruckExitUI* label = labels->GetInstance(node().position());
    if (label == nullptr) {
        return;  // every label is out: the payment stands, no label shows
    }
    NumberHandler::GetString(thisBase->packageOutput, m_labelText);
    if (isVipTruck) {
        m_labelText += " X 2";
    }
    label->Init(GetRenderer(), m_labelText, node().position());
}

void Truck::FinishLoading() {
    if (isVipTruck && thisBase != nullptr) {
        // A fully loaded VIP truck ends both expedite boosts of its factory.
        thisBase->EndExpeditLoading();
        thisBase->EndExpeditProduction();
        if (GameplayManager::IsActiveFactory(thisBase)) {
            if (GameplayManager* manager = GameplayManager::instance()) {
                manager->HideExpeditOffers();
            }
        }
    }
    // The limit is a third of the capacity, taken in floats: with a capacity of 10 it is 3.33, so
    // 3 loaded packages anger the customer and 4 do not.
    if (!isVipTruck && GameplayManager::IsActiveFactory(thisBase) &&
        static_cast<float>(truckCapacity) / 3.f > static_cast<float>(currStorageIndex)) {
        // The customer drives off badly under-served; the first factory's first one is a lesson.
        if (!GlobalClass::isAngryCustTutShown && thisBase != nullptr && thisBase->factoryindex == 0) {
            if (TutorialEvents* tutorial = TutorialEvents::instance()) {
                tutorial->CheckForTruckExit();
            }
        }
        if (angerParticle != nullptr) {
            angerParticle->Play();
        }
    }
    if (thisUI != nullptr) {
        thisUI->HideMeter();
    }
    isMoving = true;
    if (thisBase != nullptr) {
        ++thisBase->counters.trucksServed;
    }
}

// Serves both the bay and the VIP wait; isVIPTruckWaiting, set by the caller for the wait, tells
// FixedUpdate which of the two goes on.
void Truck::StandAtStop() {
    node().SetLocalEulerAngles(GlobalClass::truckStopRotation);
    if (thisUI != nullptr) {
        thisUI->ShowMeter();
    }
    isMoving = false;
}

void Truck::CheckWaypointReached() {
    if (!isMoving || !isInited) {
        return;
    }
    const engine::Vec3 offset = node().position() - targetPos;
    if (glm::dot(offset, offset) >= kArriveDistance * kArriveDistance) {
        return;
    }
    // The following waypoint becomes current before the stop tests, so a truck stands where it is,
    // at the waypoint before stopWaypoint, and drives on to stopWaypoint after loading.
    currWP = currWP != nullptr ? currWP->nextWaypoint : nullptr;
    if (currWP == nullptr) {
        // Emptied before the pool can hand the truck out again, since InitTruck does not clear the
        // slots.
        UnloadCargo();
        ExitTruck();
        return;
    }
    if (thisRoute != nullptr && currWP == thisRoute->stopWaypoint) {
        StandAtStop();
        moveSpeed = initSpeed;
        if (isVipTruck) {
            if (TutorialEvents* tutorial = TutorialEvents::instance()) {
                tutorial->OnVipTruckAtBay();
            }
            moveSpeed = vipTruckSpeed;
        }
    }
    if (GlobalClass::isTutorialActive && currWP->isTruckArriveWP &&
        GlobalClass::tutorialStep == tutorial_step::kTruckArrival) {
        moveSpeed = initSpeed;
        if (TutorialEvents* tutorial = TutorialEvents::instance()) {
            tutorial->CheckForTruckArrival();
        }
    }
    if (isVipTruck && thisRoute != nullptr) {
        if (currWP->isVIPDeviateWP) {
            if (thisRoute->vipTruckDeviateWP != nullptr) {
                // The detour replaces the goal before targetPos is set below, and later arrivals
                // follow the detour's own nextWaypoint chain.
                currWP = thisRoute->vipTruckDeviateWP;
            }
        } else if (currWP == thisRoute->vipTruckWaitWP) {
            StandAtStop();
            isVIPTruckWaiting = true;
        }
    }
    targetPos = currWP->position();
}

void Truck::UnloadCargo() {
    currStorageIndex = 0;
    for (StorageArea& slot : truckStorageList) {
        if (slot.packageRef == nullptr) {
            // Slots fill from 0 without gaps, so the first empty one ends the load.
            break;
        }
        slot.packageRef->Release();
        slot.packageRef = nullptr;
    }
}

void Truck::ExitTruck() {
    // Stops FixedUpdate from driving or loading until the next InitTruck.
    isInited = false;
    // The VIP truck of the tutorial leaving brings the thief lesson.
    if (isVipTruck && GlobalClass::tutorialStep == tutorial_step::kThiefStart) {
        if (TutorialEvents* tutorial = TutorialEvents::instance()) {
            tutorial->CheckToStartThief();
        }
    }
    if (thisRoute != nullptr) {
        thisRoute->OnTruckExit(this);
    }
    if (_pool != nullptr) {
        _pool->ReleaseInstance(&node());
    } else {
        engine::log::Warn("Truck {} left its route without a pool; it is switched off instead",
                          node().PathName());
        node().SetActive(false);
    }
}

}  // namespace game
