#pragma once

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/ui_rect.h"

namespace engine {

// The rectangle of a user-interface element, relative to its parent's rectangle, in reference
// units of its canvas (see Canvas).
//
// The anchors are fractions of the parent's rectangle: anchorMin and anchorMax give the corners
// the element's corners follow; equal anchors pin the element to one point. sizeDelta is what the
// element adds to the span between its anchors (its size when the anchors are equal); pivot is the
// point of the element, as a fraction of its own size, that sits at anchoredPosition from the
// anchors' reference point (the anchors' span at the pivot's fractions). The node's local position
// (x, y) moves the element further, so tweens that move the node move the element; the node's
// local scale (x, y) scales it, and everything below it, about its pivot. Rotation is not applied.
//
// A node without a RectTransform below a canvas covers its parent's rectangle (anchors 0..1, pivot
// at the centre) and still takes its local position and scale.
//
// Scene fields: "anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta" (all [x, y]).
class RectTransform : public Component {
  public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.f};
    Vec2 sizeDelta{100.f, 100.f};

    // The element's rectangle in its own reference units, origin at the pivot.
    UiRect localRect() const;
    // The rectangle on screen in pixels (origin bottom left), computed now from the element's
    // ancestors up to its canvas. Without a canvas above it the screen itself is the parent, at
    // scale 1.
    UiRect GetScreenRect() const;

    void Reflect(FieldVisitor& v) override;
};

}  // namespace engine
