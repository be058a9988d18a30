#pragma once

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"

namespace engine {

// Where the portrait game picture sits in a window: the largest rectangle of the game's aspect
// ratio (9:16) centred in the drawable area, with bars around it. Rectangles are in drawable
// pixels with the origin at the top left, as SDL reports window points.
struct Letterbox {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;

    static constexpr int kAspectWidth = 9;
    static constexpr int kAspectHeight = 16;

    // The picture for a drawable area of `drawableWidth` x `drawableHeight` pixels.
    static Letterbox Fit(int drawableWidth, int drawableHeight, int aspectWidth = kAspectWidth,
                         int aspectHeight = kAspectHeight) {
        const int dw = std::max(1, drawableWidth);
        const int dh = std::max(1, drawableHeight);
        Letterbox box;
        // Wider than the game: bars left and right; taller: bars above and below.
        if (static_cast<long long>(dw) * aspectHeight > static_cast<long long>(dh) * aspectWidth) {
            box.height = dh;
            box.width =
                std::max(1, static_cast<int>(static_cast<long long>(dh) * aspectWidth / aspectHeight));
        } else {
            box.width = dw;
            box.height =
                std::max(1, static_cast<int>(static_cast<long long>(dw) * aspectHeight / aspectWidth));
        }
        box.x = (dw - box.width) / 2;
        box.y = (dh - box.height) / 2;
        return box;
    }

    // The OpenGL viewport's y (origin at the bottom left) for a drawable area this tall.
    int glY(int drawableHeight) const { return drawableHeight - y - height; }

    // A drawable pixel (top-left origin) as a game pixel (bottom-left origin, inside the picture
    // from (0, 0) to (width, height)). Points on the bars fall outside that range.
    Vec2 DrawableToGame(const Vec2& drawable) const {
        return {drawable.x - static_cast<float>(x), static_cast<float>(y + height) - drawable.y};
    }

    bool ContainsGame(const Vec2& game) const {
        return game.x >= 0.f && game.y >= 0.f && game.x < static_cast<float>(width) &&
               game.y < static_cast<float>(height);
    }

    // Clamps a game pixel onto the picture (a drag that leaves it keeps its last edge point).
    Vec2 ClampGame(const Vec2& game) const {
        return {std::clamp(game.x, 0.f, static_cast<float>(width)),
                std::clamp(game.y, 0.f, static_cast<float>(height))};
    }
};

// Window points (what SDL's mouse events carry) to drawable pixels: on a high-DPI screen the
// drawable area has more pixels than the window has points.
inline Vec2 WindowToDrawable(const Vec2& windowPoint, int windowWidth, int windowHeight, int drawableWidth,
                             int drawableHeight) {
    const float sx = static_cast<float>(drawableWidth) / static_cast<float>(std::max(1, windowWidth));
    const float sy = static_cast<float>(drawableHeight) / static_cast<float>(std::max(1, windowHeight));
    return {windowPoint.x * sx, windowPoint.y * sy};
}

}  // namespace engine
