#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// One glyph as packed into an atlas: its box in the atlas (pixels, row 0 at the top), its box
// relative to the pen on the baseline (pixels, y down as the font file has it) and its advance.
struct PackedGlyph {
    char32_t codepoint = 0;
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    float xoff = 0.f, yoff = 0.f, xoff2 = 0.f, yoff2 = 0.f;
    float xadvance = 0.f;
};

// A TrueType font file in memory (stb_truetype underneath). Sizes are em sizes in pixels.
class FontFace {
  public:
    FontFace();
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    // False when the bytes are not a font.
    bool Load(std::vector<unsigned char> bytes, std::string name);
    const std::string& name() const { return m_name; }

    // Ascent (above the baseline, positive), descent (below, negative) and line gap in pixels.
    void VerticalMetrics(float pixelSize, float& ascent, float& descent, float& lineGap) const;
    // Extra advance between two characters in pixels (usually zero or negative).
    float Kerning(char32_t left, char32_t right, float pixelSize) const;
    bool HasGlyph(char32_t codepoint) const;

    // Renders the codepoints into a `width` x `height` alpha bitmap (one byte per pixel, row 0 at
    // the top); false when they do not fit.
    bool Pack(float pixelSize, int width, int height, const std::vector<char32_t>& codepoints,
              std::vector<std::uint8_t>& pixels, std::vector<PackedGlyph>& glyphs) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_name;
};

}  // namespace engine
