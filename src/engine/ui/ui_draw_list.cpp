/*
 * Turns the world's canvases into a flat list of quads and triangle fans. Build empties the list,
 * walks the sorted canvases and lets AddImage and AddText append commands for each element, then
 * adds the caret last. Fan commands hold indexes into one shared point list, so commands and
 * points must be cleared together and points must stay in place once referred to. Text is laid out
 * in atlas pixels and scaled back to the screen through the element's frame.
 */
#include "engine/ui/ui_draw_list.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/scene/world.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_text.h"
#include "engine/ui/ui_text_input.h"

namespace engine {

namespace {

// A point of the square [-1, 1]^2 in the direction of `degrees` (0 = right, counter-clockwise).
Vec2 SquarePoint(float degrees) {
    const float r = degrees * std::numbers::pi_v<float> / 180.f;
    const float c = std::cos(r);
    const float s = std::sin(r);
    // Dividing by the larger component pushes the unit circle out to the square's edge: 45 degrees
    // gives (1, 1), 0 degrees gives (1, 0). The larger one is at least about 0.707, so this cannot
    // divide by zero.
    const float m = std::max(std::abs(c), std::abs(s));
    return {c / m, s / m};
}

UiFanPoint MapPoint(const UiRect& rect, const UiRect& uv, const Vec2& square) {
    // Maps -1..1 to 0..1, then applies that share to both rectangles, so texture and position stay
    // in step. With uv.yMin 1 and uv.yMax 0, the bottom edge gets v = 1.
    const Vec2 t = (square + Vec2(1.f)) * 0.5f;
    UiFanPoint p;
    p.position = {rect.xMin + rect.width() * t.x, rect.yMin + rect.height() * t.y};
    p.uv = {uv.xMin + (uv.xMax - uv.xMin) * t.x, uv.yMin + (uv.yMax - uv.yMin) * t.y};
    return p;
}

}  // namespace

void UiDrawList::Clear() {
    m_commands.clear();
    m_points.clear();
}

void UiDrawList::AddQuad(const UiRect& rect, const UiRect& uv, const Color& color, std::uint32_t texture,
                         const Node* source) {
    UiDrawCommand c;
    c.kind = UiDrawCommand::Kind::Quad;
    c.texture = texture;
    c.color = color;
    c.rect = rect;
    c.uv = uv;
    c.source = source;
    m_commands.push_back(c);
}

bool UiDrawList::FillRect(const UiRect& rect, const UiRect& uv, bool horizontal, int origin, float amount,
                          UiRect& outRect, UiRect& outUv) {
    amount = std::clamp(amount, 0.f, 1.f);
    outRect = rect;
    outUv = uv;
    if (amount <= 0.f) {
        return false;
    }
    if (horizontal) {
        const float w = rect.width() * amount;
        const float du = (uv.xMax - uv.xMin) * amount;
        // Rectangle and texture are cut by the same share, so the image is uncovered rather than
        // squeezed: x from 0 to 200 with u from 0 to 1 at amount 0.25 leaves x 150 to 200 and u
        // 0.75 to 1. Any other origin fills from the left.
        if (origin == 1) {  // from the right
            outRect.xMin = rect.xMax - w;
            outUv.xMin = uv.xMax - du;
        } else {
            outRect.xMax = rect.xMin + w;
            outUv.xMax = uv.xMin + du;
        }
    } else {
        const float h = rect.height() * amount;
        // Negative when uv is flipped (yMin 1, yMax 0), and the sums below still hold: a quarter
        // from the bottom runs v from 1 to 0.75.
        const float dv = (uv.yMax - uv.yMin) * amount;
        if (origin == 1) {  // from the top
            outRect.yMin = rect.yMax - h;
            outUv.yMin = uv.yMax - dv;
        } else {
            outRect.yMax = rect.yMin + h;
            outUv.yMax = uv.yMin + dv;
        }
    }
    return true;
}

void UiDrawList::RadialFill(const UiRect& rect, const UiRect& uv, float amount, int origin, bool clockwise,
                            std::vector<UiFanPoint>& out) {
    amount = std::clamp(amount, 0.f, 1.f);
    if (amount <= 0.f) {
        return;
    }
    // Origins: 0 bottom, 1 right, 2 top, 3 left.
    static constexpr std::array<float, 4> kStart = {-90.f, 0.f, 90.f, 180.f};
    const float start = kStart[static_cast<std::size_t>(std::clamp(origin, 0, 3))];
    const float dir = clockwise ? -1.f : 1.f;
    const float sweep = amount * 360.f;

    out.push_back(MapPoint(rect, uv, Vec2(0.f)));
    out.push_back(MapPoint(rect, uv, SquarePoint(start)));
    // The corners passed on the way, in order: they sit at 45 + 90 k degrees.
    std::array<float, 4> offsets{};
    // Each corner's distance from the start along the fill direction, brought into 0 to 360
    // because fmod keeps the sign of a negative value. From the top clockwise the loop yields 45,
    // 315, 225, 135, hence the sort: rim points must follow the sweep.
    for (int k = 0; k < 4; ++k) {
        const float corner = 45.f + 90.f * static_cast<float>(k);
        float off = std::fmod((corner - start) * dir, 360.f);
        if (off < 0.f) {
            off += 360.f;
        }
        offsets[static_cast<std::size_t>(k)] = off;
    }
    std::sort(offsets.begin(), offsets.end());
    for (float off : offsets) {
        // Strict bounds keep a corner that is also the end point from being added twice. A quarter
        // from the top, clockwise, sweeps 90 degrees and passes just the corner at 45, giving
        // centre, top middle, upper right corner, right middle.
        if (off > 0.f && off < sweep) {
            out.push_back(MapPoint(rect, uv, SquarePoint(start + dir * off)));
        }
    }
    out.push_back(MapPoint(rect, uv, SquarePoint(start + dir * sweep)));
}

void UiDrawList::AddImage(const UiImage& image, const UiElement& element) {
    const Color color = image.drawColor();
    if (color.a <= 0.f) {
        return;
    }
    const UiRect& rect = element.screenRect;
    const UiRect uv{0.f, 1.f, 1.f, 0.f};
    const std::uint32_t texture = image.textureId();
    const float amount = image.clampedFillAmount();
    switch (image.fillMethod) {
        case FillMethod::None:
            AddQuad(rect, uv, color, texture, element.node);
            return;
        case FillMethod::Horizontal:
        case FillMethod::Vertical: {
            UiRect r;
            UiRect u;
            if (FillRect(rect, uv, image.fillMethod == FillMethod::Horizontal, image.fillOrigin, amount, r,
                         u)) {
                AddQuad(r, u, color, texture, element.node);
            }
            return;
        }
        case FillMethod::Radial360: {
            // A full turn covers the whole rectangle, so one quad does.
            if (amount >= 1.f) {
                AddQuad(rect, uv, color, texture, element.node);
                return;
            }
            const std::size_t first = m_points.size();
            RadialFill(rect, uv, amount, image.fillOrigin, image.fillClockwise, m_points);
            // RadialFill appends nothing for an amount of zero; the check keeps a fan without a
            // triangle out of the list.
            if (m_points.size() - first < 3) {
                m_points.resize(first);
                return;
            }
            UiDrawCommand c;
            c.kind = UiDrawCommand::Kind::Fan;
            c.texture = texture;
            c.color = color;
            c.rect = rect;
            c.uv = uv;
            c.firstPoint = static_cast<std::uint32_t>(first);
            c.pointCount = static_cast<std::uint32_t>(m_points.size() - first);
            c.source = element.node;
            m_commands.push_back(c);
            return;
        }
    }
}

void UiDrawList::AddText(const UiText& text, const UiElement& element) {
    if (text.text.empty() || text.color.a <= 0.f || text.fontSize <= 0) {
        return;
    }
    const FontAtlas* atlas = text.AtlasFor(element.canvasScale);
    if (atlas == nullptr) {
        return;
    }
    // Atlas pixels per reference unit of this element.
    const float perUnit = static_cast<float>(atlas->pixelSize()) / static_cast<float>(text.fontSize);
    const UiRect& l = element.localRect;
    const UiRect box{l.xMin * perUnit, l.yMin * perUnit, l.xMax * perUnit, l.yMax * perUnit};
    const std::vector<GlyphQuad>& glyphs = text.LayoutIn(*atlas, box);
    UiFrame frame = element.frame;
    // Undoes perUnit: with a 48 pixel atlas and font size 24 it is 2, the box was doubled for
    // layout, and half the scale puts the glyphs back in place on screen.
    frame.scale /= perUnit;
    for (const GlyphQuad& g : glyphs) {
        AddQuad(frame.ToScreen(g.rect), g.uv, text.color, atlas->textureId(), element.node);
    }
}

void UiDrawList::AddCaret(const UiTextInput& input) {
    const UiText* text = input.textComponent;
    if (text == nullptr || !text->isActiveAndEnabled() || text->fontSize <= 0) {
        return;
    }
    const UiElement element = UiLayout::ElementOf(text->node());
    const FontAtlas* atlas = text->AtlasFor(element.canvasScale);
    if (atlas == nullptr) {
        return;
    }
    const float perUnit = static_cast<float>(atlas->pixelSize()) / static_cast<float>(text->fontSize);
    const UiRect& l = element.localRect;
    const UiRect box{l.xMin * perUnit, l.yMin * perUnit, l.xMax * perUnit, l.yMax * perUnit};
    // Wrapping stays off: CaretPosition works on a single line.
    TextLayout::Options options;
    options.anchor = text->alignment;
    options.lineSpacing = text->lineSpacing;
    const Vec2 pen = TextLayout::CaretPosition(*atlas, input.text(), input.caretPosition(), box, options);
    UiFrame frame = element.frame;
    frame.scale /= perUnit;
    const UiRect caret =
        frame.ToScreen(UiRect{pen.x, pen.y + atlas->descent(), pen.x + 0.f, pen.y + atlas->ascent()});
    // The width is set on screen, after the transform: 3 times the canvas scale but at least 2
    // pixels, so scale 0.5 gives 2 and scale 2 gives 6.
    const float width = std::max(2.f, element.canvasScale * 3.f);
    AddQuad({caret.xMin, caret.yMin, caret.xMin + width, caret.yMax}, UiRect{0.f, 1.f, 1.f, 0.f}, text->color,
            0, &text->node());
}

void UiDrawList::Build(const World& world, const UiTextInput* focused, bool caretVisible) {
    Clear();
    UiLayout::SortedCanvases(world, m_canvases);
    for (Canvas* canvas : m_canvases) {
        UiLayout::Walk(*canvas, [this](const UiElement& e) {
            if (const UiImage* image = e.node->GetComponent<UiImage>();
                image != nullptr && image->enabled()) {
                AddImage(*image, e);
            }
            if (const UiText* text = e.node->GetComponent<UiText>(); text != nullptr && text->enabled()) {
                AddText(*text, e);
            }
            return true;
        });
    }
    // Added after every canvas, so it draws above even a canvas in front of its field.
    if (focused != nullptr && caretVisible && focused->isActiveAndEnabled()) {
        AddCaret(*focused);
    }
}

}  // namespace engine
