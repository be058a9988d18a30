// render-check: opens the game's window, draws a small known scene with the OpenGL renderer and
// checks the picture: colours where boxes, a cylinder, the belt, particles and the user interface
// stand, the sky where nothing stands, layer and frustum culling, the batching's draw calls, the
// letterbox bars. Writes the picture as a PNG. With --renderers N it draws a busy scene of N
// renderers instead and prints frame figures (draw calls, frame-time percentiles) as JSON.
//
// Then it sends SDL events of a mouse press, a finger, the wheel, the back key and typed text and
// checks what the game's input makes of them.
//
// Exit codes: 0 every check held, 1 a check failed, 2 bad arguments, 3 no window could be had,
// 4 this build has no window back end.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#if defined(BELTBAY_HAVE_SDL)

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/particles/particle_system.h"
#include "engine/render/camera.h"
#include "engine/render/material_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "platform/sdl/screenshot.h"
#include "platform/sdl/sdl_app_facilities.h"
#include "platform/sdl/sdl_runner.h"
#include "services/settings/settings.h"

#if defined(BELTBAY_COUNTS_ALLOCATIONS)
#include "allocation_counter.h"
#endif

// Every C++ heap allocation of the program, when it can be counted (not in a sanitizer build).
#if defined(BELTBAY_COUNTS_ALLOCATIONS)
constexpr bool kHeapAllocationsCounted = true;
// A running total since the program started; callers take the difference of two readings.
std::uint64_t HeapAllocationCount() {
    return static_cast<std::uint64_t>(devsupport::AllocationCounter::Total());
}
#else
// The false value makes the busy scene report null, so the constant 0 returned below is not
// mistaken for a measured figure.
constexpr bool kHeapAllocationsCounted = false;
std::uint64_t HeapAllocationCount() {
    return 0;
}
#endif

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// The channels are plain ints, so they can be summed and subtracted without wrapping like bytes.
struct Rgb {
    int r = 0, g = 0, b = 0;
};

// The picture as read back: RGBA rows, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    // Four bytes per pixel without gaps between rows. RunTool takes an empty vector as a sign that
    // the picture was never read.
    std::vector<std::uint8_t> rgba;

    // A pixel by game coordinates (origin bottom left).
    Rgb At(int x, int y) const {
        // Points outside are moved to the nearest edge pixel. The picture must not be empty,
        // because std::clamp needs an upper bound that is not below the lower one.
        x = std::clamp(x, 0, width - 1);
        // Rows are stored top first while y counts from the bottom: in a picture 960 high, y = 0
        // is row 959.
        y = std::clamp(height - 1 - y, 0, height - 1);
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // The average of a small square around a point, to step over edges of the multisampling.
    Rgb Around(const Vec2& p, int radius = 2) const {
        // The default radius of 2 averages 25 pixels. At the border the clamped edge pixels count
        // several times, so n is never zero.
        int r = 0, g = 0, b = 0, n = 0;
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const Rgb c = At(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy);
                r += c.r;
                g += c.g;
                b += c.b;
                ++n;
            }
        }
        return {r / n, g / n, b / n};
    }
};

// Prints one line per check and keeps the two counts from which the exit code is made.
class Checks {
  public:
    // A failed check does not stop the run, so one run shows all the failures. The detail is
    // printed for passed checks too.
    void Expect(bool ok, const std::string& what, const std::string& detail) {
        std::printf("%s  %s%s%s\n", ok ? "ok  " : "FAIL", what.c_str(), detail.empty() ? "" : ": ",
                    detail.c_str());
        (ok ? m_passed : m_failed)++;
    }
    int passed() const { return m_passed; }
    int failed() const { return m_failed; }

  private:
    int m_passed = 0;
    int m_failed = 0;
};

