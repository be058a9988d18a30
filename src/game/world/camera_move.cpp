/*
 * Moves one camera in two ways: LateUpdate follows the player's input, while routines and jumps
 * take it to a requested place. Start records the scene's pan limits and goes to the first shot;
 * factories join the nearest-factory scan through OnFactoryUnlock. isEnabled separates the two
 * ways: a flight switches it off and leaves it off, so control has to be handed back, for instance
 * through SetCamera. GlobalClass::isZoomCam marks the map view, where panning goes on but the
 * scan, pinch and wheel are skipped.
 */
#include "game/world/camera_move.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "game/director/gameplay_manager.h"
#include "game/world/analytic_manager.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"

namespace game {

namespace {

// Fly-to speed: the fraction of the way covered per second of real time.
constexpr float kFlyRate = 10.f;
// The flight ends within this distance of its target.
constexpr float kFlyArrival = 0.5f;
// These steps are per frame, not per second, so the length of a zoom depends on the frame rate:
// growing from 40 to 70 by 0.5 takes 60 frames.
constexpr float kZoomInStep = 2.f;
constexpr float kZoomOutStep = 0.5f;
// The map view's pan limits.
constexpr engine::Vec2 kMapXlimit{100.f, 400.f};
constexpr engine::Vec2 kMapZlimit{0.f, 85.f};

float Clamp(float v, const engine::Vec2& limit) {
    if (v < limit.x) {
        return limit.x;
    }
    if (v > limit.y) {
        return limit.y;
    }
    return v;
}

float Clamp01(float v) {
    return std::clamp(v, 0.f, 1.f);
}

}  // namespace

void CameraMove::Start() {
    RegisterInstance(this);
    FindCamera();
    // Room for every factory's shot, so that opening one in play does not grow the list.
    openFactoriesCamPos.reserve(camPivot.size());
    if (thisTrans != nullptr && !camPivot.empty() && camPivot[0] != nullptr) {
        thisTrans->SetPosition(camPivot[0]->position());
        thisTrans->SetRotation(camPivot[0]->rotation());
    }
    currFactoryCheckCount = 0;
    prevDist = std::numeric_limits<float>::max();
    // Recorded before the map view can overwrite Xlimit and Zlimit; leaving the map copies them
    // back.
    m_InitXlimit = Xlimit;
    m_InitZlimit = Zlimit;
}

void CameraMove::OnDestroy() {
    UnregisterInstance(this);
}

void CameraMove::Reflect(engine::FieldVisitor& v) {
    v.Field("isEnabled", isEnabled);
    v.Field("Xlimit", Xlimit);
    v.Field("Zlimit", Zlimit);
    v.Field("lerpFactor", lerpFactor);
    v.Field("camZoomLimit", camZoomLimit);
    v.Ref("touchScript", touchScript);
    v.Ref("camPivot", camPivot);
    v.Ref("mainButtonBase", mainButtonBase);
    v.Field("wheelZoomStep", wheelZoomStep);
}

// Sets thisCam and thisTrans together, so callers may test either one. A camera on this node is
// preferred to the world's main camera. Methods that find the pointer null call this again, so a
// camera that appears after Start is still picked up.
bool CameraMove::FindCamera() {
    thisCam = node().GetComponent<engine::Camera>();
    if (thisCam == nullptr) {
        thisCam = engine::Camera::main(world());
    }
    if (thisCam == nullptr) {
        engine::log::Error("CameraMove on '{}' finds no camera", node().PathName());
        thisTrans = nullptr;
        return false;
    }
    thisTrans = &thisCam->node();
    return true;
}

// The scan passes positions in openFactoriesCamPos on as factory indices, so factories have to be
// unlocked once each, in index order from 0.
void CameraMove::OnFactoryUnlock(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= camPivot.size() ||
        camPivot[static_cast<std::size_t>(index)] == nullptr) {
        engine::log::Error("CameraMove: no camera shot for factory {}; the camera will not find it", index);
        return;
    }
    openFactoriesCamPos.push_back(camPivot[static_cast<std::size_t>(index)]);
}

void CameraMove::MoveToPos(const engine::Vec3& pos) {
    isEnabled = false;
    movePos = pos;
    // One flight at a time: a new target replaces the old one.
    StopRoutine(m_moveCam);
    m_moveCam = StartRoutine(MoveCam());
}

engine::Routine CameraMove::MoveCam() {
    if (thisTrans == nullptr && !FindCamera()) {
        co_return;
    }
    // Each frame covers a share of the remaining way, a sixth at 60 frames per second, so the
    // steps shrink and the target would hardly be reached exactly. The loop therefore stops within
    // kFlyArrival and the line after it closes the gap. A frame of 0.1 seconds or longer arrives
    // in one step.
    while (glm::distance(thisTrans->position(), movePos) > kFlyArrival) {
        co_await engine::EndOfFrame{};
        // Real time, so the flight runs while the game is slowed or frozen.
        const float t = Clamp01(world().time().unscaledDeltaTime() * kFlyRate);
        thisTrans->SetPosition(glm::mix(thisTrans->position(), movePos, t));
    }
    thisTrans->SetPosition(movePos);
}

