/*
 * Turns canvases and RectTransforms into rectangles on screen and puts canvases into drawing
 * order. CanvasElement makes the root, whose frame carries the canvas scale, and ChildElement
 * derives an element from its parent's, so a chain has to be laid out from the top down, as
 * ElementOf does for a single node. Nothing is kept between calls: each one reads the nodes as
 * they are now.
 */
#include "engine/ui/ui_layout.h"

#include <algorithm>
#include <array>

#include "engine/scene/world.h"
#include "engine/ui/rect_transform.h"

namespace engine {

UiElement UiLayout::CanvasElement(const Canvas& canvas) {
    UiElement e;
    e.node = &canvas.node();
    e.canvas = &canvas;
    const Vec2 screen = canvas.screenSize();
    const float factor = canvas.ScaleFactorFor(screen.x, screen.y);
    e.canvasScale = factor;
    e.frame.offset = Vec2(0.f);
    e.frame.scale = Vec2(factor);
    // In reference units, which the frame's scale turns back into pixels: a 1920 by 1080 screen at
    // factor 1.5 gives 1280 by 720.
    e.localRect = {0.f, 0.f, screen.x / factor, screen.y / factor};
    e.screenRect = {0.f, 0.f, screen.x, screen.y};
    return e;
}

void UiLayout::ChildElement(const UiElement& parent, Node& child, UiElement& out) {
    // Without a RectTransform a node covers its parent, pivot at the centre.
    Vec2 anchorMin(0.f);
    Vec2 anchorMax(1.f);
    Vec2 pivot(0.5f);
    Vec2 anchoredPosition(0.f);
    Vec2 sizeDelta(0.f);
    if (const RectTransform* rt = child.GetComponent<RectTransform>()) {
        anchorMin = rt->anchorMin;
        anchorMax = rt->anchorMax;
        pivot = rt->pivot;
        anchoredPosition = rt->anchoredPosition;
        sizeDelta = rt->sizeDelta;
    }
    const UiRect& p = parent.localRect;
    const Vec2 psize = p.size();
    // Anchors are shares of the parent's rectangle, and sizeDelta is added to the span between
    // them. In a parent 0 to 200 wide, anchors at 0.5, pivot 0.5 and sizeDelta 100 give span 0,
    // size 100 and a pivot point at 100, so the element covers 50 to 150.
    const Vec2 amin = p.min() + anchorMin * psize;
    const Vec2 amax = p.min() + anchorMax * psize;
    const Vec2 span = amax - amin;
    const Vec2 size = span + sizeDelta;
    const Vec3& lp = child.localPosition();
    const Vec2 pivotPoint = amin + span * pivot + anchoredPosition + Vec2(lp.x, lp.y);
    const Vec3& ls = child.localScale();

    out.node = &child;
    out.canvas = parent.canvas;
    out.canvasScale = parent.canvasScale;
    out.frame.offset = parent.frame.ToScreen(pivotPoint);
    out.frame.scale = parent.frame.scale * Vec2(ls.x, ls.y);
    // The origin is the pivot, so the local scale grows or shrinks the element around that point.
    const Vec2 lo = -pivot * size;
    out.localRect = {lo.x, lo.y, lo.x + size.x, lo.y + size.y};
    out.screenRect = out.frame.ToScreen(out.localRect);
}

UiElement UiLayout::ElementOf(Node& node) {
    // The chain from the nearest root canvas (or the top) down to the node.
    std::array<Node*, 64> chain{};
    std::size_t depth = 0;
    const Canvas* canvas = nullptr;
    for (Node* n = &node; n != nullptr && depth < chain.size(); n = n->parent()) {
        chain[depth++] = n;
        if (const Canvas* c = n->GetComponent<Canvas>(); c != nullptr && c->isRootCanvas()) {
            canvas = c;
            break;
        }
    }
    UiElement e;
    std::size_t start;
    if (canvas != nullptr) {
        e = CanvasElement(*canvas);
        // The loop below decrements before use, so it begins with the canvas's child.
        start = depth - 1;  // the canvas itself
    } else {
        const Input& input = node.world().input();
        const float w = static_cast<float>(input.screenWidth());
        const float h = static_cast<float>(input.screenHeight());
        e.node = nullptr;
        e.localRect = {0.f, 0.f, w, h};
        e.screenRect = e.localRect;
        // The outermost node is laid out against the screen too.
        start = depth;
    }
    for (std::size_t i = start; i-- > 0;) {
        // A separate element is needed because ChildElement still reads the parent after it has
        // begun writing its output.
        UiElement child;
        ChildElement(e, *chain[i], child);
        e = child;
    }
    return e;
}

bool UiLayout::HierarchyBefore(const Node& a, const Node& b) {
    if (&a == &b) {
        return false;
    }
    // Paths of sibling indices from the top.
    std::array<int, 64> pa{};
    std::array<int, 64> pb{};
    std::size_t na = 0;
    std::size_t nb = 0;
    for (const Node* n = &a; n != nullptr && na < pa.size(); n = n->parent()) {
        pa[na++] = n->siblingIndex();
    }
    for (const Node* n = &b; n != nullptr && nb < pb.size(); n = n->parent()) {
        pb[nb++] = n->siblingIndex();
    }
    // The paths were stored from node to top, so they are compared from their ends. With a as {2,
    // 0} and b as {5, 1, 0}, the 0s match, then 2 against 1 puts b first.
    std::size_t i = na;
    std::size_t j = nb;
    while (i > 0 && j > 0) {
        --i;
        --j;
        if (pa[i] != pb[j]) {
            return pa[i] < pb[j];
        }
    }
    // One is an ancestor of the other: the ancestor comes first.
    return i == 0 && j > 0;
}

void UiLayout::SortedCanvases(const World& world, std::vector<Canvas*>& out) {
    out.clear();
    const std::vector<Canvas*>& all = Canvas::allCanvases(world);
    // The list has room for every canvas the world has made room for.
    if (out.capacity() < all.capacity()) {
        // Matching the list's capacity lets a reused vector take every canvas without growing in
        // the loop.
        out.reserve(all.capacity());
    }
    for (Canvas* c : all) {
        if (&c->world() == &world && c->isActiveAndEnabled() && c->isRootCanvas()) {
            out.push_back(c);
        }
    }
    // std::sort does not keep the order of equal items, so hierarchy order settles equal sort
    // orders.
    std::sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortOrder != b->sortOrder) {
            return a->sortOrder < b->sortOrder;
        }
        return HierarchyBefore(a->node(), b->node());
    });
}

}  // namespace engine