std::string Describe(const Rgb& c) {
    return "rgb(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Each channel is compared by itself, and a difference equal to the tolerance still counts as
// near.
bool Near(const Rgb& c, int r, int g, int b, int tolerance) {
    return std::abs(c.r - r) <= tolerance && std::abs(c.g - g) <= tolerance && std::abs(c.b - b) <= tolerance;
}

// Makes a node with a mesh renderer; mesh and material are given by name. The position is relative
// to the parent, or to the world without one. The node is created through the world, and callers
// do not delete it.
engine::Node* Solid(engine::World& world, const std::string& name, const std::string& mesh,
                    const std::string& material, const Vec3& position, const Vec3& scale,
                    engine::Node* parent = nullptr) {
    engine::Node* n = world.CreateNode(name, parent);
    n->SetLocalPosition(position);
    n->SetLocalScale(scale);
    auto* r = n->AddComponent<engine::MeshRenderer>();
    r->SetMesh(mesh);
    r->SetMaterialName(material);
    return n;
}

// The perspective camera shared by both scenes. Its background colour is what the check scene
// expects to find as sky.
engine::Camera* MakeCamera(engine::World& world, const Vec3& position, const Vec3& euler, const Color& sky) {
    engine::Node* n = world.CreateNode("Main Camera");
    n->SetTag("MainCamera");
    n->SetLocalPosition(position);
    n->SetLocalEulerAngles(euler);
    auto* cam = n->AddComponent<engine::Camera>();
    cam->orthographic = false;
    cam->fieldOfView = 60.f;
    cam->nearClipPlane = 0.3f;
    cam->farClipPlane = 300.f;
    cam->backgroundColor = sky;
    return cam;
}

// Turns its node about y and scrolls a material's texture: something that changes every frame.
class Spinner : public engine::Component {
  public:
    float degreesPerSecond = 45.f;
    // Set on one spinner only. The material is shared, so every further spinner holding it would
    // scroll it once more per frame.
    std::shared_ptr<engine::Material> scroll;
    void Update() override {
        const float dt = time().deltaTime();
        Vec3 e = node().localEulerAngles();
        e.y += degreesPerSecond * dt;
        node().SetLocalEulerAngles(e);
        if (scroll) {
            // The remainder keeps the offset below 1, so it does not lose precision in a long run.
            // With dt = 0.4 an offset of 0.9 becomes 1.1 and wraps to 0.1.
            scroll->textureOffset.y = std::fmod(scroll->textureOffset.y + dt * 0.5f, 1.f);
        }
    }
};

// Writes down what the game sees of the input, frame by frame.
class InputProbe : public engine::Component {
  public:
    // One frame's input, copied out, because the world's input moves on to the next frame.
    struct Seen {
        int touches = 0;
        engine::Touch first;
        engine::Touch second;
        bool mouseDown = false;
        bool mouseUp = false;
        bool back = false;
        float wheel = 0.f;
        std::string text;
        int screenWidth = 0;
        int screenHeight = 0;
    };
    // One entry per update, so index k holds what the game saw in its update number k + 1. RunTool
    // finds the press and release frames by this index.
    std::vector<Seen> frames;
    void Update() override {
        const engine::Input& in = world().input();
        Seen s;
        s.touches = in.touchCount();
        // A touch is read only when the count says it exists; otherwise the default value stays.
        if (s.touches > 0) {
            s.first = in.GetTouch(0);
        }
        if (s.touches > 1) {
            s.second = in.GetTouch(1);
        }
        s.mouseDown = in.GetMouseButtonDown(0);
        s.mouseUp = in.GetMouseButtonUp(0);
        s.back = in.backKeyDown();
        s.wheel = in.wheelDelta();
        s.text = in.textThisFrame();
        s.screenWidth = in.screenWidth();
        s.screenHeight = in.screenHeight();
        frames.push_back(s);
    }
};

// Events as SDL would deliver them from the mouse, a finger, the wheel and the keyboard.
void PushPress(SDL_Window* window, bool down, int x, int y) {
    // Zeroing the event first leaves every field not set here at a defined value. The position is
    // in window points from the top left, as SDL reports it.
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.windowID = SDL_GetWindowID(window);
    // Mouse 0 stands for a real mouse; SDL marks mouse events that it makes from touches with
    // SDL_TOUCH_MOUSEID instead.
    e.button.which = 0;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    // SDL copies the event into its queue, so a local variable is enough.
    SDL_PushEvent(&e);
}

// SDL gives finger positions as fractions of the window, from 0 to 1 with the origin at the top
// left, not in points.
void PushFinger(SDL_Window* window, bool down, float fx, float fy) {
    SDL_Event e{};
    e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
    e.tfinger.touchId = 1;
    // The same number is used for down and up, which ties the release to the press. It also
    // differs from the touch number 1 that the game should report, so the check shows that fingers
    // are renumbered.
    e.tfinger.fingerId = 77;
    e.tfinger.x = fx;
    e.tfinger.y = fy;
    e.tfinger.pressure = 1.f;
    e.tfinger.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&e);
}

// The Android back key goes down or comes up.
void PushBackKey(SDL_Window* window, bool down) {
    SDL_Event key{};
    key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    key.key.windowID = SDL_GetWindowID(window);
    key.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    key.key.keysym.sym = SDLK_AC_BACK;
    SDL_PushEvent(&key);
}

// Sends the back key down but not up. RunTool sends the release a frame later, so the check can
// tell on which of the two the game reacts.
void PushOthers(SDL_Window* window) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = SDL_GetWindowID(window);
    // The input check expects exactly this amount as the wheel delta.
    wheel.wheel.y = 2;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&wheel);
    PushBackKey(window, true);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = SDL_GetWindowID(window);
    // The text goes into a fixed array inside the event, so the copy is limited to its size.
    std::snprintf(text.text.text, sizeof(text.text.text), "%s", "ok");
    SDL_PushEvent(&text);
}

// The names are used by BuildCheckScene and the colours by RunChecks, so they change together.
// Unlit entries are checked almost exactly: 1.0, 0.85 and 0.1 appear as 255, 217 and 26.
const char* kCheckMaterials = R"({"materials": {
  "ground": {"color": [0.49, 0.76, 0.38]},
  "red": {"color": [0.9, 0.15, 0.12]},
  "blue": {"color": [0.15, 0.3, 0.9]},
  "gray": {"color": [0.6, 0.6, 0.6]},
  "flat_yellow": {"color": [1.0, 0.85, 0.1], "unlit": true},
  "flat_cyan": {"color": [0.0, 1.0, 1.0], "unlit": true},
  "belt": {"color": [0.8, 0.8, 0.8], "texture": "builtin:belt_stripes", "textureScale": [1, 1]},
  "spark": {"color": [1, 1, 1, 1]},
  "glass": {"color": [1, 1, 1, 0.5], "transparent": true, "unlit": true}
}})";

// Handles to the nodes of the check scene. The struct owns nothing, so it must not be used after
// the world is gone.
struct CheckScene {
    engine::Camera* camera = nullptr;
    engine::Node* redBox = nullptr;
    engine::Node* blueCylinder = nullptr;
    engine::Node* grayBox = nullptr;
    engine::Node* ownColourBox = nullptr;
    engine::Node* yellowBox = nullptr;
    engine::Node* hiddenByLayer = nullptr;
    engine::Node* belt = nullptr;
    engine::Node* sparks = nullptr;
    engine::Node* panel = nullptr;
    engine::Node* dial = nullptr;
    engine::Node* label = nullptr;
};

