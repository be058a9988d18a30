#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/physics/bounds.h"
#include "engine/physics/ray.h"
#include "engine/scene/component.h"

namespace engine {

class MeshRenderer;

// A camera on a node: it looks along the node's forward axis (+z), with the node's up (+y) as the
// top of the screen and +x to the right. Orthographic (orthographicSize = half the view height in
// world units) or perspective (fieldOfView = the vertical angle in degrees). The aspect ratio is the
// screen's, from the world's input (screenWidth / screenHeight).
//
// Viewport points run from (0, 0) at the bottom left to (1, 1) at the top right, with z the
// distance in front of the camera along its forward axis; screen points are the same in pixels.
//
// viewMatrix() and projectionMatrix() follow the OpenGL conventions (the view space looks down -z,
// clip z from -1 to 1); the view matrix mirrors z, so triangles wound counter-clockwise in world
// space (mesh_library.h) appear clockwise on screen.
class Camera : public Component {
  public:
    bool orthographic = true;
    float orthographicSize = 5.f;
    float fieldOfView = 60.f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    // Layers (bit n for layer n) whose renderers this camera draws and can see.
    int cullingMask = -1;
    // Cameras draw in increasing depth order.
    float depth = 0.f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.f};

    // The first active camera tagged "MainCamera", else the first active camera, of `world`
    // (the current world by default); null when there is none.
    static Camera* main();
    static Camera* main(const World& world);
    // Every active and enabled camera of `world` (the current world by default), in the order
    // they were enabled.
    static const std::vector<Camera*>& allCameras();
    static const std::vector<Camera*>& allCameras(const World& world);

    float aspect() const;
    float pixelWidth() const;
    float pixelHeight() const;

    Mat4 viewMatrix() const;        // world to camera (worldToCameraMatrix)
    Mat4 projectionMatrix() const;  // camera to clip

    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // z is the distance in front of the camera.
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // A ray from the near plane through the point: along the forward axis for an orthographic
    // camera, away from the camera's position for a perspective one.
    Ray ViewportPointToRay(const Vec2& viewport) const;
    Ray ScreenPointToRay(const Vec2& screen) const;

    // Whether a world-space box is inside the view frustum, in part or whole.
    bool IsVisible(const Bounds& worldBounds) const;
    // Whether this camera sees the renderer: both active and enabled, the renderer's layer in
    // cullingMask, its world bounds inside the frustum.
    bool IsVisible(const MeshRenderer& renderer) const;

    void OnEnable() override;
    void OnDisable() override;
    void Reflect(FieldVisitor& v) override;

  private:
    struct Frame {
        Vec3 position, right, up, forward;
    };
    Frame frame() const;
    // The six clip planes of the view-projection matrix, kept with everything they are made
    // from and made again when any of it differs (compared bit for bit).
    struct PlaneInputs {
        Vec3 position{0.f};
        Quat rotation{1.f, 0.f, 0.f, 0.f};
        float orthographicSize = 0.f, fieldOfView = 0.f, nearClipPlane = 0.f, farClipPlane = 0.f;
        int screenWidth = 0, screenHeight = 0;
        int orthographic = 0;  // an int, so that the struct has no padding to compare
    };
    const Vec4* ClipPlanes() const;
    mutable PlaneInputs m_planeInputs;
    mutable Vec4 m_planes[6];
    mutable bool m_planesMade = false;
};

}  // namespace engine
