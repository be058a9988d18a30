/*
 * Supplies a text's font atlas, its preferred size and its glyph quads, through two caches held in
 * mutable members so that const calls can fill them. AtlasFor remembers one atlas by font and
 * pixel size, and LayoutIn remembers one set of quads by everything the layout depends on. Callers
 * take the atlas from the first and pass it to the second.
 */
#include "engine/ui/ui_text.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/font_library.h"

namespace engine {

void UiText::SetText(std::string_view value) {
    if (text != value) {
        text.assign(value);
    }
}

const FontAtlas* UiText::AtlasFor(float canvasScale) const {
    // Rounded to whole pixels, so close canvas scales share an atlas: size 40 at 1.5 asks for 60.
    const int pixels = static_cast<int>(std::lround(static_cast<float>(fontSize) * canvasScale));
    // A null atlas is not treated as cached, so the library is asked again on the next call.
    if (m_atlas != nullptr && m_atlasPixels == pixels && m_atlasFont == font) {
        return m_atlas;
    }
    m_atlasFont = font;
    m_atlasPixels = pixels;
    m_atlas = FontLibrary::Get().Atlas(font, pixels, world().assets());
    return m_atlas;
}

Vec2 UiText::PreferredSize() const {
    const FontAtlas* atlas = AtlasFor(1.f);
    if (atlas == nullptr || fontSize <= 0) {
        return Vec2(0.f);
    }
    // The atlas may be clamped to its largest size: scale back to the asked size.
    const float k = static_cast<float>(fontSize) / static_cast<float>(atlas->pixelSize());
    // If size 400 came back as an atlas of 200 pixels, k would be 2 and the measured size doubled.
    return TextLayout::Measure(*atlas, text, lineSpacing) * k;
}

const std::vector<GlyphQuad>& UiText::LayoutIn(const FontAtlas& atlas, const UiRect& box) const {
    // The atlas pointer stands for both font and pixel size here.
    if (m_layoutValid && m_layoutAtlas == &atlas && m_layoutBox == box && m_layoutAnchor == alignment &&
        m_layoutWrap == wrap && m_layoutSpacing == lineSpacing && m_layoutText == text) {
        return m_glyphs;
    }
    m_layoutText = text;
    m_layoutAtlas = &atlas;
    m_layoutBox = box;
    m_layoutAnchor = alignment;
    m_layoutWrap = wrap;
    m_layoutSpacing = lineSpacing;
    m_layoutValid = true;
    ++m_layoutCount;
    TextLayout::Options options;
    options.anchor = alignment;
    options.wrap = wrap;
    options.lineSpacing = lineSpacing;
    // Refills the same vector, so a reference returned earlier now shows the new layout.
    TextLayout::Layout(atlas, text, box, options, m_glyphs);
    return m_glyphs;
}

void UiText::Reflect(FieldVisitor& v) {
    v.Field("text", text);
    v.Field("font", font);
    v.Field("fontSize", fontSize);
    v.Field("color", color);
    std::string anchor(TextAnchorName(alignment));
    v.Field("alignment", anchor);
    if (!ParseTextAnchor(anchor, alignment)) {
        log::Warn("UiText on '{}': unknown alignment '{}', kept {}", node().name(), anchor,
                  TextAnchorName(alignment));
    }
    v.Field("wrap", wrap);
    v.Field("lineSpacing", lineSpacing);
    v.Field("raycastTarget", raycastTarget);
}

}  // namespace engine
