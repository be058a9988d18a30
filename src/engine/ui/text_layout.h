#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/ui_rect.h"

namespace engine {

class FontAtlas;

// Where text sits in its rectangle.
enum class TextAnchor : std::uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// "UpperLeft" ... "LowerRight"; false for another name.
bool ParseTextAnchor(std::string_view name, TextAnchor& out);
std::string_view TextAnchorName(TextAnchor anchor);

// One glyph to draw: its rectangle in layout pixels (y up) and its atlas coordinates; uv.yMin is
// the texture v at the rectangle's bottom edge (v runs down the atlas rows, row 0 at v = 0).
struct GlyphQuad {
    UiRect rect;
    UiRect uv;
};

// Lays UTF-8 text out with a font atlas, in the atlas's pixels. Lines break at '\n' and, when
// wrapping, before the word that would pass the box's width (a word longer than the box stays
// whole on its own line). Line starts and baselines are whole pixels, so the same text in the same
// box always gives the same quads.
class TextLayout {
  public:
    struct Options {
        TextAnchor anchor = TextAnchor::UpperLeft;
        bool wrap = false;
        float lineSpacing = 1.f;
    };

    // Width of the widest line and height of the block, without wrapping.
    static Vec2 Measure(const FontAtlas& atlas, std::string_view text, float lineSpacing = 1.f);
    // Width of the widest line and height of the block as laid out in a box `wrapWidth` wide.
    static Vec2 MeasureWrapped(const FontAtlas& atlas, std::string_view text, float wrapWidth,
                               float lineSpacing = 1.f);
    // Fills `out` (cleared first; its capacity is reused) with the glyph quads of `text` in `box`.
    // Returns the number of lines.
    static int Layout(const FontAtlas& atlas, std::string_view text, const UiRect& box,
                      const Options& options, std::vector<GlyphQuad>& out);
    // The pen position (x, baseline y) before byte `caret` of a single line of `text` in `box`.
    static Vec2 CaretPosition(const FontAtlas& atlas, std::string_view text, std::size_t caret,
                              const UiRect& box, const Options& options);

    // The next code point of UTF-8 text at byte `i`, advancing `i`; malformed bytes give U+FFFD.
    static char32_t NextCodepoint(std::string_view text, std::size_t& i);
};

}  // namespace engine
