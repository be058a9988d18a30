/*
 * Turns a node's pose and the lens fields into view and projection matrices, converts points
 * between world, viewport and screen space, and tests boxes against the view frustum. The point
 * conversions and rays work straight from the node's axes, while the frustum test goes through the
 * matrices, so a change to the projection must be made in both. Enabled cameras sit in a per-world
 * list that OnEnable and OnDisable maintain and main() searches. The clip planes are cached behind
 * a comparison of their inputs, so setters need not invalidate them.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/layer_mask.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

// Keeps the perspective divisor at least 1e-6 away from zero without changing its sign, for points
// level with the camera.
float SafeDepth(float z) {
    constexpr float kTiny = 1e-6f;
    if (std::abs(z) < kTiny) {
        return z < 0.f ? -kTiny : kTiny;
    }
    return z;
}

}  // namespace

Camera* Camera::main() {
    World* w = World::Current();
    return w != nullptr ? main(*w) : nullptr;
}

Camera* Camera::main(const World& world) {
    Camera* first = nullptr;
    for (Camera* c : Camera::allCameras(world)) {
        if (c->node().tag() == "MainCamera") {
            return c;
        }
        // Remembered rather than returned, since a tagged camera may still follow in the list.
        if (first == nullptr) {
            first = c;
        }
    }
    return first;
}

const std::vector<Camera*>& Camera::allCameras() {
    return StateTable::Current().Listed<Camera>();
}

const std::vector<Camera*>& Camera::allCameras(const World& world) {
    return world.state().Listed<Camera>();
}

void Camera::OnEnable() {
    auto& cams = world().state().List<Camera>();
    if (std::find(cams.begin(), cams.end(), this) == cams.end()) {
        cams.push_back(this);
    }
}

void Camera::OnDisable() {
    auto& cams = world().state().List<Camera>();
    // The remaining cameras keep their order, which main() relies on for its fallback.
    cams.erase(std::remove(cams.begin(), cams.end(), this), cams.end());
}

void Camera::Reflect(FieldVisitor& v) {
    v.Field("orthographic", orthographic);
    v.Field("orthographicSize", orthographicSize);
    v.Field("fieldOfView", fieldOfView);
    v.Field("nearClipPlane", nearClipPlane);
    v.Field("farClipPlane", farClipPlane);
    v.Field("cullingMask", cullingMask);
    v.Field("depth", depth);
    v.Field("backgroundColor", backgroundColor);
}

float Camera::pixelWidth() const {
    // At least one pixel, so aspect() and the screen conversions never divide by zero.
    return static_cast<float>(std::max(1, world().input().screenWidth()));
}

float Camera::pixelHeight() const {
    return static_cast<float>(std::max(1, world().input().screenHeight()));
}

float Camera::aspect() const {
    return pixelWidth() / pixelHeight();
}

Camera::Frame Camera::frame() const {
    const Quat q = node().rotation();
    return Frame{node().position(), q * Vec3(1, 0, 0), q * Vec3(0, 1, 0), q * Vec3(0, 0, 1)};
}

Mat4 Camera::viewMatrix() const {
    const Frame f = frame();
    // Rows: right, up, -forward; then the camera's position moved to the origin.
    Mat4 m(1.f);
    // glm indexes column first, so m[0][0], m[1][0] and m[2][0] together form the top row.
    m[0][0] = f.right.x;
    m[1][0] = f.right.y;
    m[2][0] = f.right.z;
    m[0][1] = f.up.x;
    m[1][1] = f.up.y;
    m[2][1] = f.up.z;
    m[0][2] = -f.forward.x;
    m[1][2] = -f.forward.y;
    m[2][2] = -f.forward.z;
    m[3][0] = -glm::dot(f.right, f.position);
    m[3][1] = -glm::dot(f.up, f.position);
    // Positive because the forward row is already negated. A camera at z = -10 facing +z gets -10
    // here, which puts the world origin at view z -10, in front.
    m[3][2] = glm::dot(f.forward, f.position);
    return m;
}

Mat4 Camera::projectionMatrix() const {
    const float a = aspect();
    if (orthographic) {
        const float h = orthographicSize;
        return glm::orthoRH_NO(-h * a, h * a, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveRH_NO(glm::radians(fieldOfView), a, nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Frame f = frame();
    const Vec3 d = world - f.position;
    const float x = glm::dot(d, f.right);
    const float y = glm::dot(d, f.up);
    const float z = glm::dot(d, f.forward);
    const float a = aspect();
    if (orthographic) {
        const float h = orthographicSize;
        return {x / (2.f * h * a) + 0.5f, y / (2.f * h) + 0.5f, z};
    }
    const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    // Only the divisor is adjusted; the returned z is the true depth. It is negative behind the
    // camera, where x and y come out mirrored, so callers must check it.
    const float zd = SafeDepth(z);
    // The view's half width at this depth is zd * t * a. With a 90 degree angle, aspect 1, depth
    // 10 and x = 5, that gives 5 / 10 * 0.5 + 0.5 = 0.75.
    return {x / (zd * t * a) * 0.5f + 0.5f, y / (zd * t) * 0.5f + 0.5f, z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    const Vec3 v = WorldToViewportPoint(world);
    return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    const Frame f = frame();
    const float a = aspect();
    // From 0..1 to -1..1 about the centre: 0.75 becomes 0.5.
    const float sx = (viewport.x - 0.5f) * 2.f;
    const float sy = (viewport.y - 0.5f) * 2.f;
    if (orthographic) {
        const float h = orthographicSize;
        return f.position + f.right * (sx * h * a) + f.up * (sy * h) + f.forward * viewport.z;
    }
    const float t = std::tan(glm::radians(fieldOfView) * 0.5f);
    // Forward has weight 1, so viewport.z is depth along the axis, not distance along the slanted
    // line. At z = 0 every point falls on the camera's position.
    return f.position + (f.right * (sx * t * a) + f.up * (sy * t) + f.forward) * viewport.z;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
    return ViewportToWorldPoint({screen.x / pixelWidth(), screen.y / pixelHeight(), screen.z});
}

Ray Camera::ViewportPointToRay(const Vec2& viewport) const {
    const Vec3 onNear = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    if (orthographic) {
        return Ray{onNear, node().rotation() * Vec3(0, 0, 1)};
    }
    // Needs a nearClipPlane above zero: at zero both points coincide and leave no direction.
    // Distances along the ray count from the near plane, not from the camera.
    return Ray{onNear, glm::normalize(onNear - node().position())};
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const {
    return ViewportPointToRay({screen.x / pixelWidth(), screen.y / pixelHeight()});
}

const Vec4* Camera::ClipPlanes() const {
    PlaneInputs now;
    now.position = node().position();
    now.rotation = node().rotation();
    now.orthographicSize = orthographicSize;
    now.fieldOfView = fieldOfView;
    now.nearClipPlane = nearClipPlane;
    now.farClipPlane = farClipPlane;
    now.screenWidth = world().input().screenWidth();
    now.screenHeight = world().input().screenHeight();
    now.orthographic = orthographic ? 1 : 0;
    // 3 position + 4 rotation + 4 lens + 2 screen + 1 flag = 14. memcmp reads raw bytes, so
    // padding could make equal inputs look different. Anything new that the matrices depend on
    // must join PlaneInputs, or stale planes are returned.
    static_assert(sizeof(PlaneInputs) == 14 * sizeof(float), "no padding between the inputs");
    if (m_planesMade && std::memcmp(&now, &m_planeInputs, sizeof now) == 0) {
        return m_planes;
    }
    const Mat4 m = projectionMatrix() * viewMatrix();
    // The six clip planes, each a row combination of the view-projection matrix; a point p is
    // inside a plane (n, d) when dot(n, p) + d >= 0.
    auto row = [&m](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Clip space keeps -w <= x <= w, so r3 + r0 and r3 - r0 bound left and right; y and z follow
    // likewise. The planes are not normalized: only the sign of a result has meaning, not its
    // size.
    const Vec4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    std::copy(std::begin(planes), std::end(planes), m_planes);
    m_planeInputs = now;
    m_planesMade = true;
    return m_planes;
}

bool Camera::IsVisible(const Bounds& b) const {
    const Vec4* planes = ClipPlanes();
    for (int i = 0; i < 6; ++i) {
        const Vec4& p = planes[i];
        // The corner furthest along the plane's normal.
        const Vec3 far = {p.x >= 0.f ? b.max.x : b.min.x, p.y >= 0.f ? b.max.y : b.min.y,
                          p.z >= 0.f ? b.max.z : b.min.z};
        // If even this corner is outside, the whole box is. For the plane x + 5 >= 0, a box from x
        // = -8 to -6 gives -6 + 5 = -1 and is rejected. A box outside the frustum but beyond no
        // single plane still counts as visible.
        if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0.f) {
            return false;
        }
    }
    return true;
}

bool Camera::IsVisible(const MeshRenderer& renderer) const {
    if (!isActiveAndEnabled() || !renderer.isActiveAndEnabled() || renderer.meshData() == nullptr) {
        return false;
    }
    if (!InLayerMask(renderer.node().layer(), cullingMask)) {
        return false;
    }
    return IsVisible(renderer.worldBounds());
}

}  // namespace engine
