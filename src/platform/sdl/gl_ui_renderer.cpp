/*
 * Draws a UI draw list as one stream of textured, coloured triangles. DrawUi expands the commands
 * into vertices, joins neighbours that share a texture into runs, uploads everything at once and
 * makes one draw call per run. Texture turns the list's texture ids into OpenGL ones on first use,
 * through UploadAtlas for fonts or the texture cache for sprites and white. Init must have
 * succeeded before DrawUi is called, with the same OpenGL context current, and the picture lands
 * in whatever viewport the caller has set.
 */
#include "platform/sdl/gl_ui_renderer.h"

#include "engine/core/log.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/ui_draw_list.h"
#include "engine/ui/ui_textures.h"
#include "platform/sdl/gl_texture_cache.h"

namespace engine {

namespace {

// Positions are pixels from the bottom-left corner with y upwards. On an 800 by 600 screen, (0, 0)
// becomes (-1, -1), (400, 300) becomes (0, 0) and (800, 600) becomes (1, 1).
constexpr const char* kUiVertex = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - vec2(1.0), 0.0, 1.0);
}
)";

constexpr const char* kUiFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uAlphaOnly;
out vec4 fragColor;
void main() {
    vec4 t = texture(uTex, vUv);
    fragColor = uAlphaOnly != 0 ? vec4(vColor.rgb, vColor.a * t.r) : t * vColor;
}
)";

}  // namespace

// Deletes the atlas textures made here. Sprite and white ids in m_uiTextures belong to the texture
// cache, which deletes them itself.
GlUiRenderer::~GlUiRenderer() {
    if (!m_atlasTextures.empty()) {
        glDeleteTextures(static_cast<GLsizei>(m_atlasTextures.size()), m_atlasTextures.data());
    }
    if (m_vbo != 0) {
        glDeleteBuffers(1, &m_vbo);
    }
    if (m_vao != 0) {
        glDeleteVertexArrays(1, &m_vao);
    }
}

bool GlUiRenderer::Init() {
    if (!m_program.Build("ui", kUiVertex, kUiFragment)) {
        return false;
    }
    m_uScreen = m_program.Uniform("uScreen");
    m_uTex = m_program.Uniform("uTex");
    m_uAlphaOnly = m_program.Uniform("uAlphaOnly");
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glGenBuffers(1, &m_vbo);
    // The buffer has to be bound before the attribute pointers are set, because each pointer
    // records the buffer bound at that moment.
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    // Vertex must stay eight packed floats in the order DrawUi fills them: position at float 0,
    // texture coordinates at 2, colour at 4. The offsets below rely on it.
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(4 * sizeof(float)));
    glBindVertexArray(0);
    return true;
}

GLuint GlUiRenderer::UploadAtlas(const FontAtlas& atlas) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are one byte per pixel and follow each other without padding. Under the default
    // alignment of 4, a row 5 pixels wide would be read as 8 bytes and the glyphs would shear.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width(), atlas.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.pixels().data());
    // No mipmaps are made, so the default minifying filter, which needs them, has to be replaced.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    m_atlasTextures.push_back(id);
    return id;
}

GlUiRenderer::TextureRef GlUiRenderer::Texture(std::uint32_t uiTexture) {
    if (uiTexture == UiTextures::kWhite) {
        return {m_textures.white(), false};
    }
    const auto it = m_uiTextures.find(uiTexture);
    if (it != m_uiTextures.end()) {
        return it->second;
    }
    // White is the answer unless a branch below replaces it; an atlas of zero width or height is
    // not uploaded and keeps it too.
    TextureRef ref{m_textures.white(), false};
    const UiTextures::Entry* entry = UiTextures::Find(uiTexture);
    if (entry == nullptr) {
        log::Warn("ui: no texture with id {}; drawing its colour", uiTexture);
    } else if (entry->kind == UiTextures::Kind::FontAtlas && entry->atlas != nullptr &&
               entry->atlas->width() > 0 && entry->atlas->height() > 0) {
        ref = {UploadAtlas(*entry->atlas), true};
    } else if (entry->kind == UiTextures::Kind::Sprite) {
        ref = {m_textures.Sprite(entry->sprite), false};
    }
    // Remembers fallbacks as well, so an unknown id is logged once and an atlas is not uploaded
    // again for each run.
    m_uiTextures.emplace(uiTexture, ref);
    return ref;
}