// Builds ten mesh renderers, of which two must be culled. RunChecks samples the picture at points
// worked out from these positions and sizes and expects fixed counts of instances and draw calls,
// so a change here needs the matching change there.
CheckScene BuildCheckScene(engine::World& world, engine::MaterialLibrary& materials) {
    // The palette is loaded first, because the solids below refer to its materials by name.
    materials.LoadJson(nlohmann::json::parse(kCheckMaterials), "render-check palette");
    CheckScene s;
    // Looking down at 40 degrees onto the middle of the ground from 10 units up and 12 back.
    s.camera = MakeCamera(world, {0, 10, -12}, {40, 0, 0}, Color{0.20f, 0.30f, 0.50f, 1.f});
    // Clears bit 5 of the mask, so this camera skips layer 5 and draws the others.
    s.camera->cullingMask = ~(1 << 5);
    // One of the eight visible renderers. It also serves as the backdrop against which the
    // darkening by the panel is measured.
    Solid(world, "Ground", "plane", "ground", {0, 0, 0}, {30, 1, 30});
    s.redBox = Solid(world, "Red box", "box", "red", {-3, 1, 0}, {2, 2, 2});
    s.blueCylinder = Solid(world, "Blue cylinder", "cylinder", "blue", {3, 1, 0}, {2, 2, 2});
    s.grayBox = Solid(world, "Gray box", "box", "gray", {-3, 0.75f, -4}, {1.5f, 1.5f, 1.5f});
    s.ownColourBox = Solid(world, "Own colour box", "box", "gray", {3, 0.75f, -4}, {1.5f, 1.5f, 1.5f});
    // The colour is changed through material(), which gives this renderer its own copy. The gray
    // box uses the same named material and has to stay gray; RunChecks looks at both.
    s.ownColourBox->GetComponent<engine::MeshRenderer>()->material().color = Color{0.9f, 0.1f, 0.9f, 1.f};
    s.yellowBox = Solid(world, "Yellow box", "box", "flat_yellow", {0, 1, 4}, {2, 2, 2});
    // A pane of half-transparent white in front of the yellow box.
    Solid(world, "Glass", "box", "glass", {0, 1.2f, 2.6f}, {1.6f, 0.5f, 0.1f});
    // Stands in full view, so that only its layer can keep it out of the picture.
    s.hiddenByLayer = Solid(world, "Layer 5 box", "box", "flat_cyan", {-6, 1, 4}, {2, 2, 2});
    s.hiddenByLayer->SetLayer(5);
    // Lies 500 units to the side of a camera that looks straight ahead, so frustum culling has to
    // drop it.
    Solid(world, "Far box", "box", "flat_cyan", {500, 0, 0}, {1, 1, 1});
    s.belt = Solid(world, "Belt", "box", "belt", {0, 0.15f, -1.5f}, {1.2f, 0.3f, 6.f});
    // The quarter turn lays the 6-unit side along x, the direction in which RunChecks scans for
    // stripes.
    s.belt->SetLocalEulerAngles({0, 90, 0});

    s.sparks = world.CreateNode("Sparks");
    s.sparks->SetLocalPosition({-4.5f, 4.5f, 8});
    auto* ps = s.sparks->AddComponent<engine::ParticleSystem>();
    // Without a start speed the particles do not fly off, and their 30-second life lasts far
    // beyond the few frames of this scene, so they are still there when the picture is read.
    ps->startSpeed = 0.f;
    ps->startLifetime = 30.f;
    ps->startSize = 1.6f;
    ps->startColor = Color{1.f, 0.5f, 0.f, 1.f};
    ps->maxParticles = 8;
    ps->material = "spark";
    // Emitted at once, so the early frame that is read already shows them.
    ps->Emit(4);

    engine::Node* canvasNode = world.CreateNode("Canvas");
    canvasNode->AddComponent<engine::Canvas>();
    // Anchors at the parent's lower left corner and a pivot in the middle make anchoredPosition
    // the element's centre, counted from that corner. The label at (500, 100) is therefore centred
    // in the panel of 1000 x 200.
    auto element = [&world](const std::string& name, engine::Node* parent, Vec2 center, Vec2 size) {
        engine::Node* n = world.CreateNode(name, parent);
        auto* rt = n->AddComponent<engine::RectTransform>();
        rt->anchorMin = Vec2(0.f);
        rt->anchorMax = Vec2(0.f);
        rt->pivot = Vec2(0.5f);
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        return n;
    };
    // Reference units of 1080 x 1920.
    s.panel = element("Panel", canvasNode, {540, 120}, {1000, 200});
    // Half-transparent black halves what lies under it. The panel covers x 40 to 1040 and y 20 to
    // 220, and the samples in RunChecks rely on that.
    s.panel->AddComponent<engine::UiImage>()->color = Color{0.f, 0.f, 0.f, 0.5f};
    s.label = element("Label", s.panel, {500, 100}, {960, 160});
    auto* text = s.label->AddComponent<engine::UiText>();
    text->text = "BELTBAY";
    text->fontSize = 120;
    text->color = Color{1.f, 1.f, 1.f, 1.f};
    text->alignment = engine::TextAnchor::MiddleCenter;
    s.dial = element("Dial", canvasNode, {900, 1700}, {240, 240});
    auto* dial = s.dial->AddComponent<engine::UiImage>();
    dial->color = Color{0.1f, 0.9f, 0.2f, 1.f};
    dial->fillMethod = engine::FillMethod::Radial360;
    dial->fillOrigin = 0;
    dial->fillClockwise = true;
    // Three quarters of the circle are filled. Together with the origin and the direction above,
    // this has to leave the lower right quarter empty, where RunChecks looks.
    dial->fillAmount = 0.75f;
    return s;
}

