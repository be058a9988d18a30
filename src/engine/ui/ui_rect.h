#pragma once

#include <algorithm>

#include "engine/core/math.h"

namespace engine {

// An axis-aligned rectangle. On screen it is in pixels with the origin at the bottom left, like
// the input's touch positions.
struct UiRect {
    float xMin = 0.f;
    float yMin = 0.f;
    float xMax = 0.f;
    float yMax = 0.f;

    float width() const { return xMax - xMin; }
    float height() const { return yMax - yMin; }
    Vec2 min() const { return {xMin, yMin}; }
    Vec2 max() const { return {xMax, yMax}; }
    Vec2 size() const { return {xMax - xMin, yMax - yMin}; }
    Vec2 center() const { return {(xMin + xMax) * 0.5f, (yMin + yMax) * 0.5f}; }
    // Edges included, so a touch on the border of two buttons goes to the one on top.
    bool Contains(const Vec2& p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
    bool operator==(const UiRect&) const = default;
};

// Maps an element's own coordinates (reference units, origin at its pivot) to screen pixels:
// screen = offset + scale * local. Scale holds the canvas scale factor times the local scales of
// the element and its ancestors.
struct UiFrame {
    Vec2 offset{0.f};
    Vec2 scale{1.f};

    Vec2 ToScreen(const Vec2& local) const { return offset + scale * local; }
    UiRect ToScreen(const UiRect& local) const {
        const Vec2 a = ToScreen(local.min());
        const Vec2 b = ToScreen(local.max());
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
};

}  // namespace engine
