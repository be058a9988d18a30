/*
 * Renders a fixed set of characters of one font into a bitmap and finds their glyphs again by
 * codepoint. Build packs the glyphs, sorts them, fills the ASCII index and only then registers the
 * atlas as a texture. Glyph relies on that order: ASCII goes through the index, the rest through a
 * binary search, and both end at the '?' glyph when nothing matches.
 */
#include "engine/ui/font_atlas.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/ui/ui_textures.h"

namespace engine {

namespace {

// Space and '?' stay in the set even if the font lacks them, so the set is never empty and the
// fallback always has an entry.
std::vector<char32_t> AtlasCodepoints(const FontFace& face) {
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) {
        cps.push_back(c);
    }
    for (char32_t c = 160; c < 256; ++c) {
        cps.push_back(c);
    }
    for (char32_t c : {U'\u2013', U'\u2014', U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2026',
                       U'\u20AC'}) {
        cps.push_back(c);
    }
    // Characters the font lacks would all look the same; leave them to the '?' fallback.
    std::erase_if(cps, [&face](char32_t c) { return c != U' ' && c != U'?' && !face.HasGlyph(c); });
    return cps;
}

}  // namespace

std::unique_ptr<FontAtlas> FontAtlas::Build(const FontFace& face, int pixelSize) {
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    const std::vector<char32_t> cps = AtlasCodepoints(face);
    std::unique_ptr<FontAtlas> atlas(new FontAtlas());
    // Kept as a plain pointer for Kerning, so the face must outlive the atlas.
    atlas->m_face = &face;
    atlas->m_pixelSize = pixelSize;
    const float size = static_cast<float>(pixelSize);
    bool packed = false;
    // Start near the area the glyphs need and grow until they fit.
    int w = 128;
    int h = 128;
    // Doubles one side at a time: 128 x 128, 256 x 128, 256 x 256, up to 4096 x 4096. When that
    // last size fails, w becomes 8192 and the loop ends.
    while (w <= 4096 && !packed) {
        packed = face.Pack(size, w, h, cps, atlas->m_pixels, atlas->m_glyphs);
        if (!packed) {
            if (h < w) {
                h *= 2;
            } else {
                w *= 2;
            }
        }
    }
    if (!packed) {
        log::Error("font '{}' at {} px does not fit a 4096 x 4096 atlas", face.name(), pixelSize);
        return nullptr;
    }
    atlas->m_width = w;
    atlas->m_height = h;
    // The binary search in Glyph needs this order, and the indices stored below are valid only
    // once the glyphs have their final places.
    std::sort(atlas->m_glyphs.begin(), atlas->m_glyphs.end(),
              [](const PackedGlyph& a, const PackedGlyph& b) { return a.codepoint < b.codepoint; });
    for (std::uint32_t i = 0; i < atlas->m_glyphs.size(); ++i) {
        const char32_t c = atlas->m_glyphs[i].codepoint;
        if (c < 128) {
            atlas->m_asciiIndex[c] = i;
        }
        if (c == U'?') {
            atlas->m_fallback = i;
        }
    }
    face.VerticalMetrics(size, atlas->m_ascent, atlas->m_descent, atlas->m_lineGap);
    // The atlas lives on the heap, so the registered address stays the same when the unique_ptr is
    // handed to the caller.
    atlas->m_textureId = UiTextures::RegisterAtlas(atlas.get());
    log::Info("font atlas '{}' {} px built: {} x {}, {} glyphs", face.name(), pixelSize, w, h,
              atlas->m_glyphs.size());
    return atlas;
}

const PackedGlyph& FontAtlas::Glyph(char32_t codepoint) const {
    if (codepoint < 128) {
        const std::uint32_t i = m_asciiIndex[codepoint];
        // An ASCII character without a glyph still has index 0, so the entry found must be checked
        // against the character asked for.
        if (m_glyphs[i].codepoint == codepoint) {
            return m_glyphs[i];
        }
        return m_glyphs[m_fallback];
    }
    auto it = std::lower_bound(m_glyphs.begin(), m_glyphs.end(), codepoint,
                               [](const PackedGlyph& g, char32_t c) { return g.codepoint < c; });
    if (it != m_glyphs.end() && it->codepoint == codepoint) {
        return *it;
    }
    return m_glyphs[m_fallback];
}

float FontAtlas::Kerning(char32_t left, char32_t right) const {
    return m_face->Kerning(left, right, static_cast<float>(m_pixelSize));
}

}  // namespace engine
