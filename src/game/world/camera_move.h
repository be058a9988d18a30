#pragma once

// The game's one camera controller: one-finger pan and two-finger pinch within set limits, the
// nearest open factory becoming the current one as the player pans along the row, fly-to and
// smooth zoom routines for factory switches and the tutorial, and the zoomed-out map view.
//
// The controller sits on the camera, and the camera sits under an unrotated rig node that holds
// its height: the pan moves the camera's local position and eases its local height to 0, and the
// pan subtracts that local position from world points under the finger, which is only right while
// the rig has no rotation (its position cancels out). The per-factory shots are children of the
// rig at local height 0. The zoom is the orthographic size (half the visible height).
#include <limits>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/scene/world.h"

namespace engine {
class Camera;
class Node;
}  // namespace engine

namespace game {

class TouchScript;

class CameraMove : public engine::Component, public engine::Singleton<CameraMove> {
  public:
    // The orthographic size of a factory shot, and the one SmoothZoomOut returns to.
    static constexpr float kFactoryShotSize = 70.f;
    // Closer than this to an open factory's shot, that factory becomes the current one.
    static constexpr float kFactoryReach = 65.f;
    // A pan that leaves the camera farther than this from its target cancels the finger's tap.
    static constexpr float kTapCancelDistance = 2.5f;
    // The map view.
    static constexpr float kMapSize = 150.f;
    static constexpr float kMapPitch = 75.f;
    static constexpr float kMapShiftX = 100.f;

    // The player controls the camera (scene-set at load; the game turns it on once initialised).
    bool isEnabled = false;
    // Limits (lowest, highest) of the camera's local x and z while panning (scene-set).
    engine::Vec2 Xlimit{0.f, 0.f};
    engine::Vec2 Zlimit{0.f, 0.f};
    // Pan smoothing rate, per second (scene-set).
    float lerpFactor = 10.f;
    // Limits (lowest, highest) of the orthographic size under a pinch (scene-set).
    engine::Vec2 camZoomLimit{40.f, 90.f};
    // The touch dispatcher whose pending tap a real pan cancels (scene-set; the scene's
    // dispatcher when not set).
    TouchScript* touchScript = nullptr;

  private:
    // A one-pointer drag is under way.
    bool m_drag = false;
    // A two-finger pinch is under way; panning waits until all fingers are up.
    bool m_isZooming = false;

  public:
    // Which open factory the nearest-factory scan looks at this frame, the nearest found so far
    // and its distance.
    int currFactoryCheckCount = 0;
    int closestFactoryIndex = 0;
    float prevDist = std::numeric_limits<float>::max();

  private:
    float m_distanceBetweenFingers = 0.f;
    // The scene limits, kept to restore them after the map view.
    engine::Vec2 m_InitXlimit{0.f, 0.f};
    engine::Vec2 m_InitZlimit{0.f, 0.f};
    // World (x, y) of finger 1 at the previous two-finger frame and now, and of finger 0 at the
    // previous two-finger frame.
    engine::Vec2 m_DragStartPosition{0.f, 0.f};
    engine::Vec2 m_DragNewPosition{0.f, 0.f};
    engine::Vec2 m_Finger0Position{0.f, 0.f};
    // World point under the pointer when the drag began; the point under it now minus the
    // camera's local position.
    engine::Vec3 m_origin{0.f};
    engine::Vec3 m_diff{0.f};

  public:
    // Target of the fly-to routine.
    engine::Vec3 movePos{0.f};
    // The camera's own transform and camera.
    engine::Node* thisTrans = nullptr;
    engine::Camera* thisCam = nullptr;
    // One shot (position and rotation) per factory, by factory index (scene-set).
    std::vector<engine::Node*> camPivot;
    // The shots of the factories opened so far, in opening order (so by factory index).
    std::vector<engine::Node*> openFactoriesCamPos;

    // The HUD's main buttons, shown while the camera is near an open factory and hidden between
    // factories (scene-set; may be missing).
    engine::Node* mainButtonBase = nullptr;
    // Desktop stand-in for the pinch: orthographic size change per mouse-wheel step (scene-set).
    float wheelZoomStep = 5.f;

    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;
    // "OnMapButtonPress" from a scene button's click message toggles the map view.
    void OnMessage(std::string_view message) override;

    void SetCamera(bool status) { isEnabled = status; }
    // Factory `index` has opened: its shot joins the nearest-factory scan.
    void OnFactoryUnlock(int index);
    // Takes control from the player and flies the camera to `pos` (on real time).
    void MoveToPos(const engine::Vec3& pos);
    // To a factory's shot: a flight with a zoom back out to 70 when smooth, else a jump at size 70.
    void ChangeFactoryCam(int factory, bool isSmooth);
    // Toggles the zoomed-out map view.
    void OnMapButtonPress();
    // Timed routines for whoever starts them: zoom out to 70, zoom in to `value` (by steps of 2, so
    // it may end up to 2 below).
    engine::Routine SmoothZoomOut();
    engine::Routine SmoothZoomIn(float value);
    // World (x, y) under touch `FingerIndex`, and the world point under the pointer, both on the
    // camera's plane.
    engine::Vec2 GetWorldPositionOfFinger(int FingerIndex) const;
    engine::Vec3 GetWorldPosition() const;

    bool isDragging() const { return m_drag; }
    bool isZooming() const { return m_isZooming; }
    const engine::Vec2& initXlimit() const { return m_InitXlimit; }
    const engine::Vec2& initZlimit() const { return m_InitZlimit; }

  private:
    engine::Routine MoveCam();
    bool FindCamera();
    void Pan();
    void SwitchToCloseFactory();
    void Pinch();
    void WheelZoom();
    void ClampSize();

    engine::RoutineHandle m_moveCam;
};

}  // namespace game
