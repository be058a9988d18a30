#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/ui/font_face.h"

namespace engine {

// The glyphs of one font at one pixel size, rendered once on the CPU into an alpha-only bitmap
// (one byte per pixel, row 0 at the top) that the back end uploads as a texture. Covers printable
// ASCII, Latin-1 and a few punctuation marks (dashes, quotes, bullet, ellipsis, euro); any other
// character shows as '?'.
class FontAtlas {
  public:
    // Sizes are clamped to this range; larger text is drawn from the largest atlas, scaled.
    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 160;

    // Builds the atlas of `face` at `pixelSize` (em size in pixels); null when it cannot be built.
    static std::unique_ptr<FontAtlas> Build(const FontFace& face, int pixelSize);

    const FontFace& face() const { return *m_face; }
    int pixelSize() const { return m_pixelSize; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    std::uint32_t textureId() const { return m_textureId; }

    float ascent() const { return m_ascent; }
    float descent() const { return m_descent; }
    float lineGap() const { return m_lineGap; }
    // Distance between two baselines.
    float lineHeight() const { return m_ascent - m_descent + m_lineGap; }

    // The glyph of a character, or that of '?' when the atlas has none.
    const PackedGlyph& Glyph(char32_t codepoint) const;
    float Kerning(char32_t left, char32_t right) const;

  private:
    FontAtlas() = default;

    const FontFace* m_face = nullptr;
    int m_pixelSize = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint8_t> m_pixels;
    std::vector<PackedGlyph> m_glyphs;  // sorted by codepoint
    std::uint32_t m_asciiIndex[128] = {};
    std::uint32_t m_fallback = 0;
    float m_ascent = 0.f;
    float m_descent = 0.f;
    float m_lineGap = 0.f;
    std::uint32_t m_textureId = 0;
};

}  // namespace engine
