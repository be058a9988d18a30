#pragma once

#include <vector>

#include "engine/ui/ui_rect.h"

namespace engine {

class Canvas;
class Node;
class World;

// One laid-out element: its node, the mapping from its own units to the screen, its rectangle in
// its own units (origin at the pivot) and on screen, and the canvas it belongs to.
struct UiElement {
    Node* node = nullptr;
    const Canvas* canvas = nullptr;
    float canvasScale = 1.f;
    UiFrame frame;
    UiRect localRect;
    UiRect screenRect;
};

// Layout of canvases and the order elements draw in. Elements draw (and are hit) canvas by canvas
// in sort order, then depth first in hierarchy order: a parent before its children, children in
// their order, so the last element drawn at a point is the topmost one there.
class UiLayout {
  public:
    // The root element of a canvas: the whole screen.
    static UiElement CanvasElement(const Canvas& canvas);
    // A child's element from its parent's.
    static void ChildElement(const UiElement& parent, Node& child, UiElement& out);
    // The element of any node, computed from its ancestors; a node without a canvas above it is
    // laid out against the screen at scale 1.
    static UiElement ElementOf(Node& node);

    // The active root canvases of `world`, back to front, into `out` (cleared first).
    static void SortedCanvases(const World& world, std::vector<Canvas*>& out);
    // Whether `a` comes before `b` in hierarchy order (depth first, parents first).
    static bool HierarchyBefore(const Node& a, const Node& b);

    // Visits every element of `canvas` that is active in the hierarchy, in draw order, as
    // visit(const UiElement&). A visit returning false skips that element's children.
    template <typename Visit>
    static void Walk(const Canvas& canvas, Visit&& visit);

  private:
    template <typename Visit>
    static void WalkChildren(const UiElement& parent, Visit& visit);
};

}  // namespace engine

#include "engine/scene/node.h"
#include "engine/ui/canvas.h"

namespace engine {

template <typename Visit>
void UiLayout::Walk(const Canvas& canvas, Visit&& visit) {
    const UiElement root = CanvasElement(canvas);
    if (!visit(root)) {
        return;
    }
    WalkChildren(root, visit);
}

template <typename Visit>
void UiLayout::WalkChildren(const UiElement& parent, Visit& visit) {
    const std::size_t n = parent.node->childCount();
    for (std::size_t i = 0; i < n; ++i) {
        Node* child = parent.node->GetChild(i);
        if (child == nullptr || !child->activeInHierarchy()) {
            continue;
        }
        UiElement element;
        ChildElement(parent, *child, element);
        if (visit(element)) {
            WalkChildren(element, visit);
        }
    }
}

}  // namespace engine