void CameraMove::ChangeFactoryCam(int factory, bool isSmooth) {
    if (factory < 0 || static_cast<std::size_t>(factory) >= camPivot.size() ||
        camPivot[static_cast<std::size_t>(factory)] == nullptr) {
        engine::log::Error("CameraMove: no camera shot for factory {}", factory);
        return;
    }
    if (thisTrans == nullptr && !FindCamera()) {
        return;
    }
    const engine::Node& shot = *camPivot[static_cast<std::size_t>(factory)];
    // The rotation changes at once even for a smooth switch; only position and size are eased.
    thisTrans->SetRotation(shot.rotation());
    if (isSmooth) {
        isEnabled = false;
        MoveToPos(shot.position());
        // Runs beside the flight and only ever enlarges the size, so a view already at 70 or above
        // keeps its size.
        StartRoutine(SmoothZoomOut());
    } else {
        // A jump ends any flight still under way, which would pull the camera off the shot.
        StopRoutine(m_moveCam);
        thisTrans->SetPosition(shot.position());
        thisCam->orthographicSize = kFactoryShotSize;
    }
}

void CameraMove::OnMessage(std::string_view message) {
    if (message == "OnMapButtonPress") {
        OnMapButtonPress();
    }
}

void CameraMove::OnMapButtonPress() {
    // Tested before the flag flips, so a press without a camera leaves isZoomCam as it was.
    if (thisTrans == nullptr && !FindCamera()) {
        return;
    }
    GlobalClass::isZoomCam = !GlobalClass::isZoomCam;
    if (GlobalClass::isZoomCam) {
        AnalyticManager::Event("map_button_click");
        // The map is placed from where the camera is; a flight still under way would move it.
        StopRoutine(m_moveCam);
        thisCam->orthographicSize = kMapSize;
        thisTrans->SetLocalEulerAngles({kMapPitch, 0.f, 0.f});
        engine::Vec3 p = thisTrans->localPosition();
        // The shift is relative: a camera at local x 50 goes to 150, which lies within the map's
        // 100 to 400.
        p.x += kMapShiftX;
        thisTrans->SetLocalPosition(p);
        Xlimit = kMapXlimit;
        Zlimit = kMapZlimit;
    } else {
        const GameplayManager* manager = GameplayManager::instance();
        // The jump restores the rotation, position and size that the map view changed. Without a
        // gameplay manager it goes to factory 0.
        ChangeFactoryCam(manager != nullptr ? manager->currFactoryIndex : 0, false);
        Xlimit = m_InitXlimit;
        Zlimit = m_InitZlimit;
    }
}

engine::Routine CameraMove::SmoothZoomOut() {
    if (thisCam == nullptr && !FindCamera()) {
        co_return;
    }
    // The size is tested before each step, so it can end just past the goal: 69.8 becomes 70.3.
    while (thisCam->orthographicSize < kFactoryShotSize) {
        co_await engine::EndOfFrame{};
        thisCam->orthographicSize += kZoomOutStep;
    }
}

engine::Routine CameraMove::SmoothZoomIn(float value) {
    if (thisCam == nullptr && !FindCamera()) {
        co_return;
    }
    // From 70 with a value of 45 the size runs 68, 66 and so on to 46, then 44, and stops.
    // camZoomLimit is not applied here.
    while (thisCam->orthographicSize > value) {
        co_await engine::EndOfFrame{};
        thisCam->orthographicSize -= kZoomInStep;
    }
}

engine::Vec2 CameraMove::GetWorldPositionOfFinger(int FingerIndex) const {
    // The zero result for a bad index or a missing camera looks the same as a real point at the
    // origin, so callers need a valid finger index.
    if (thisCam == nullptr || FingerIndex < 0 || FingerIndex >= engine::Input::kMaxTouches) {
        return {0.f, 0.f};
    }
    const engine::Vec2 screen = world().input().GetTouch(FingerIndex).position;
    const engine::Vec3 p = thisCam->ScreenToWorldPoint({screen.x, screen.y, 0.f});
    return {p.x, p.y};
}

engine::Vec3 CameraMove::GetWorldPosition() const {
    if (thisCam == nullptr) {
        return engine::Vec3(0.f);
    }
    const engine::Vec2 screen = world().input().mousePosition();
    return thisCam->ScreenToWorldPoint({screen.x, screen.y, 0.f});
}

void CameraMove::LateUpdate() {
    if (!isEnabled || TouchScript::isPopupPresent) {
        return;
    }
    if (thisTrans == nullptr && !FindCamera()) {
        return;
    }
    Pan();
    // Cleared only when no finger is left. A finger that stays down after a pinch would otherwise
    // go on dragging from an m_origin set before the pinch.
    if (world().input().touchCount() == 0) {
        m_isZooming = false;
    }
    // Leaving here keeps the map at its fixed size and stops the scan from changing the current
    // factory while the player looks around.
    if (GlobalClass::isZoomCam) {
        return;
    }
    SwitchToCloseFactory();
    Pinch();
    WheelZoom();
}