// Returns the number of draw calls made, 0 for a list that yields no triangles; in that case no
// OpenGL state is touched.
std::uint64_t GlUiRenderer::DrawUi(const UiDrawList& list, int screenWidth, int screenHeight) {
    if (list.empty()) {
        return 0;
    }
    m_vertices.clear();
    m_runs.clear();
    const std::vector<UiFanPoint>& points = list.fanPoints();
    auto vertex = [this](const Vec2& p, const Vec2& uv, const Color& c) {
        m_vertices.push_back(Vertex{p.x, p.y, uv.x, uv.y, c.r, c.g, c.b, c.a});
    };
    for (const UiDrawCommand& cmd : list.commands()) {
        const std::size_t before = m_vertices.size();
        if (cmd.kind == UiDrawCommand::Kind::Quad) {
            const UiRect& r = cmd.rect;
            const UiRect& t = cmd.uv;
            const Vec2 p00{r.xMin, r.yMin}, p10{r.xMax, r.yMin}, p11{r.xMax, r.yMax}, p01{r.xMin, r.yMax};
            const Vec2 t00{t.xMin, t.yMin}, t10{t.xMax, t.yMin}, t11{t.xMax, t.yMax}, t01{t.xMin, t.yMax};
            vertex(p00, t00, cmd.color);
            vertex(p10, t10, cmd.color);
            vertex(p11, t11, cmd.color);
            vertex(p00, t00, cmd.color);
            vertex(p11, t11, cmd.color);
            vertex(p01, t01, cmd.color);
        } else {
            const std::size_t first = cmd.firstPoint;
            // Limits the fan to the points that exist, should a command ask for more.
            const std::size_t end = std::min<std::size_t>(points.size(), first + cmd.pointCount);
            // Each triangle joins the first point to two neighbours, so 5 points give 3 triangles
            // and 9 vertices. Fewer than 3 points give none.
            for (std::size_t i = first + 1; i + 1 < end; ++i) {
                vertex(points[first].position, points[first].uv, cmd.color);
                vertex(points[i].position, points[i].uv, cmd.color);
                vertex(points[i + 1].position, points[i + 1].uv, cmd.color);
            }
        }
        const std::size_t added = m_vertices.size() - before;
        if (added == 0) {
            continue;
        }
        // Just neighbours are joined, since sorting by texture would change what lies on top.
        // Quads with textures A, A, B, A become runs of 12, 6 and 6 vertices. Commands without
        // vertices were skipped above and do not split a run.
        if (!m_runs.empty() && m_runs.back().texture == cmd.texture) {
            m_runs.back().count += added;
        } else {
            m_runs.push_back(Run{cmd.texture, before, added});
        }
    }
    if (m_vertices.empty()) {
        return 0;
    }

    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    if (m_vertices.size() > m_capacity) {
        // Grows with half as much again to spare, and to at least 1024 vertices: 500 gives 1024,
        // 2000 gives 3000.
        m_capacity = std::max<std::size_t>(m_vertices.size() + m_vertices.size() / 2, 1024);
    }
    // Giving the buffer fresh storage on each call lets the driver keep the old contents for draws
    // still under way instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_capacity * sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)),
                    m_vertices.data());

    // List order alone decides what covers what, so depth is off; culling is off so that fans may
    // wind either way.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5
    // = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    m_program.Use();
    // At least 1 in each direction, as the vertex shader divides by it.
    glUniform2f(m_uScreen, static_cast<float>(std::max(1, screenWidth)),
                static_cast<float>(std::max(1, screenHeight)));
    glUniform1i(m_uTex, 0);
    glActiveTexture(GL_TEXTURE0);
    std::uint64_t calls = 0;
    for (const Run& run : m_runs) {
        // Must come before the bind below: a first use may upload a texture, which changes the
        // binding on unit 0.
        const TextureRef tex = Texture(run.texture);
        glBindTexture(GL_TEXTURE_2D, tex.id);
        glUniform1i(m_uAlphaOnly, tex.alphaOnly ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        ++calls;
    }
    // Blending goes off and depth testing on again for what is drawn next. Face culling stays off,
    // so code that needs it has to enable it.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    return calls;
}

}  // namespace engine
