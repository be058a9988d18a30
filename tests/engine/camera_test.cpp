// Cameras: projections, viewport and screen conversions, rays, the main camera and culling.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"

namespace {

using engine::Camera;
using engine::Node;
using engine::Vec2;
using engine::Vec3;

void ExpectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

class Cameras : public ::testing::Test {
  protected:
    // The cameras take their aspect from this screen size. The portrait default gives 1080 / 1920
    // = 0.5625.
    void SetUp() override { world.input().SetScreenSize(1080, 1920); }
    Camera* MakeCamera(const Vec3& pos, const Vec3& euler, bool ortho, const std::string& name = "cam") {
        Node* n = world.CreateNode(name);
        n->SetPosition(pos);
        n->SetLocalEulerAngles(euler);
        auto* c = n->AddComponent<Camera>();
        c->orthographic = ortho;
        return c;
    }
    engine::World world;
};

TEST_F(Cameras, OrthographicViewportOfKnownPoints) {
    // Straight down from 10 up: +x to the right, +z to the top of the screen.
    Camera* cam = MakeCamera({0, 10, 0}, {90, 0, 0}, true);
    // The size is half the visible height: 5 shows 10 units from bottom to top and 10 * 0.5625 =
    // 5.625 across.
    cam->orthographicSize = 5.f;
    EXPECT_FLOAT_EQ(cam->aspect(), 1080.f / 1920.f);
    ExpectNear(cam->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10.f}, 1e-5f, "centre");
    // x is 2 / 5.625 right of the centre and y is 0.5 + 3 / 10 = 0.8. The third value is the
    // distance along the view, here the 10 units down to the ground.
    ExpectNear(cam->WorldToViewportPoint({2, 0, 3}), {0.5f + 2.f / 5.625f, 0.8f, 10.f}, 1e-5f, "off centre");
    ExpectNear(cam->WorldToViewportPoint({-2.8125f, 4, -5}), {0.f, 0.f, 6.f}, 1e-5f, "bottom left corner");
    // Screen points count pixels from the bottom left, so the top edge is y = 1920.
    ExpectNear(cam->WorldToScreenPoint({2.8125f, 0, 5}), {1080.f, 1920.f, 10.f}, 1e-3f,
               "top right in pixels");
    // A larger size shows more of the world: the same point comes nearer the centre.
    cam->orthographicSize = 10.f;
    // The view is now 11.25 by 20, so the offsets halve: 2 / 11.25 equals 1 / 5.625, and 3 / 20 is
    // 0.15.
    ExpectNear(cam->WorldToViewportPoint({2, 0, 3}), {0.5f + 1.f / 5.625f, 0.65f, 10.f}, 1e-5f, "zoomed out");
}

TEST_F(Cameras, PerspectiveViewportOfKnownPoints) {
    Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0}, false);
    cam->fieldOfView = 90.f;  // the top edge is as far up as the point is ahead
    // On a square screen the 90 degrees hold sideways too, which puts the left edge 5 units out at
    // a depth of 5.
    world.input().SetScreenSize(1000, 1000);
    ExpectNear(cam->WorldToViewportPoint({0, 0, 0}), {0.5f, 0.5f, 10.f}, 1e-5f, "ahead");
    ExpectNear(cam->WorldToViewportPoint({0, 10, 0}), {0.5f, 1.f, 10.f}, 1e-5f, "top edge");
    ExpectNear(cam->WorldToViewportPoint({-5, 0, -5}), {0.f, 0.5f, 5.f}, 1e-5f, "left edge, nearer");
    // Just the sign of the depth is checked, as that is what tells a point behind the camera from
    // one ahead.
    EXPECT_LT(cam->WorldToViewportPoint({0, 0, -20}).z, 0.f) << "behind the camera";
}