void CameraMove::Pan() {
    const engine::Input& input = world().input();
    if (!input.GetMouseButton(0)) {
        m_drag = false;
        return;
    }
    const engine::Vec3 p = GetWorldPosition();
    m_diff = p - thisTrans->localPosition();
    if (!m_drag) {
        m_drag = true;
        m_origin = p;
    }
    if (m_isZooming) {
        return;
    }
    // The target puts the grabbed point back under the pointer. If the drag began at x 10, the
    // pointer is now over x 7 and the camera is at 50, then m_diff is -43 and the target 53: the
    // camera moves 3 against the finger. The pointer's world point moves along with the camera, so
    // a resting finger gives a steady target.
    const engine::Vec3 target{Clamp(m_origin.x - m_diff.x, Xlimit), 0.f,
                              Clamp(m_origin.z - m_diff.z, Zlimit)};
    // The share is capped at 1, so a long frame lands on the target instead of overshooting it.
    const float t = Clamp01(world().time().deltaTime() * lerpFactor);
    const engine::Vec3 moved = glm::mix(thisTrans->localPosition(), target, t);
    thisTrans->SetLocalPosition(moved);
    // The view really moves: the finger's release is no tap on what was under it.
    if (glm::distance(moved, target) > kTapCancelDistance) {
        if (TouchScript* dispatcher = touchScript != nullptr ? touchScript : TouchScript::instance()) {
            dispatcher->ClearCurrTouchObject();
        }
    }
}

// Looks at one open factory per frame and decides only after the last, so with three factories a
// decision falls every third frame. Distances of 120, 40 and 160 leave index 1 with 40, which is
// below kFactoryReach, so factory 1 becomes current and the buttons are shown.
void CameraMove::SwitchToCloseFactory() {
    const auto count = static_cast<int>(openFactoriesCamPos.size());
    if (count == 0) {
        return;
    }
    // currFactoryCheckCount is public, so it is brought back into range before it indexes the
    // list.
    if (currFactoryCheckCount < 0 || currFactoryCheckCount >= count) {
        currFactoryCheckCount = 0;
    }
    if (const engine::Node* shot = openFactoriesCamPos[static_cast<std::size_t>(currFactoryCheckCount)]) {
        const float d = glm::distance(thisTrans->position(), shot->position());
        if (d < prevDist) {
            prevDist = d;
            closestFactoryIndex = currFactoryCheckCount;
        }
    }
    ++currFactoryCheckCount;
    if (currFactoryCheckCount < count) {
        return;  // the next factory next frame
    }
    currFactoryCheckCount = 0;
    if (prevDist < kFactoryReach) {
        if (mainButtonBase != nullptr) {
            mainButtonBase->SetActive(true);
        }
        if (GameplayManager* manager = GameplayManager::instance()) {
            manager->SwitchFactory(closestFactoryIndex, false, false);
        }
    } else if (mainButtonBase != nullptr) {
        mainButtonBase->SetActive(false);
    }
    // Each round starts afresh; a minimum kept from an earlier round would hide every shot that is
    // now farther away than that.
    prevDist = std::numeric_limits<float>::max();
}

void CameraMove::Pinch() {
    const engine::Input& input = world().input();
    if (input.touchCount() != 2) {
        return;
    }
    const engine::Vec2 finger1 = GetWorldPositionOfFinger(1);
    const engine::Vec2 finger0 = GetWorldPositionOfFinger(0);
    // Only movement of finger 1 changes the size; finger 0 matters through the distance between
    // the two.
    if (input.GetTouch(1).phase == engine::TouchPhase::Moved) {
        m_isZooming = true;
        const engine::Vec2 delta = finger1 - m_DragStartPosition;
        m_DragNewPosition = finger1;
        const float d = glm::distance(finger1, m_Finger0Position);
        // Fingers closer than last time: zoom out (a larger size); apart: zoom in.
        if (d < m_distanceBetweenFingers) {
            // The size changes by the length of finger 1's path. A move of (3, 4) has length 5, so
            // a size of 60 becomes 65 when the fingers close and 55 when they part, before
            // clamping.
            thisCam->orthographicSize += glm::length(delta);
        } else {
            thisCam->orthographicSize -= glm::length(delta);
        }
        ClampSize();
        m_distanceBetweenFingers = d;
    } else {
        // Finger 1 is still (or has just come down): the next movement is measured from the
        // fingers' distance now, not from where an earlier pinch ended.
        m_distanceBetweenFingers = glm::distance(finger1, finger0);
    }
    // Stored last, because the code above needs the positions of the previous two-finger frame.
    m_DragStartPosition = finger1;
    m_Finger0Position = finger0;
}

void CameraMove::WheelZoom() {
    // The desktop's pinch: a wheel step forward zooms in by wheelZoomStep.
    const float steps = world().input().wheelDelta();
    if (steps == 0.f) {
        return;
    }
    // With a step of 5, two wheel steps forward take the size from 60 to 50; three more would give
    // 35, which the default limits raise to 40.
    thisCam->orthographicSize -= steps * wheelZoomStep;
    ClampSize();
}

void CameraMove::ClampSize() {
    thisCam->orthographicSize = Clamp(thisCam->orthographicSize, camZoomLimit);
}

}  // namespace game