// Gives the picture position of a world point in the form Picture::Around takes; the depth is
// dropped.
Vec2 ScreenOf(const engine::Camera& camera, const Vec3& world) {
    const Vec3 s = camera.WorldToScreenPoint(world);
    return {s.x, s.y};
}

// The weights add up to 1, so the result stays within 0 to 255 like the channels.
float Luma(const Rgb& c) {
    return 0.3f * static_cast<float>(c.r) + 0.59f * static_cast<float>(c.g) + 0.11f * static_cast<float>(c.b);
}

// Compares the picture with the scene point by point. The camera must still stand as it did when
// the picture was read, because the sample points are projected through it again here.
void RunChecks(const CheckScene& s, const Picture& pic, const engine::RenderStats& stats,
               std::uint64_t expectedDraws, Checks& checks) {
    const engine::Camera& cam = *s.camera;

    // Five pixels from the left and top edges; y counts from the bottom, hence the height minus 5.
    const Rgb sky = pic.Around({5, static_cast<float>(pic.height - 5)});
    // The background colour 0.2, 0.3, 0.5 times 255 is 51, 76.5 and 127.5, hence 51, 77 and 128.
    checks.Expect(Near(sky, 51, 77, 128, 3), "sky shows the camera's background colour", Describe(sky));

    // The box is 2 units wide around (-3, 1, 0), so its top lies at y = 2 and the face towards the
    // camera at z = -1.
    const Rgb redTop = pic.Around(ScreenOf(cam, {-3, 2, 0}));
    const Rgb redFront = pic.Around(ScreenOf(cam, {-3, 1, -1}));
    // Lit surfaces get wide limits, because their brightness depends on the light; only unlit
    // colours are compared closely.
    checks.Expect(redTop.r > 170 && redTop.g < 80 && redTop.b < 80, "red box drawn red (top face)",
                  Describe(redTop));
    checks.Expect(redFront.r > 80 && redFront.g < 60 && redFront.b < 60, "red box drawn red (front face)",
                  Describe(redFront));
    // The sun is high: a box's top is lit more than the face towards the camera. With the winding
    // the wrong way round the inside of the box (its bottom) would show instead, darker still.
    checks.Expect(redTop.r > redFront.r + 20, "outer faces shown: the lit top is brighter than the front",
                  Describe(redTop) + " vs " + Describe(redFront));

    // The side of the cylinder nearest to the camera: radius 1 in front of its centre at z = 0.
    const Rgb blue = pic.Around(ScreenOf(cam, {3, 1, -1}));
    checks.Expect(blue.b > 100 && blue.b > blue.r + 50 && blue.b > blue.g + 30, "cylinder drawn blue",
                  Describe(blue));

    // Both boxes have their tops at 0.75 + 0.75 = 1.5.
    const Rgb gray = pic.Around(ScreenOf(cam, {-3, 1.5f, -4}));
    const Rgb own = pic.Around(ScreenOf(cam, {3, 1.5f, -4}));
    // Grey means nearly equal channels. The lower limit keeps a black spot from passing.
    checks.Expect(std::abs(gray.r - gray.g) < 12 && std::abs(gray.g - gray.b) < 12 && gray.r > 90,
                  "shared grey material stays grey", Describe(gray));
    checks.Expect(own.r > 150 && own.b > 150 && own.g < 80,
                  "renderer's own material copy drawn in its own colour", Describe(own));

    const Rgb yellow = pic.Around(ScreenOf(cam, {0, 2, 4}));
    checks.Expect(Near(yellow, 255, 217, 26, 4), "unlit material drawn in its exact colour",
                  Describe(yellow));

    // The front of the pane, at 2.6 - 0.05. From the camera the line of sight goes on to the front
    // of the yellow box at z = 3, at a height of about 0.93, so yellow is what shows through.
    const Rgb glass = pic.Around(ScreenOf(cam, {0, 1.2f, 2.55f}));
    // Half white over the unlit yellow (255, 217, 26): about (255, 236, 140).
    checks.Expect(Near(glass, 255, 236, 140, 12), "a blended material lets what is behind show through",
                  Describe(glass));

    // Where the front of the hidden box would be. Only its cyan is ruled out, as the check does
    // not care what is seen there instead.
    const Rgb layerSpot = pic.Around(ScreenOf(cam, {-6, 1, 3}));
    checks.Expect(!(layerSpot.r < 40 && layerSpot.g > 200 && layerSpot.b > 200),
                  "a renderer outside the camera's culling mask is not drawn", Describe(layerSpot));
    // The two are the box on layer 5 and the far box.
    checks.Expect(stats.culled >= 2, "layer and frustum culling count the left-out renderers",
                  std::to_string(stats.culled) + " culled");

    // The belt's stripes: light and dark along it.
    float lo = 1e9f, hi = -1e9f;
    // Walks 41 points from x = -2.4 to 2.4 along the top of the belt at y = 0.3, inside its ends
    // at -3 and 3.
    for (int i = -20; i <= 20; ++i) {
        const Vec2 p = ScreenOf(cam, {static_cast<float>(i) * 0.12f, 0.3f, -1.5f});
        // Reads single pixels, since the average of Around could blur narrow stripes into one
        // tone.
        const float l = Luma(pic.At(static_cast<int>(p.x), static_cast<int>(p.y)));
        lo = std::min(lo, l);
        hi = std::max(hi, l);
    }
    checks.Expect(
        hi - lo > 25.f, "the belt shows its stripe texture",
        "luma " + std::to_string(static_cast<int>(lo)) + ".." + std::to_string(static_cast<int>(hi)));

    // The position of the emitter node, where the particles were emitted.
    const Rgb spark = pic.Around(ScreenOf(cam, {-4.5f, 4.5f, 8}));
    checks.Expect(spark.r > 200 && spark.g > 80 && spark.g < 170 && spark.b < 70,
                  "particles drawn as orange billboards", Describe(spark));

    // The expected number is worked out in RunTool from the meshes and materials of the scene.
    checks.Expect(stats.drawCalls == expectedDraws,
                  "one draw call per mesh and material look (+ particles, + UI runs)",
                  std::to_string(stats.drawCalls) + " calls, expected " + std::to_string(expectedDraws));
    // The eight are the ground, the red, gray, own-colour and yellow boxes, the cylinder, the
    // glass and the belt. Particles and user interface are not among them.
    checks.Expect(stats.instances == 8, "every visible renderer drawn once",
                  std::to_string(stats.instances) + " instances");

    // The user interface: half-dark panel over the ground, white text on it, a three-quarter dial.
    const float scale = static_cast<float>(pic.width) / 1080.f;
    // The scale turns reference units into pixels; a picture 540 wide halves them, so this point
    // is (30, 60). It lies on the panel, left of the centred text.
    const Rgb panel = pic.Around({60 * scale, 120 * scale});
    // Just above the panel, whose upper edge is at 220.
    const Rgb groundNear = pic.Around({60 * scale, 260 * scale});
    // Half black should leave about 0.5 of the brightness. The limit of 0.7 allows for the ground
    // being a little different at the two points.
    checks.Expect(Luma(panel) < Luma(groundNear) * 0.7f, "the UI panel darkens what is under it",
                  Describe(panel) + " vs " + Describe(groundNear));
    // Counts nearly white pixels in the middle of the label. Their number grows with the size of
    // the picture, while the limit of 300 is fixed.
    int bright = 0;
    for (int y = static_cast<int>(60 * scale); y < static_cast<int>(180 * scale); ++y) {
        for (int x = static_cast<int>(200 * scale); x < static_cast<int>(880 * scale); ++x) {
            const Rgb c = pic.At(x, y);
            bright += (c.r > 220 && c.g > 220 && c.b > 220) ? 1 : 0;
        }
    }
    checks.Expect(bright > 300, "the label's glyphs are drawn", std::to_string(bright) + " white pixels");
    // Both points lie 60 units from the dial's centre in x and in y, well inside its half size of
    // 120: one in the upper left quarter, the other in the lower right.
    const Rgb filled = pic.Around({(900 - 60) * scale, (1700 + 60) * scale});
    const Rgb empty = pic.Around({(900 + 60) * scale, (1700 - 60) * scale});
    checks.Expect(filled.g > 180 && filled.r < 80, "the radial fill covers its filled part",
                  Describe(filled));
    checks.Expect(!(empty.g > 180 && empty.r < 80), "the radial fill leaves its last quarter empty",
                  Describe(empty));
}