TEST_F(Cameras, ViewportAndScreenPointsRoundTrip) {
    Camera* ortho = MakeCamera({3, 40, -30}, {60, 20, 5}, true, "ortho");
    ortho->orthographicSize = 70.f;
    Camera* persp = MakeCamera({-4, 12, 8}, {30, -120, 0}, false, "persp");
    persp->fieldOfView = 50.f;
    const Vec3 points[] = {{0, 0, 0}, {10, -3, 25}, {-40, 5, 60}, {7.5f, 2, -12}};
    for (Camera* cam : {ortho, persp}) {
        for (const Vec3& p : points) {
            const Vec3 v = cam->WorldToViewportPoint(p);
            // A point level with the camera or behind it has no place in the view to convert back
            // from.
            if (v.z <= 0.f) {
                continue;
            }
            ExpectNear(cam->ViewportToWorldPoint(v), p, 1e-3f, "viewport round trip");
            ExpectNear(cam->ScreenToWorldPoint(cam->WorldToScreenPoint(p)), p, 1e-3f, "screen round trip");
        }
        // And the other way, from viewport points at a depth.
        for (const Vec3 v : {Vec3(0.1f, 0.9f, 5.f), Vec3(0.5f, 0.5f, 40.f), Vec3(1.f, 0.f, 1.f)}) {
            ExpectNear(cam->WorldToViewportPoint(cam->ViewportToWorldPoint(v)), v, 1e-4f, "world round trip");
        }
    }
}

TEST_F(Cameras, MatricesAgreeWithTheConversions) {
    Camera* ortho = MakeCamera({3, 40, -30}, {60, 20, 5}, true, "ortho");
    ortho->orthographicSize = 70.f;
    Camera* persp = MakeCamera({-4, 12, 8}, {30, -120, 0}, false, "persp");
    for (Camera* cam : {ortho, persp}) {
        // Applied from right to left: world to view first, then view to clip space.
        const engine::Mat4 vp = cam->projectionMatrix() * cam->viewMatrix();
        for (const Vec3& p : {Vec3(0, 0, 0), Vec3(10, -3, 25), Vec3(-20, 5, 40)}) {
            const engine::Vec4 clip = vp * engine::Vec4(p, 1.f);
            const Vec3 v = cam->WorldToViewportPoint(p);
            if (v.z <= cam->nearClipPlane) {
                continue;
            }
            // Dividing by w gives -1 to 1 across the view, and this maps it to the viewport's 0 to
            // 1: -1 becomes 0 and 1 stays 1.
            EXPECT_NEAR(clip.x / clip.w * 0.5f + 0.5f, v.x, 1e-4f);
            EXPECT_NEAR(clip.y / clip.w * 0.5f + 0.5f, v.y, 1e-4f);
            // View space looks down -z: the depth is minus the view-space z.
            EXPECT_NEAR(-(cam->viewMatrix() * engine::Vec4(p, 1.f)).z, v.z, 1e-3f);
        }
    }
}

TEST_F(Cameras, RaysThroughScreenPoints) {
    Camera* ortho = MakeCamera({0, 10, 0}, {90, 0, 0}, true);
    ortho->orthographicSize = 5.f;
    // The right edge at half height, which is x = 2.8125 and z = 0 in the world.
    const engine::Ray r = ortho->ScreenPointToRay({1080.f, 960.f});
    ExpectNear(r.origin, {2.8125f, 10.f - ortho->nearClipPlane, 0.f}, 1e-4f,
               "ortho origin on the near plane");
    ExpectNear(r.direction, {0, -1, 0}, 1e-6f, "ortho rays run along the view");

    Camera* persp = MakeCamera({0, 0, -10}, {0, 0, 0}, false, "p");
    persp->fieldOfView = 90.f;
    const engine::Ray top = persp->ViewportPointToRay({0.5f, 1.f});
    ExpectNear(top.direction, glm::normalize(Vec3(0, 1, 1)), 1e-5f, "perspective rays fan out");
    // The point (0, 10, 0) lies about 14.14 from the camera. The ray's origin may already be some
    // way along, so that part is taken off. The direction has length 1, which lets GetPoint take a
    // plain distance.
    const Vec3 onRay = top.GetPoint(glm::length(Vec3(0, 10, 10)) - glm::length(top.origin - Vec3(0, 0, -10)));
    ExpectNear(onRay, {0, 10, 0}, 1e-3f, "the ray passes through the point of that viewport position");
}

