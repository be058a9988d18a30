#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_rect.h"

namespace engine {

class Canvas;
class Node;
class UiImage;
class UiText;
class UiTextInput;
class World;
struct UiElement;

// One point of a triangle fan: a screen position in pixels and its texture coordinates.
struct UiFanPoint {
    Vec2 position{0.f};
    Vec2 uv{0.f};
};

// One thing to draw, in order (later ones on top). Colours are straight (not premultiplied) alpha.
//   Quad: `rect` on screen in pixels (origin bottom left) with texture coordinates `uv`
//         (uv.xMin/xMax at the left/right edge, uv.yMin at the bottom edge, uv.yMax at the top).
//   Fan:  a triangle fan of fanPoints[firstPoint .. firstPoint + pointCount): the first point is
//         the centre, the rest run round the rim; triangles (centre, p[i], p[i+1]).
// `texture` is a UiTextures id: 0 plain white (the colour alone), else a font atlas (alpha only:
// white glyphs whose alpha is the atlas byte, times the colour) or a sprite (times the colour).
// Texture v runs down the image rows: row 0 of an atlas or sprite is at v = 0.
struct UiDrawCommand {
    enum class Kind : std::uint8_t { Quad, Fan };
    Kind kind = Kind::Quad;
    std::uint32_t texture = 0;
    Color color{};
    UiRect rect;
    UiRect uv{0.f, 1.f, 1.f, 0.f};
    std::uint32_t firstPoint = 0;
    std::uint32_t pointCount = 0;
    const Node* source = nullptr;  // the element that asked for it
};

// What the user interface of a world draws this frame: every active canvas back to front, each
// element's image then its text, then the caret of the focused text field. Built after the late
// updates (UiEventSystem::drawList); its storage is kept from frame to frame, so once warmed up a
// steady frame allocates nothing.
class UiDrawList {
  public:
    void Clear();
    void Build(const World& world, const UiTextInput* focused, bool caretVisible);

    const std::vector<UiDrawCommand>& commands() const { return m_commands; }
    const std::vector<UiFanPoint>& fanPoints() const { return m_points; }
    bool empty() const { return m_commands.empty(); }

    // Building blocks, public for tests and for back ends that draw their own overlays.
    void AddQuad(const UiRect& rect, const UiRect& uv, const Color& color, std::uint32_t texture,
                 const Node* source);
    void AddImage(const UiImage& image, const UiElement& element);
    void AddText(const UiText& text, const UiElement& element);
    // The visible part of a rectangle filled `amount` from one side; false when nothing shows.
    static bool FillRect(const UiRect& rect, const UiRect& uv, bool horizontal, int origin, float amount,
                         UiRect& outRect, UiRect& outUv);
    // A radial fill as a fan of points (centre first) appended to `out`.
    static void RadialFill(const UiRect& rect, const UiRect& uv, float amount, int origin, bool clockwise,
                           std::vector<UiFanPoint>& out);

  private:
    void AddCaret(const UiTextInput& input);

    std::vector<UiDrawCommand> m_commands;
    std::vector<UiFanPoint> m_points;
    std::vector<Canvas*> m_canvases;
};

}  // namespace engine
