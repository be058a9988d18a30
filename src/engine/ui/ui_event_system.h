#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_script.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_draw_list.h"

namespace engine {

class Canvas;
class Component;
class UiButton;
class UiSlider;
class UiTextInput;

// The user interface's side of input, and its draw list, for one world. Create one per World
// after the world (it must not outlive it) and after the Tweener, so the draw list sees this
// frame's tweened positions; controls find it through UiEventSystem::Of.
//
// Hit testing: the topmost raycast target under a point (an active UiImage or UiText with
// raycastTarget, or any active UiButton, UiSlider or UiTextInput) among the active root canvases,
// canvases by sort order, elements in hierarchy order (children above their parent, later
// siblings above earlier ones). The control hit is the nearest UiButton, UiSlider or UiTextInput
// at or above that target, up to its canvas; a target without one just catches the touch.
//
// Each frame, after the late updates, the first touch is handled: a touch that begins on a
// control presses it (a button gets Enter and Down and shows pressed, a slider starts dragging, a
// text field takes the focus; a touch beginning anywhere else ends the focused field's edit); while
// it moves a button hears Exit and Enter as it leaves and comes back, and a slider follows it; when
// it ends over the button it went down on the button gets Up, then is clicked (UiButton::Click),
// then Exit. A cancelled touch ends the press without a click. The focused text field takes the
// frame's typed text and the back key.
//
// IsPointerOverUi() tells world input (taps on the scene, camera drags) whether the first touch
// of this frame is over a raycast target, so the game can ignore touches that land on the UI.
class UiEventSystem : public WorldSystem {
  public:
    using ClickListener = std::function<void(UiButton&)>;

    explicit UiEventSystem(World& world);
    ~UiEventSystem() override;
    UiEventSystem(const UiEventSystem&) = delete;
    UiEventSystem& operator=(const UiEventSystem&) = delete;

    static UiEventSystem* Of(const World& world);
    World& world() const { return m_world; }

    // The topmost raycast target at a screen point, and the control it belongs to (either null).
    struct Hit {
        Node* target = nullptr;
        Component* control = nullptr;
    };
    Hit Raycast(const Vec2& screenPoint);
    // Whether the first touch of this frame is over the UI (false without a touch).
    bool IsPointerOverUi();
    bool IsPointerOverUi(const Vec2& screenPoint) { return Raycast(screenPoint).target != nullptr; }

    // Clicks the topmost active, interactable button whose node has this name; false when there
    // is none. This is how scripted input presses buttons by name.
    bool PressButton(std::string_view name);
    // The "press" resolver of scripted input: PressButton on the event system of the current world
    // (World::Current; `ctx` is left to the other resolvers).
    static bool PressButtonResolver(void* ctx, std::string_view name);
    // `base` with its pressButton set to PressButtonResolver.
    static InputScript::Resolvers WithPressResolver(InputScript::Resolvers base = {});

    // Listeners to every button click of this world.
    int AddClickListener(ClickListener listener);
    void RemoveClickListener(int id);

    // The text field with the focus, if any; Focus(null) ends the edit.
    UiTextInput* focusedInput() const { return m_focused; }
    void Focus(UiTextInput* input);

    // The draw list of this frame, built on first use after the late updates (the back end asks
    // for it when it renders); a frame nobody draws builds nothing.
    const UiDrawList& drawList();

    // ---- for the frame loop and the controls ----
    void AfterLateUpdate(World& world) override;
    void OnNodeDestroyed(Node& node) override;
    // A control going away (disabled, deactivated, destroyed) is let go of.
    void Forget(const Component* control);
    void NotifyClick(UiButton& button);

  private:
    void ProcessPointer();
    void ProcessTyping();
    void BeginPress(const Touch& touch);
    void EndPress(bool click, const Vec2& position);
    Hit HitAt(const Vec2& point);
    static Component* ControlOf(Node* target);
    static bool IsRaycastTarget(const Node& node);

    World& m_world;
    std::vector<Canvas*> m_canvases;
    UiDrawList m_drawList;
    std::uint64_t m_drawFrame = 0;
    bool m_drawBuilt = false;

    // The first touch of the frame and what it hits, computed once per frame.
    std::uint64_t m_hitFrame = 0;
    bool m_hitValid = false;
    Vec2 m_hitPoint{0.f};
    Hit m_hit;

    // The press in progress.
    Component* m_pressed = nullptr;
    int m_pressFinger = -1;
    bool m_pressOver = false;

    UiTextInput* m_focused = nullptr;
    std::vector<std::pair<int, ClickListener>> m_listeners;
    int m_nextListener = 1;
};

}  // namespace engine
