#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/text_layout.h"

namespace engine {

class FontAtlas;

// Text drawn in its element's rectangle. The font size is in reference units (the canvas scales
// it with everything else); glyphs come from the font's atlas at the scaled pixel size, so text
// stays sharp on every screen. The glyph layout is kept and only redone when the text, the font,
// its size, the rectangle or the alignment change: a steady frame lays nothing out again.
//
// Scene fields: "text", "font" (a font name, "DejaVuSans" or "DejaVuSans-Bold"), "fontSize",
// "color", "alignment" ("UpperLeft" ... "LowerRight"), "wrap", "lineSpacing", "raycastTarget".
class UiText : public Component {
  public:
    std::string text;
    std::string font{"DejaVuSans"};
    int fontSize = 40;
    Color color{};
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true;
    float lineSpacing = 1.f;
    bool raycastTarget = false;

    // Changes the text only when it differs.
    void SetText(std::string_view value);

    // The size the text needs at its font size, in reference units, on one line per '\n'.
    Vec2 PreferredSize() const;

    // The font atlas for a canvas scale factor; null without the font.
    const FontAtlas* AtlasFor(float canvasScale) const;
    // The glyph quads of the text in `box` (atlas pixels), laid out again only when something
    // that matters changed since the last call.
    const std::vector<GlyphQuad>& LayoutIn(const FontAtlas& atlas, const UiRect& box) const;
    // How many times the text has been laid out (the cache's misses).
    int layoutCount() const { return m_layoutCount; }

    void Reflect(FieldVisitor& v) override;

  private:
    mutable std::string m_atlasFont;
    mutable int m_atlasPixels = -1;
    mutable const FontAtlas* m_atlas = nullptr;

    mutable std::string m_layoutText;
    mutable const FontAtlas* m_layoutAtlas = nullptr;
    mutable UiRect m_layoutBox;
    mutable TextAnchor m_layoutAnchor = TextAnchor::UpperLeft;
    mutable bool m_layoutWrap = false;
    mutable float m_layoutSpacing = 1.f;
    mutable bool m_layoutValid = false;
    mutable std::vector<GlyphQuad> m_glyphs;
    mutable int m_layoutCount = 0;
};

}  // namespace engine