TEST_F(Cameras, MainPrefersTheTaggedActiveCamera) {
    EXPECT_EQ(Camera::main(world), nullptr);
    Camera* ui = MakeCamera({0, 0, 0}, {0, 0, 0}, true, "ui");
    EXPECT_EQ(Camera::main(world), ui) << "the only camera";
    Camera* game = MakeCamera({0, 0, 0}, {0, 0, 0}, true, "game");
    game->node().SetTag("MainCamera");
    EXPECT_EQ(Camera::main(world), game);
    EXPECT_EQ(Camera::main(), game) << "of the current world";
    game->node().SetActive(false);
    // With the tagged camera inactive, the untagged one takes over again.
    EXPECT_EQ(Camera::main(world), ui);
    game->node().SetActive(true);
    EXPECT_EQ(Camera::main(world), game);
    engine::World other;
    EXPECT_EQ(Camera::main(other), nullptr) << "cameras belong to their world";
    // Puts the fixture's world back as the current one, now that a second world has been made.
    world.MakeCurrent();
}

class Culling : public Cameras {
  protected:
    // No mesh is set. The cases below count on bounds that reach half a unit to each side at scale
    // 1.
    engine::MeshRenderer* Cube(const Vec3& pos, const Vec3& scale = Vec3(1.f), int layer = 0) {
        Node* n = world.CreateNode("cube");
        n->SetPosition(pos);
        n->SetLocalScale(scale);
        n->SetLayer(layer);
        return n->AddComponent<engine::MeshRenderer>();
    }
};

TEST_F(Culling, RenderersOutsideTheFrustumAreNotVisible) {
    Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0}, false);
    cam->fieldOfView = 90.f;
    cam->farClipPlane = 100.f;
    world.input().SetScreenSize(1000, 1000);
    struct Case {
        const char* what;
        Vec3 pos;
        Vec3 scale;
        bool visible;
    };
    // The camera stands at z = -10, so its far plane is at z = 90: the box at 89.8 spans 89.3 to
    // 90.3 and crosses it, while the one at 95 starts at 94.5. At depth 10 the right side is at x
    // = 10, which the box at 10.4 reaches with its edge at 9.9.
    const Case cases[] = {
        {"ahead", {0, 0, 0}, Vec3(1.f), true},
        {"behind", {0, 0, -20}, Vec3(1.f), false},
        {"beyond the far plane", {0, 0, 95}, Vec3(1.f), false},
        {"straddling the far plane", {0, 0, 89.8f}, Vec3(1.f), true},
        {"off to the right", {12, 0, 0}, Vec3(1.f), false},
        {"its edge just inside the right side", {10.4f, 0, 0}, Vec3(1.f), true},
        {"a big box around the camera", {0, 0, -10}, Vec3(5.f), true},
        {"above", {0, 30, 5}, Vec3(1.f), false},
    };
    for (const Case& c : cases) {
        engine::MeshRenderer* r = Cube(c.pos, c.scale);
        EXPECT_EQ(r->IsVisibleTo(*cam), c.visible) << c.what;
        // With a single camera in the world, the question without a camera must give the same
        // answer.
        EXPECT_EQ(r->isVisible(), c.visible) << c.what;
        world.Destroy(&r->node());
        world.Step(0.0);
    }
}

TEST_F(Culling, LayersEnablingAndOrthographicBounds) {
    Camera* cam = MakeCamera({0, 10, 0}, {90, 0, 0}, true);
    cam->orthographicSize = 5.f;
    engine::MeshRenderer* r = Cube({2, 0, 3}, Vec3(1.f), 9);
    EXPECT_TRUE(r->isVisible());
    // Bit 9 cleared and the others set, so the camera skips just the cube's layer. The -1 below
    // sets every bit again.
    cam->cullingMask = ~(1 << 9);
    EXPECT_FALSE(r->isVisible()) << "its layer is not drawn by that camera";
    cam->cullingMask = -1;
    r->SetEnabled(false);
    EXPECT_FALSE(r->isVisible());
    r->SetEnabled(true);
    cam->SetEnabled(false);
    EXPECT_FALSE(r->isVisible()) << "no active camera sees it";
    cam->SetEnabled(true);
    // Just beyond the side of the 5.625-wide view, and then moved back in.
    r->node().SetPosition({2.8125f + 0.6f, 0, 0});
    // The cube's near side is at 2.8125 + 0.6 - 0.5, which is 0.1 outside the view. With 0.4 it is
    // 0.1 inside.
    EXPECT_FALSE(r->isVisible());
    r->node().SetPosition({2.8125f + 0.4f, 0, 0});
    EXPECT_TRUE(r->isVisible());
    // The near side is at z = 5.1, just past the top edge at 5.
    r->node().SetPosition({0, 0, 5.6f});
    EXPECT_FALSE(r->isVisible()) << "beyond the top edge";
}

}  // namespace
