#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>

#include "platform/sdl/gl_program.h"

namespace engine {

class FontAtlas;
class GlTextureCache;
class UiDrawList;

// Draws a world's user interface (a UiDrawList) over the 3D picture: quads and radial-fill fans in
// screen pixels (origin bottom left, the picture's size), straight-alpha blended, in the list's
// order. Consecutive commands on the same texture go in one draw call. Font atlases are uploaded
// the first time an atlas id is drawn (alpha-only, the colour gives the glyphs their tint);
// sprites load from the assets as "NAME.png" (or "NAME" when that is a file) through the texture
// cache; a sprite that cannot be loaded draws as its colour alone.
class GlUiRenderer {
  public:
    explicit GlUiRenderer(GlTextureCache& textures) : m_textures(textures) {}
    ~GlUiRenderer();
    GlUiRenderer(const GlUiRenderer&) = delete;
    GlUiRenderer& operator=(const GlUiRenderer&) = delete;

    bool Init();
    // Draws the list into the current viewport, which spans `screenWidth` x `screenHeight` game
    // pixels. Returns the draw calls made.
    std::uint64_t DrawUi(const UiDrawList& list, int screenWidth, int screenHeight);

  private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
    };
    struct TextureRef {
        GLuint id = 0;
        bool alphaOnly = false;
    };
    TextureRef Texture(std::uint32_t uiTexture);
    GLuint UploadAtlas(const FontAtlas& atlas);

    GlTextureCache& m_textures;
    GlProgram m_program;
    GLint m_uScreen = -1;
    GLint m_uTex = -1;
    GLint m_uAlphaOnly = -1;
    GLuint m_vao = 0;
    GLuint m_vbo = 0;
    std::size_t m_capacity = 0;
    std::vector<Vertex> m_vertices;
    struct Run {
        std::uint32_t texture;
        std::size_t first;
        std::size_t count;
    };
    std::vector<Run> m_runs;
    std::unordered_map<std::uint32_t, TextureRef> m_uiTextures;
    std::vector<GLuint> m_atlasTextures;
};

}  // namespace engine