// A busy scene: `count` renderers in little houses with machines on a grid, a tenth of them
// turning, one belt material scrolling, under a camera that looks over the grid as the game does.
void BuildBusyScene(engine::World& world, engine::MaterialLibrary& materials, int count) {
    // This scene uses the material file from the assets instead of the built-in palette, so the
    // names below must exist there.
    materials.LoadFile(*world.assets(), "materials/materials.json");
    MakeCamera(world, {0, 62, -44}, {56, 0, 0}, Color{0.55f, 0.75f, 0.92f, 1.f});
    Solid(world, "Ground", "plane", "ground", {0, 0, 0}, {400, 1, 400});
    const char* walls[] = {"factory_candy_wall", "factory_watch_wall", "factory_mobile_wall",
                           "factory_teddy_wall", "factory_cola_wall",  "factory_cheese_wall"};
    const char* roofs[] = {"factory_candy_roof", "factory_watch_roof", "factory_mobile_roof",
                           "factory_teddy_roof", "factory_cola_roof",  "factory_cheese_roof"};
    const char* machines[] = {"machine_candy", "machine_watch", "machine_mobile",
                              "machine_teddy", "machine_cola",  "machine_cheese"};
    std::shared_ptr<engine::Material> belt = materials.Find("conveyor_belt");
    // One renderer goes to the ground and five to each lot, so the total is rounded down: 1000
    // gives 999 / 5 = 199 lots and 996 renderers. At least one lot is built, which makes 6 the
    // smallest scene.
    const int groups = std::max(1, (count - 1) / 5);
    // The smallest square grid that holds every lot; 199 lots need a side of 15, and the last row
    // may stay partly empty.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(groups))));
    int made = 1;
    for (int g = 0; g < groups; ++g) {
        // Subtracting half the side puts the grid around the origin. With a side of 15 the first
        // column is at -7.5 x 3.6 = -27.
        const float x = (static_cast<float>(g % side) - side * 0.5f) * 3.6f;
        const float z = (static_cast<float>(g / side) - side * 0.5f) * 4.6f;
        // The six looks take turns, so every kind appears once there are six lots.
        const int kind = g % 6;
        // The parts are children of the lot, so their positions below are relative to it.
        engine::Node* lot = world.CreateNode("Lot");
        lot->SetLocalPosition({x, 0, z});
        Solid(world, "Wall", "box", walls[kind], {0, 1, 0}, {2.5f, 2, 2.5f}, lot);
        Solid(world, "Roof", "box", roofs[kind], {0, 2.2f, 0}, {2.8f, 0.4f, 2.8f}, lot);
        engine::Node* m =
            Solid(world, "Machine", "cylinder", machines[kind], {1.8f, 0.6f, 0}, {0.8f, 1.2f, 0.8f}, lot);
        Solid(world, "Belt", "box", "conveyor_belt", {0, 0.1f, 2}, {3, 0.2f, 0.8f}, lot);
        Solid(world, "Package", "box", "package_box", {0.5f, 0.4f, 2}, {0.4f, 0.4f, 0.4f}, lot);
        made += 5;
        // Every tenth lot has a turning machine. Lot 0 is always among them, so the belt scrolls
        // even in the smallest scene.
        if (g % 10 == 0) {
            auto* spin = m->AddComponent<Spinner>();
            if (g == 0) {
                spin->scroll = belt;
            }
        }
    }
    std::printf("busy scene: %d renderers in %d lots\n", made, groups);
}

