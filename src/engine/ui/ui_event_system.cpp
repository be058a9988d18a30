/*
 * Turns the world's touches into presses, drags, clicks and typing for buttons, sliders and text
 * fields, and builds the draw list at most once a frame, on request. After the late updates the
 * pointer is handled first, then typed text. A hit test finds the topmost element under a point
 * and climbs from it to the nearest control. One control at a time holds the press and one text
 * field the focus; both are plain pointers, which Forget and OnNodeDestroyed clear when their
 * control goes away.
 */
#include "engine/ui/ui_event_system.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_slider.h"
#include "engine/ui/ui_text.h"
#include "engine/ui/ui_text_input.h"

namespace engine {

namespace {

const Touch* FindFinger(const Input& input, int finger) {
    for (int i = 0; i < input.touchCount(); ++i) {
        if (input.GetTouch(i).fingerId == finger) {
            return &input.GetTouch(i);
        }
    }
    return nullptr;
}

}  // namespace

UiEventSystem::UiEventSystem(World& world) : m_world(world) {
    // Attached so that Of can find it, and added as a system for the AfterLateUpdate calls; the
    // destructor undoes both in reverse.
    world.state().Attach(this);
    world.AddSystem(this);
    m_canvases.reserve(Canvas::kCanvasRoom);
}

UiEventSystem::~UiEventSystem() {
    m_world.RemoveSystem(this);
    m_world.state().Detach(this);
}

UiEventSystem* UiEventSystem::Of(const World& world) {
    return world.state().Attached<UiEventSystem>();
}

bool UiEventSystem::IsRaycastTarget(const Node& node) {
    for (std::size_t i = 0; i < node.componentCount(); ++i) {
        const Component* c = node.GetComponentAt(i);
        if (c->isDestroyed() || !c->enabled()) {
            continue;
        }
        // An image or text that does not take touches leaves the scan going, so a button on the
        // same node still makes it a target.
        if (const auto* image = dynamic_cast<const UiImage*>(c)) {
            if (image->raycastTarget) {
                return true;
            }
        } else if (const auto* text = dynamic_cast<const UiText*>(c)) {
            if (text->raycastTarget) {
                return true;
            }
        } else if (dynamic_cast<const UiButton*>(c) != nullptr ||
                   dynamic_cast<const UiSlider*>(c) != nullptr ||
                   dynamic_cast<const UiTextInput*>(c) != nullptr) {
            return true;
        }
    }
    return false;
}

Component* UiEventSystem::ControlOf(Node* target) {
    for (Node* n = target; n != nullptr; n = n->parent()) {
        for (std::size_t i = 0; i < n->componentCount(); ++i) {
            Component* c = n->GetComponentAt(i);
            if (c->isDestroyed() || !c->isActiveAndEnabled()) {
                continue;
            }
            if (dynamic_cast<UiButton*>(c) != nullptr || dynamic_cast<UiSlider*>(c) != nullptr ||
                dynamic_cast<UiTextInput*>(c) != nullptr) {
                return c;
            }
        }
        // Checked after this node's own components, so a control on the root canvas's node counts
        // but nothing above it does.
        if (const Canvas* canvas = n->GetComponent<Canvas>(); canvas != nullptr && canvas->isRootCanvas()) {
            break;
        }
    }
    return nullptr;
}

UiEventSystem::Hit UiEventSystem::HitAt(const Vec2& point) {
    Node* top = nullptr;
    UiLayout::SortedCanvases(m_world, m_canvases);
    for (Canvas* canvas : m_canvases) {
        UiLayout::Walk(*canvas, [&top, &point](const UiElement& e) {
            if (e.screenRect.Contains(point) && IsRaycastTarget(*e.node)) {
                // Elements come back to front, so the last match is the topmost. A label that
                // takes touches on top of a button becomes the target, and ControlOf then climbs
                // to the button.
                top = e.node;
            }
            return true;
        });
    }
    Hit hit;
    hit.target = top;
    hit.control = ControlOf(top);
    return hit;
}

UiEventSystem::Hit UiEventSystem::Raycast(const Vec2& screenPoint) {
    return HitAt(screenPoint);
}

bool UiEventSystem::IsPointerOverUi() {
    const Input& input = m_world.input();
    if (input.touchCount() == 0) {
        return false;
    }
    const Vec2 p = input.GetTouch(0).position;
    const std::uint64_t frame = m_world.time().frameCount();
    // The hit is kept for one frame and point, so repeated questions cost a single walk;
    // OnNodeDestroyed clears m_hitValid when a node in it goes.
    if (!m_hitValid || m_hitFrame != frame || m_hitPoint != p) {
        m_hit = HitAt(p);
        m_hitFrame = frame;
        m_hitPoint = p;
        m_hitValid = true;
    }
    return m_hit.target != nullptr;
}

void UiEventSystem::AfterLateUpdate(World& /*world*/) {
    // Pointer first: a touch elsewhere takes the focus from a text field before this frame's text
    // is handed out.
    ProcessPointer();
    ProcessTyping();
}

void UiEventSystem::ProcessPointer() {
    const Input& input = m_world.input();
    if (m_pressed != nullptr) {
        const Touch* t = FindFinger(input, m_pressFinger);
        // The finger is gone without an end phase, which counts as a cancel. EndPress ignores the
        // position when click is false.
        if (t == nullptr) {
            EndPress(false, Vec2(0.f));
        } else if (t->phase == TouchPhase::Ended) {
            EndPress(true, t->position);
        } else if (t->phase == TouchPhase::Canceled) {
            EndPress(false, t->position);
        } else if (auto* button = dynamic_cast<UiButton*>(m_pressed)) {
            const bool over = HitAt(t->position).control == button;
            if (over != m_pressOver) {
                m_pressOver = over;
                button->SetPressState(true, over);
                button->Bubble(over ? UiButtonEvent::Enter : UiButtonEvent::Exit);
            }
        } else if (auto* slider = dynamic_cast<UiSlider*>(m_pressed)) {
            // No hit test here: the slider follows its finger even outside its rectangle.
            slider->DragTo(t->position);
        }
    }
    // Tested after the end above, so a new touch may start in the frame an old press finished.
    // While a press is held, other touches start nothing.
    if (m_pressed == nullptr && input.touchCount() > 0 && input.GetTouch(0).phase == TouchPhase::Began) {
        BeginPress(input.GetTouch(0));
    }
}

void UiEventSystem::BeginPress(const Touch& touch) {
    IsPointerOverUi();  // fills m_hit for this frame's first touch
    Component* control = m_hit.control;
    if (m_focused != nullptr && control != m_focused) {
        Focus(nullptr);
    }
    if (control == nullptr || control->isDestroyed() || !control->isActiveAndEnabled()) {
        return;
    }
    if (auto* button = dynamic_cast<UiButton*>(control)) {
        if (!button->interactable) {
            return;
        }
        m_pressed = button;
        m_pressFinger = touch.fingerId;
        m_pressOver = true;
        button->SetPressState(true, true);
        button->Bubble(UiButtonEvent::Enter);
        // An Enter handler may disable or destroy the button, and Forget then clears m_pressed;
        // Down must not follow.
        if (m_pressed == button) {
            button->Bubble(UiButtonEvent::Down);
        }
    } else if (auto* slider = dynamic_cast<UiSlider*>(control)) {
        if (!slider->interactable) {
            return;
        }
        m_pressed = slider;
        m_pressFinger = touch.fingerId;
        slider->DragTo(touch.position);
    } else if (auto* input = dynamic_cast<UiTextInput*>(control)) {
        input->ActivateInputField();
    }
}

void UiEventSystem::EndPress(bool click, const Vec2& position) {
    Component* control = m_pressed;
    m_pressed = nullptr;
    m_pressFinger = -1;
    if (auto* button = dynamic_cast<UiButton*>(control)) {
        // Hit tested before the Up handlers run, so a layout change made by them cannot alter the
        // outcome.
        const bool over = click && HitAt(position).control == button;
        const bool wasOver = m_pressOver;
        button->SetPressState(false, false);
        button->Bubble(UiButtonEvent::Up);
        if (over && !button->isDestroyed()) {
            button->Click();
        }
        // Exit closes an Enter still open. Lifting after sliding off sends just Up, as Exit went
        // out when the finger left; a cancel while over the button sends Up and Exit without a
        // click.
        if ((over || wasOver) && !button->isDestroyed() && button->isActiveAndEnabled()) {
            button->Bubble(UiButtonEvent::Exit);
        }
    } else if (auto* slider = dynamic_cast<UiSlider*>(control)) {
        if (click) {
            slider->DragTo(position);
        }
    }
    m_pressOver = false;
}

void UiEventSystem::ProcessTyping() {
    if (m_focused == nullptr) {
        return;
    }
    const Input& input = m_world.input();
    if (!input.textThisFrame().empty()) {
        m_focused->ProcessTyped(input.textThisFrame());
    }
    // Checked again, since ProcessTyped may have ended the focus.
    if (m_focused != nullptr && input.backKeyDown()) {
        m_focused->DeactivateInputField();
    }
}

void UiEventSystem::Focus(UiTextInput* input) {
    if (m_focused == input) {
        return;
    }
    UiTextInput* previous = m_focused;
    // Changed before either field is told and compared again below, so a Focus call made while the
    // old field reacts wins over this one.
    m_focused = input;
    if (previous != nullptr) {
        previous->SetFocusState(false);
    }
    if (input != nullptr && m_focused == input) {
        input->SetFocusState(true);
    }
}

bool UiEventSystem::PressButton(std::string_view name) {
    UiButton* found = nullptr;
    UiLayout::SortedCanvases(m_world, m_canvases);
    for (Canvas* canvas : m_canvases) {
        UiLayout::Walk(*canvas, [&found, name](const UiElement& e) {
            if (e.node->name() == name) {
                if (UiButton* b = e.node->GetComponent<UiButton>();
                    b != nullptr && b->isActiveAndEnabled() && b->interactable) {
                    // Later matches replace earlier ones, so among equal names the topmost usable
                    // button is clicked.
                    found = b;
                }
            }
            return true;
        });
    }
    if (found == nullptr) {
        // A button outside every canvas still counts: the first one, depth first.
        m_world.ForEachComponent<UiButton>(
            [&found, name](UiButton& b) {
                if (found == nullptr && b.name() == name && b.isActiveAndEnabled() && b.interactable) {
                    found = &b;
                }
            },
            false);
    }
    return found != nullptr && found->Click();
}

bool UiEventSystem::PressButtonResolver(void* /*ctx*/, std::string_view name) {
    World* world = World::Current();
    UiEventSystem* events = world != nullptr ? Of(*world) : nullptr;
    return events != nullptr && events->PressButton(name);
}

InputScript::Resolvers UiEventSystem::WithPressResolver(InputScript::Resolvers base) {
    base.pressButton = &UiEventSystem::PressButtonResolver;
    return base;
}

int UiEventSystem::AddClickListener(ClickListener listener) {
    const int id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void UiEventSystem::RemoveClickListener(int id) {
    std::erase_if(m_listeners, [id](const auto& p) { return p.first == id; });
}

void UiEventSystem::NotifyClick(UiButton& button) {
    // n leaves entries beyond the starting count for the next click. The size check covers
    // listeners that remove entries, and the copy below lets a listener remove itself while it
    // runs.
    for (std::size_t i = 0, n = m_listeners.size(); i < n && i < m_listeners.size(); ++i) {
        const ClickListener fn = m_listeners[i].second;
        if (fn) {
            fn(button);
        }
        if (button.isDestroyed()) {
            return;
        }
    }
}

const UiDrawList& UiEventSystem::drawList() {
    const std::uint64_t frame = m_world.time().frameCount();
    if (!m_drawBuilt || m_drawFrame != frame) {
        // The caret shows for the first half of each whole step of unscaledTime: 12.3 leaves 0.3
        // and shows it, 12.7 leaves 0.7 and hides it.
        const bool caretVisible = std::fmod(m_world.time().unscaledTime(), 1.0) < 0.5;
        m_drawList.Build(m_world, m_focused, caretVisible);
        m_drawFrame = frame;
        m_drawBuilt = true;
    }
    return m_drawList;
}

void UiEventSystem::Forget(const Component* control) {
    // Only drops the pointers: no Up, Exit or SetFocusState goes to a control that is going away.
    if (m_pressed == control) {
        m_pressed = nullptr;
        m_pressFinger = -1;
        m_pressOver = false;
    }
    if (m_focused == control) {
        m_focused = nullptr;
    }
}

void UiEventSystem::OnNodeDestroyed(Node& node) {
    if (m_pressed != nullptr && &m_pressed->node() == &node) {
        Forget(m_pressed);
    }
    if (m_focused != nullptr && &m_focused->node() == &node) {
        Forget(m_focused);
    }
    if (m_hitValid &&
        (m_hit.target == &node || (m_hit.control != nullptr && &m_hit.control->node() == &node))) {
        // Only the flag is cleared, so m_hit must be read only after IsPointerOverUi has filled it
        // again.
        m_hitValid = false;
    }
}

}  // namespace engine
