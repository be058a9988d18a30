/*
 * Breaks UTF-8 text into lines and turns them into textured glyph quads inside a box. NextLine
 * finds one line at a time; CountLines runs it over the whole text to get the line count and
 * widest line, which Measure, MeasureWrapped and Layout need. Layout then places the first
 * baseline from that count and walks the same lines again. Measuring, drawing and the caret must
 * treat tabs, carriage returns and kerning alike, or they would drift apart.
 */
#include "engine/ui/text_layout.h"

#include <array>
#include <cmath>

#include "engine/ui/font_atlas.h"

namespace engine {

namespace {

// The order must match TextAnchor, since names are converted by index. Index / 3 is the row and
// index % 3 the column: MiddleRight is 5, so row 1, column 2.
constexpr std::array<std::string_view, 9> kAnchorNames = {
    "UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight",
};

struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;   // one past the last byte drawn
    std::size_t next = 0;  // where the following line starts
    float width = 0.f;     // advance width without trailing spaces
};

// A tab counts as a single space in width, kerning and line breaking.
char32_t Printable(char32_t c) {
    return c == U'\t' ? U' ' : c;
}

// The line of `text` that starts at `begin`.
Line NextLine(const FontAtlas& atlas, std::string_view text, std::size_t begin, bool wrap, float wrapWidth) {
    // Adds up advances until a line break, the end of the text or, when wrapping, a glyph that
    // passes wrapWidth; then it returns the last break seen. With advances of 10, no kerning and a
    // width of 50, "abc def" overflows at 'e' (60), so the line is bytes 0 to 3, width 30, and the
    // next starts at 4.
    Line line;
    line.begin = begin;
    float pen = 0.f;
    float widthNoTrail = 0.f;
    char32_t prev = 0;
    bool haveBreak = false;
    Line atBreak;
    std::size_t i = begin;
    bool anyGlyph = false;
    while (i < text.size()) {
        const std::size_t at = i;
        char32_t c = TextLayout::NextCodepoint(text, i);
        if (c == U'\n') {
            line.end = at;
            line.next = i;
            line.width = widthNoTrail;
            return line;
        }
        if (c == U'\r') {
            continue;
        }
        c = Printable(c);
        const float kern = prev != 0 ? atlas.Kerning(prev, c) : 0.f;
        const float after = pen + kern + atlas.Glyph(c).xadvance;
        if (c == U' ') {
            // Leading spaces offer no break, since breaking there would give an empty line. A word
            // wider than the box has no break before it either and runs past the edge.
            if (anyGlyph) {
                haveBreak = true;
                atBreak.begin = begin;
                atBreak.end = at;
                atBreak.next = i;
                atBreak.width = widthNoTrail;
            }
        } else if (wrap && anyGlyph && after > wrapWidth && haveBreak) {
            // Skip the spaces after the break so the next line starts on a word.
            std::size_t next = atBreak.next;
            while (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
                ++next;
            }
            atBreak.next = next;
            return atBreak;
        }
        pen = after;
        if (c != U' ') {
            widthNoTrail = pen;
            anyGlyph = true;
        }
        prev = c;
    }
    line.end = text.size();
    line.next = text.size();
    line.width = widthNoTrail;
    return line;
}

// Only the steps between lines use the spacing. With ascent 30, descent -8 and line gap 2, three
// lines at spacing 1 take 2 * 40 + 38 = 118.
float BlockHeight(const FontAtlas& atlas, int lines, float lineSpacing) {
    if (lines <= 0) {
        return 0.f;
    }
    return static_cast<float>(lines - 1) * atlas.lineHeight() * lineSpacing +
           (atlas.ascent() - atlas.descent());
}

int CountLines(const FontAtlas& atlas, std::string_view text, bool wrap, float wrapWidth, float& widest) {
    int lines = 0;
    widest = 0.f;
    if (text.empty()) {
        return 0;
    }
    std::size_t at = 0;
    do {
        const Line l = NextLine(atlas, text, at, wrap, wrapWidth);
        widest = std::max(widest, l.width);
        ++lines;
        if (l.next <= at) {
            break;
        }
        at = l.next;
    } while (at < text.size());
    // A text ending in a line break has an empty last line.
    if (!text.empty() && text.back() == '\n') {
        // For "a\n" the loop counts one line and stops at the end of the text; this adds the
        // second.
        ++lines;
    }
    return lines;
}

// The box has y pointing up. In a box from 0 to 100, a middle block 38 high has its top at 50 + 19
// = 69, and an ascent of 30 puts the baseline at 39.
float FirstBaseline(const FontAtlas& atlas, int lines, const UiRect& box, const TextLayout::Options& o) {
    const float block = BlockHeight(atlas, lines, o.lineSpacing);
    const int row = static_cast<int>(o.anchor) / 3;
    float top;
    if (row == 0) {
        top = box.yMax;
    } else if (row == 1) {
        top = box.center().y + block * 0.5f;
    } else {
        top = box.yMin + block;
    }
    return std::round(top - atlas.ascent());
}

// Each line is aligned by its own width, which leaves out trailing spaces, so these do not shift
// centred or right-aligned text.
float LineStart(const UiRect& box, float width, TextAnchor anchor) {
    const int column = static_cast<int>(anchor) % 3;
    if (column == 0) {
        return std::round(box.xMin);
    }
    if (column == 1) {
        return std::round(box.center().x - width * 0.5f);
    }
    return std::round(box.xMax - width);
}

}  // namespace