// Sets up the world and the window and then runs one of two modes: the busy scene with its
// figures, or the known scene with its checks. The return value is the exit code of the program.
int RunTool(int argc, char** argv) {
    CLI::App cli{"render-check: draw a known scene in the game's window and check the picture"};
    std::string out = "render-check.png";
    // Zero selects the checks; any other value selects the busy scene.
    int renderers = 0;
    int frames = 0;
    bool uncapped = false;
    int msaa = 4;
    // This default is already 9:16, so there are no bars around the picture unless another size is
    // asked for.
    std::vector<int> window{540, 960};
    cli.add_option("--out", out, "the picture as a PNG (letterboxed game area)");
    cli.add_option("--renderers", renderers, "draw a busy scene of about N renderers and measure frames")
        ->check(CLI::Range(0, 200000));
    cli.add_option("--frames", frames, "frames to run (default: 3 for the checks, 600 for the busy scene)")
        ->check(CLI::Range(0, 1000000));
    cli.add_flag("--uncapped", uncapped, "no vsync and no frame limiter");
    cli.add_option("--msaa", msaa, "multisampling samples (0: none)")->check(CLI::Range(0, 16));
    // Exactly two values are required, so window[0] and window[1] can be read without a test.
    cli.add_option("--window", window, "window size in points, W H")->expected(2);
    CLI11_PARSE(cli, argc, argv);

    engine::AssetStore assets(engine::AssetStore::LocateDefaultRoot(argv[0]));
    engine::World world(7);
    // The assets are attached before anything loads; BuildBusyScene reads its materials through
    // the world.
    world.SetAssets(&assets);
    world.MakeCurrent();
    engine::MaterialLibrary materials(&world);
    engine::UiEventSystem ui(world);

    engine::SdlRunner runner(world);
    engine::PlatformOptions po;
    po.title = "Beltbay render check";
    po.width = window[0];
    po.height = window[1];
    po.uncapped = uncapped;
    po.msaaSamples = msaa;
    // Nothing can be drawn without a window, so the tool leaves with its own exit code before
    // building a scene.
    if (!runner.Open(po)) {
        std::fprintf(stderr, "render-check: no window\n");
        return 3;
    }

    if (renderers > 0) {
        BuildBusyScene(world, materials, renderers);
        runner.SetFrameStats(true);
        bool saved = false;
        // The last frame has to be known in advance, because the readings below are tied to the
        // middle and the end of the run.
        const int total = frames > 0 ? frames : 600;
        int frame = 0;
        // Allocations over the second half of the run, when everything is uploaded and warm.
        std::uint64_t allocationsAtHalf = 0;
        std::uint64_t allocationsAtEnd = 0;
        // The callback changes local variables by reference. They stay alive while Run calls it,
        // and their results are used after Run returns.
        runner.SetAfterRender([&](engine::World&) {
            ++frame;
            // With a total of 600 the readings are taken after frames 300 and 600.
            if (frame == total / 2) {
                allocationsAtHalf = HeapAllocationCount();
            } else if (frame == total) {
                allocationsAtEnd = HeapAllocationCount();
            }
            // The picture is saved after the second reading, so the memory used for saving does
            // not count towards the figure.
            if (frame == total && !out.empty()) {
                // The letterbox counts y from the top while OpenGL counts from the bottom; glY
                // converts it with the height of the drawable.
                const engine::Letterbox& box = runner.platform().letterbox();
                saved = engine::SaveScreenshot(out, box.x, box.glY(runner.platform().drawableHeight()),
                                               box.width, box.height);
            }
        });
        runner.Run(0.0, static_cast<std::uint64_t>(total));
        nlohmann::json j = runner.FrameStatsJson();
        j["renderers"] = static_cast<int>(engine::MeshRenderer::enabledRenderers().size());
        j["instances_last_frame"] = runner.renderer().stats().instances;
        j["culled_last_frame"] = runner.renderer().stats().culled;
        // Subtracting the rounded-down half gives the frames between the two readings for odd
        // totals too: 601 - 300 = 301.
        const int halfFrames = total - total / 2;
        if (kHeapAllocationsCounted && halfFrames > 0) {
            j["heap_allocations_per_frame"] =
                static_cast<double>(allocationsAtEnd - allocationsAtHalf) / halfFrames;
        } else {
            // Null says that nothing was counted, which differs from a measured 0.
            j["heap_allocations_per_frame"] = nullptr;
        }
        std::printf("%s\n", nlohmann::json{{"frame_stats", j}}.dump().c_str());
        // Fails only when a picture was asked for and not saved; an empty --out turns saving off.
        return saved || out.empty() ? 0 : 1;
    }

    CheckScene scene = BuildCheckScene(world, materials);
    // The probe is in the world from the first frame, so its entries line up with the frame
    // numbers counted below.
    auto* probe = world.CreateNode("Input probe")->AddComponent<InputProbe>();
    // The picture is read on frame `shotFrame`; then a press, a finger, the wheel, the back key and
    // typed text arrive as SDL events, and a release a frame later.
    const int shotFrame = frames > 0 ? frames : 3;
    // Then the game asks to quit the way the settings screen does; the loop must end by itself
    // within a frame or two, long before `total`.
    const int quitFrame = shotFrame + 3;
    // A limit for the case that the quit does not work: the loop then stops 30 frames later and
    // the quit check fails instead of the tool hanging.
    const int total = quitFrame + 30;
    services::Settings settings;
    settings.LoadFile(assets.root() / "config" / "settings.json");
    engine::SdlAppFacilities facilities(settings);
    int frame = 0;
    // A reference to the platform's letterbox; it is used again after the run to work out where
    // the press should have landed.
    const engine::Letterbox& box0 = runner.platform().letterbox();
    // Window points (the drawable has as many pixels as the window has points here, checked below).
    const int pressX = box0.x + box0.width / 5;
    // A quarter down from the top of the picture, because SDL counts y from the top.
    const int pressY = box0.y + box0.height / 4;
    // Three quarters across the picture, given as a fraction of the whole window, which is the
    // picture plus a bar on each side. With bars of 100 around a width of 540 it is (100 + 405) /
    // 740, about 0.68.
    const float fingerX =
        (static_cast<float>(box0.x) + box0.width * 0.75f) / static_cast<float>(box0.x * 2 + box0.width);
    const float fingerY = 0.5f;
    // The game's area only; every scene check samples this one.
    Picture picture;
    // The whole window with its bars, read to check the letterbox itself.
    Picture drawable;
    engine::RenderStats stats;
    // Runs after each frame is drawn, so events pushed here reach the game in the next frame. The
    // steps follow one another: read the picture, press, release, quit.
    runner.SetAfterRender([&](engine::World&) {
        ++frame;
        SDL_Window* sdlWindow = runner.platform().window();
        if (frame == shotFrame + 1) {
            // The mouse is pushed before the finger, and the checks expect them as touch 0 and
            // touch 1. All the events go out in one frame and are looked for in one probe entry.
            PushPress(sdlWindow, true, pressX, pressY);
            PushFinger(sdlWindow, true, fingerX, fingerY);
            PushOthers(sdlWindow);
        } else if (frame == shotFrame + 2) {
            PushPress(sdlWindow, false, pressX, pressY);
            PushFinger(sdlWindow, false, fingerX, fingerY);
            PushBackKey(sdlWindow, false);
        } else if (frame == quitFrame) {
            // By now the game has also updated with the release in its input, so the quit cannot
            // cut off the frame that the checks need.
            facilities.Quit();
        }
        if (frame != shotFrame) {
            return;
        }
        engine::SdlPlatform& platform = runner.platform();
        const engine::Letterbox& box = platform.letterbox();
        picture.width = box.width;
        picture.height = box.height;
        picture.rgba =
            engine::ReadPixelsTopDown(box.x, box.glY(platform.drawableHeight()), box.width, box.height);
        drawable.width = platform.drawableWidth();
        drawable.height = platform.drawableHeight();
        drawable.rgba = engine::ReadPixelsTopDown(0, 0, drawable.width, drawable.height);
        // Copied here, because the checks need the counts of the very frame whose picture was
        // read.
        stats = runner.renderer().stats();
    });
    const std::uint64_t ran = runner.Run(0.0, static_cast<std::uint64_t>(total));
    // Happens when the loop ends before the frame to be read, for example when the user closes the
    // window. The checks need pixels, so they are not run.
    if (picture.rgba.empty()) {
        std::fprintf(stderr, "render-check: the window closed before the picture was drawn\n");
        return 1;
    }
    if (!out.empty()) {
        // Written before the checks, so a failing run still leaves its picture to look at.
        engine::WritePng(out, picture.width, picture.height, picture.rgba);
    }

    Checks checks;
    // Expected batches: lit boxes (red, grey, own-colour), the cylinder, the ground plane, the
    // unlit yellow box, the textured belt, one particle material, the blended pane; then the UI's
    // runs of one texture: the panel (white), the label (its font atlas), the dial (white).
    const std::uint64_t expected = 7 + 3;
    // The three lit boxes count as one call, which gives seven for the world; the three runs of
    // the user interface make it ten.
    RunChecks(scene, picture, stats, expected, checks);
    // Worked out anew from the size of the drawable and then compared with the picture that was
    // read.
    const engine::Letterbox fit = engine::Letterbox::Fit(drawable.width, drawable.height);
    // Compared by cross-multiplying, to stay in integers: 540 x 16 and 960 x 9 are both 8640. The
    // margin of 16 allows for one pixel of width lost to rounding.
    checks.Expect(picture.width == fit.width && picture.height == fit.height &&
                      std::abs(picture.width * 16 - picture.height * 9) <= 16,
                  "the picture is the 9:16 letterbox of the window",
                  std::to_string(picture.width) + "x" + std::to_string(picture.height) + " in " +
                      std::to_string(drawable.width) + "x" + std::to_string(drawable.height));
    // Without real bars, as with the default window, this check is left out, so the number of
    // passed checks depends on the window size.
    if (fit.x > 2 || fit.y > 2) {
        // Samples the middle of a bar: the left one when the bars are at the sides, otherwise the
        // bottom one, since y counts from the bottom.
        const Rgb bar = fit.x > 2 ? drawable.At(fit.x / 2, drawable.height / 2)
                                  : drawable.At(drawable.width / 2, fit.y / 2);
        checks.Expect(Near(bar, 0, 0, 0, 2), "the bars around the picture are black", Describe(bar));
    }

    // Input: the frame after the events sees the press began where it was made, in game pixels
    // from the picture's bottom left; the finger as touch 1; the wheel, the back key and the text.
    const engine::SdlPlatform& platform = runner.platform();
    // Takes the position from window points with y down to picture pixels with y up. In the
    // default window the press at (108, 240) is expected at (108, 720).
    const Vec2 wantPress{static_cast<float>(pressX - box0.x),
                         static_cast<float>(box0.y + box0.height - pressY)};
    // The fraction is multiplied by the full drawable size first and the bar is removed after
    // that. In the default window this gives (405, 480).
    const Vec2 wantFinger{
        fingerX * static_cast<float>(drawable.width) - static_cast<float>(box0.x),
        static_cast<float>(box0.y + box0.height) - fingerY * static_cast<float>(drawable.height)};
    // The expected positions mix points and pixels, so they only hold when both are the same size.
    checks.Expect(drawable.width == platform.drawableWidth() && box0.width == picture.width,
                  "the window has one drawable pixel per point", std::to_string(drawable.width));
    // The events are pushed after frame shotFrame + 1 and seen in the frame after that, whose
    // index counted from zero is shotFrame + 1.
    const std::size_t downFrame = static_cast<std::size_t>(shotFrame + 1);
    // Both entries must exist before they are read; a run that ended early is reported as a failed
    // check below.
    if (probe->frames.size() >= downFrame + 1) {
        const InputProbe::Seen& down = probe->frames[downFrame];
        const InputProbe::Seen& up = probe->frames[downFrame + 1];
        auto at = [](const engine::Touch& t) {
            return std::to_string(t.fingerId) + " at (" + std::to_string(static_cast<int>(t.position.x)) +
                   ", " + std::to_string(static_cast<int>(t.position.y)) + ")";
        };
        checks.Expect(down.screenWidth == picture.width && down.screenHeight == picture.height,
                      "the input's screen size is the picture's",
                      std::to_string(down.screenWidth) + "x" + std::to_string(down.screenHeight));
        // The position may be off by less than 1.5 pixels, which leaves room for rounding between
        // points and pixels.
        checks.Expect(down.touches == 2 && down.mouseDown && down.first.fingerId == 0 &&
                          down.first.phase == engine::TouchPhase::Began &&
                          glm::length(down.first.position - wantPress) < 1.5f,
                      "a mouse press is touch 0, in game pixels from the picture's bottom left",
                      std::to_string(down.touches) + " touches, touch " + at(down.first) + ", expected (" +
                          std::to_string(static_cast<int>(wantPress.x)) + ", " +
                          std::to_string(static_cast<int>(wantPress.y)) + ")");
        // The count is tested first, because the second touch holds only default values when there
        // is none.
        checks.Expect(down.touches == 2 && down.second.fingerId == 1 &&
                          glm::length(down.second.position - wantFinger) < 1.5f,
                      "a finger is touch 1",
                      down.touches == 2 ? "touch " + at(down.second) : "no second touch");
        checks.Expect(down.wheel == 2.f, "the wheel is reported as a pinch", std::to_string(down.wheel));
        // Two frames are compared: nothing may be reported while the key is held, and the report
        // must come in the frame of the release.
        checks.Expect(!down.back && up.back, "the Android back key is the back key, acting when released",
                      down.back ? "reported while held down" : "not reported on release");
        checks.Expect(down.text == "ok", "typed text reaches the input", down.text);
        // Touches that have ended are still listed in the frame of their release, so both are
        // counted here.
        checks.Expect(up.mouseUp && up.touches == 2 && up.first.phase == engine::TouchPhase::Ended,
                      "the release ends the touch", std::to_string(up.touches) + " touches");
    } else {
        checks.Expect(false, "input frames seen", std::to_string(probe->frames.size()));
    }
    // The loop must have ended at the latest one frame after the request. With the default frames
    // the quit comes on frame 6, so up to 7 frames are accepted.
    checks.Expect(runner.quitByWindow() && ran <= static_cast<std::uint64_t>(quitFrame + 1),
                  "the game's quit ends the window loop like closing the window",
                  std::to_string(ran) + " frames, quit asked on frame " + std::to_string(quitFrame));
    std::printf("%d passed, %d failed\n", checks.passed(), checks.failed());
    return checks.failed() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The work is done in a function of its own, so its local objects are destroyed on return,
    // before SDL is shut down.
    const int rc = RunTool(argc, argv);
    // The window, its context and the world are gone by now; SDL lets go of the rest.
    SDL_Quit();
    return rc;
}

#else

int main(int argc, char** argv) {
    CLI::App cli{"render-check: draw a known scene in the game's window and check the picture"};
    // Options of the full tool are not known here. Letting them through makes a normal call end
    // with the code for a missing back end and not with an argument error.
    cli.allow_extras();
    CLI11_PARSE(cli, argc, argv);
    std::fprintf(stderr,
                 "render-check: this build has no window back end (the tool is not linked with "
                 "beltbay_platform_sdl)\n");
    // A code of its own lets a calling script tell a build without a window from a failed check.
    return 4;
}

#endif
