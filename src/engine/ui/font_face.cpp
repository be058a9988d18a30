/*
 * Wraps stb_truetype: Load takes over the font file's bytes and opens the font, after which the
 * other methods read metrics, kerning and glyphs from it. A successful Load has to come first.
 * Sizes are em sizes throughout, so the metrics, the kerning and the bitmaps from Pack agree with
 * each other.
 */
#include "engine/ui/font_face.h"

// The implementation of stb_truetype (and the rectangle packer it uses) lives here, with every
// function local to this file so no other user of the library in the program can clash with it.
#define STBRP_STATIC
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

namespace engine {

// The opened font info points into bytes, so the buffer must stay alive and unchanged for as long
// as info is used.
struct FontFace::Impl {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

FontFace::FontFace() : m_impl(std::make_unique<Impl>()) {}
FontFace::~FontFace() = default;

bool FontFace::Load(std::vector<unsigned char> bytes, std::string name) {
    m_impl->bytes = std::move(bytes);
    m_name = std::move(name);
    // stb_truetype is not told the length of the buffer, so one this short is turned away before
    // it reads anything.
    if (m_impl->bytes.size() < 12) {
        return false;
    }
    // Index 0 picks the first font when the file is a collection; a negative offset means the data
    // is not a font it knows.
    const int offset = stbtt_GetFontOffsetForIndex(m_impl->bytes.data(), 0);
    if (offset < 0) {
        return false;
    }
    return stbtt_InitFont(&m_impl->info, m_impl->bytes.data(), offset) != 0;
}

void FontFace::VerticalMetrics(float pixelSize, float& ascent, float& descent, float& lineGap) const {
    int a = 0;
    int d = 0;
    int g = 0;
    stbtt_GetFontVMetrics(&m_impl->info, &a, &d, &g);
    // Converts font units to pixels: with 2048 units to the em and a size of 32, the scale is
    // 1/64, so an ascent of 1920 becomes 30 pixels.
    const float scale = stbtt_ScaleForMappingEmToPixels(&m_impl->info, pixelSize);
    ascent = static_cast<float>(a) * scale;
    descent = static_cast<float>(d) * scale;
    lineGap = static_cast<float>(g) * scale;
}

float FontFace::Kerning(char32_t left, char32_t right, float pixelSize) const {
    const float scale = stbtt_ScaleForMappingEmToPixels(&m_impl->info, pixelSize);
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&m_impl->info, static_cast<int>(left),
                                                            static_cast<int>(right))) *
           scale;
}

bool FontFace::HasGlyph(char32_t codepoint) const {
    return stbtt_FindGlyphIndex(&m_impl->info, static_cast<int>(codepoint)) != 0;
}

bool FontFace::Pack(float pixelSize, int width, int height, const std::vector<char32_t>& codepoints,
                    std::vector<std::uint8_t>& pixels, std::vector<PackedGlyph>& glyphs) const {
    // Sized and cleared on each call, so a retry with a larger bitmap starts blank.
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    std::vector<int> ids(codepoints.begin(), codepoints.end());
    std::vector<stbtt_packedchar> packed(codepoints.size());
    stbtt_pack_range range{};
    // STBTT_POINT_SIZE makes the size count as em size; a plain number would mean the height from
    // ascent to descent and no longer match VerticalMetrics and Kerning.
    range.font_size = STBTT_POINT_SIZE(pixelSize);
    range.array_of_unicode_codepoints = ids.data();
    range.num_chars = static_cast<int>(ids.size());
    range.chardata_for_range = packed.data();

    stbtt_pack_context ctx{};
    // Stride 0 means rows without gaps, and the 1 is the padding in pixels that keeps neighbouring
    // glyphs apart.
    if (stbtt_PackBegin(&ctx, pixels.data(), width, height, 0, 1, nullptr) == 0) {
        return false;
    }
    const int ok = stbtt_PackFontRanges(&ctx, m_impl->bytes.data(), 0, &range, 1);
    stbtt_PackEnd(&ctx);
    if (ok == 0) {
        return false;
    }
    // Reached only on success, so a failed attempt leaves the caller's glyph list as it was.
    // Results come in the order of codepoints, which is why index i pairs them.
    glyphs.clear();
    glyphs.reserve(packed.size());
    for (std::size_t i = 0; i < packed.size(); ++i) {
        const stbtt_packedchar& p = packed[i];
        PackedGlyph g;
        g.codepoint = codepoints[i];
        g.x0 = p.x0;
        g.y0 = p.y0;
        g.x1 = p.x1;
        g.y1 = p.y1;
        g.xoff = p.xoff;
        g.yoff = p.yoff;
        g.xoff2 = p.xoff2;
        g.yoff2 = p.yoff2;
        g.xadvance = p.xadvance;
        glyphs.push_back(g);
    }
    return true;
}

}  // namespace engine