// The match is exact, including case; out keeps its value when the name is unknown.
bool ParseTextAnchor(std::string_view name, TextAnchor& out) {
    for (std::size_t i = 0; i < kAnchorNames.size(); ++i) {
        if (kAnchorNames[i] == name) {
            out = static_cast<TextAnchor>(i);
            return true;
        }
    }
    return false;
}

std::string_view TextAnchorName(TextAnchor anchor) {
    return kAnchorNames[static_cast<std::size_t>(anchor)];
}

// Needs i inside the text and always moves it forward, which lets the loops over text end. The
// lead byte tells how many bytes follow, and each of those adds six bits: E2 82 AC gives 2, then
// 0x82, then 0x20AC, the euro sign. Malformed input yields U+FFFD, which the atlas shows as '?'.
char32_t TextLayout::NextCodepoint(std::string_view text, std::size_t& i) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    char32_t c;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // A sequence cut off by the end of the text uses up all that is left.
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
        i = text.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        const unsigned char b = byte(i + static_cast<std::size_t>(k));
        if ((b & 0xC0) != 0x80) {
            // Skips just the lead byte, so the byte that broke the sequence is decoded afresh.
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

// Without wrapping only '\n' ends a line, so the width passed on is not used.
Vec2 TextLayout::Measure(const FontAtlas& atlas, std::string_view text, float lineSpacing) {
    float widest = 0.f;
    const int lines = CountLines(atlas, text, false, 0.f, widest);
    return {widest, BlockHeight(atlas, lines, lineSpacing)};
}

Vec2 TextLayout::MeasureWrapped(const FontAtlas& atlas, std::string_view text, float wrapWidth,
                                float lineSpacing) {
    float widest = 0.f;
    const int lines = CountLines(atlas, text, true, wrapWidth, widest);
    return {widest, BlockHeight(atlas, lines, lineSpacing)};
}

int TextLayout::Layout(const FontAtlas& atlas, std::string_view text, const UiRect& box,
                       const Options& options, std::vector<GlyphQuad>& out) {
    out.clear();
    float widest = 0.f;
    // The count has to be known before the first baseline can be placed for middle and lower
    // anchors.
    const int lines = CountLines(atlas, text, options.wrap, box.width(), widest);
    if (text.empty()) {
        return lines;
    }
    const float invW = 1.f / static_cast<float>(atlas.width());
    const float invH = 1.f / static_cast<float>(atlas.height());
    float baseline = FirstBaseline(atlas, lines, box, options);
    // A rounded step keeps later baselines on whole pixels, like the first one.
    const float step = std::round(atlas.lineHeight() * options.lineSpacing);
    std::size_t at = 0;
    while (true) {
        const Line l = NextLine(atlas, text, at, options.wrap, box.width());
        float pen = LineStart(box, l.width, options.anchor);
        // Kerning starts anew on each line, as it does in NextLine.
        char32_t prev = 0;
        for (std::size_t i = l.begin; i < l.end;) {
            char32_t c = NextCodepoint(text, i);
            if (c == U'\r') {
                continue;
            }
            c = Printable(c);
            if (prev != 0) {
                pen += atlas.Kerning(prev, c);
            }
            const PackedGlyph& g = atlas.Glyph(c);
            // Glyphs without pixels, such as the space, get no quad but still move the pen.
            if (g.x1 > g.x0 && g.y1 > g.y0) {
                GlyphQuad q;
                // Glyph offsets run down while the box runs up, so yoff2 gives the bottom edge:
                // baseline 39 with offsets -20 and 4 spans 35 to 59. The texture rows are swapped
                // to match.
                q.rect = {pen + g.xoff, baseline - g.yoff2, pen + g.xoff2, baseline - g.yoff};
                q.uv = {g.x0 * invW, g.y1 * invH, g.x1 * invW, g.y0 * invH};
                out.push_back(q);
            }
            pen += g.xadvance;
            prev = c;
        }
        // An empty last line after a final '\n' ends here too: it is part of the returned count
        // but has nothing to draw.
        if (l.next <= at || l.next >= text.size()) {
            break;
        }
        at = l.next;
        baseline -= step;
    }
    return lines;
}

// Handles the first line only, unwrapped, and starts the pen where Layout would for a single line.
// The caret is a byte offset; one past the line's end stops at the end, and one inside a
// multi-byte character lands after it. Empty text gives the anchor's own starting point.
Vec2 TextLayout::CaretPosition(const FontAtlas& atlas, std::string_view text, std::size_t caret,
                               const UiRect& box, const Options& options) {
    const Line whole = NextLine(atlas, text, 0, false, 0.f);
    const float baseline = FirstBaseline(atlas, 1, box, options);
    float pen = LineStart(box, whole.width, options.anchor);
    char32_t prev = 0;
    for (std::size_t i = 0; i < caret && i < whole.end;) {
        char32_t c = NextCodepoint(text, i);
        if (c == U'\r') {
            continue;
        }
        c = Printable(c);
        if (prev != 0) {
            pen += atlas.Kerning(prev, c);
        }
        pen += atlas.Glyph(c).xadvance;
        prev = c;
    }
    return {pen, baseline};
}

}  // namespace engine
