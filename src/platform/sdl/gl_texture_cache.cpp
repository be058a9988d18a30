/*
 * Turns names into OpenGL texture ids, making a texture on the first request and answering later
 * ones from a table. Get serves materials with repeating textures and Sprite serves the user
 * interface with clamped ones; each has its own table, so one name can have a texture in both.
 * Pixels come from an image file or from the two pattern makers, and reach the driver through
 * UploadRgba. A name that cannot be loaded is stored with the shared white id, so the failure is
 * not retried. The OpenGL context must be current whenever a texture may be made, and in the
 * destructor.
 */
#include "platform/sdl/gl_texture_cache.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"

// The image reader's functions stay private to this file.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow=local"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace engine {

namespace {

constexpr std::string_view kBuiltin = "builtin:";

// The pattern repeats every size / 2 pixels of x + y, so it tiles without a seam when size is a
// multiple of 8. With 64, bands are 16 wide and the period is 32. A size below 4 would divide by
// zero.
std::vector<unsigned char> MakeBeltStripes(int size) {
    std::vector<unsigned char> px(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Diagonal bands, so the pattern is seen to move whichever way the offset scrolls.
            const int band = ((x + y) / (size / 4)) % 2;
            // Distance from the middle of the band: 1 at its start, 0 at its centre. With size 64,
            // a dark band goes from shade 0.72 (byte 183) at the start to 0.82 (byte 209) at the
            // centre.
            const float edge = std::abs(static_cast<float>((x + y) % (size / 4)) - size / 8.f) / (size / 8.f);
            const float shade = band == 0 ? 1.f : 0.72f + 0.1f * (1.f - edge);
            const auto v = static_cast<unsigned char>(255.f * shade);
            unsigned char* p = &px[static_cast<std::size_t>((y * size + x) * 4)];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return px;
}

std::vector<unsigned char> MakeChecker(int size) {
    std::vector<unsigned char> px(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Splits the image into four squares, equal on the diagonal: with size 64, pixel (40,
            // 10) gives 1 + 0 and is dark, (40, 40) gives 1 + 1 and is light.
            const bool light = ((x / (size / 2)) + (y / (size / 2))) % 2 == 0;
            const unsigned char v = light ? 255 : 214;
            unsigned char* p = &px[static_cast<std::size_t>((y * size + x) * 4)];
            p[0] = p[1] = p[2] = v;
            p[3] = 255;
        }
    }
    return px;
}

}  // namespace

GlTextureCache::~GlTextureCache() {
    for (auto* table : {&m_textures, &m_sprites}) {
        for (auto& [name, id] : *table) {
            // Names that fell back to white hold the shared id, perhaps many times over; it is
            // skipped here and deleted once below.
            if (id != m_white) {
                glDeleteTextures(1, &id);
            }
        }
    }
    if (m_white != 0) {
        glDeleteTextures(1, &m_white);
    }
}

// Leaves the new texture bound on the active unit, so a caller in the middle of drawing has to
// bind its own texture afterwards.
GLuint GlTextureCache::UploadRgba(int width, int height, const unsigned char* rgba, bool repeat) {
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // The minifying filter below reads the smaller levels; without them the texture would be
    // incomplete and could not be sampled properly.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return id;
}

GLuint GlTextureCache::white() {
    if (m_white == 0) {
        const unsigned char px[4] = {255, 255, 255, 255};
        m_white = UploadRgba(1, 1, px, true);
    }
    return m_white;
}

GLuint GlTextureCache::Get(std::string_view name) {
    if (name.empty()) {
        return white();
    }
    // The table's transparent comparison lets a string_view be looked up as it is; a string is
    // built on a miss alone, so repeated lookups allocate nothing.
    const auto it = m_textures.find(name);
    if (it != m_textures.end()) {
        return it->second;
    }
    const std::string key(name);
    const GLuint id = Load(key);
    // Stores fallbacks too, which keeps a bad name from being read and logged again at each use.
    m_textures.emplace(key, id);
    return id;
}

GLuint GlTextureCache::Load(const std::string& name) {
    if (name.starts_with(kBuiltin)) {
        const std::string_view which = std::string_view(name).substr(kBuiltin.size());
        constexpr int kSize = 64;
        if (which == "belt_stripes") {
            const auto px = MakeBeltStripes(kSize);
            return UploadRgba(kSize, kSize, px.data(), true);
        }
        if (which == "checker") {
            const auto px = MakeChecker(kSize);
            return UploadRgba(kSize, kSize, px.data(), true);
        }
        // "builtin:white" takes this path without a warning; other unknown built-in names are
        // logged and get the same texture.
        if (which != "white") {
            log::Warn("texture {}: no such built-in texture; drawing white", name);
        }
        return white();
    }
    const std::filesystem::path path =
        m_assets != nullptr ? m_assets->Resolve(name) : std::filesystem::path{};
    if (path.empty()) {
        log::Warn("texture {}: not a path inside the assets; drawing white", name);
        return white();
    }
    return LoadFile(name, path, true);
}

GLuint GlTextureCache::LoadFile(const std::string& name, const std::filesystem::path& path, bool repeat) {
    int w = 0;
    int h = 0;
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, which is the layout
    // UploadRgba expects; the file's own count goes to `channels`.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (data == nullptr) {
        log::Warn("texture {}: cannot be read ({}); drawing white", name, stbi_failure_reason());
        return white();
    }
    const GLuint id = UploadRgba(w, h, data, repeat);
    // glTexImage2D has copied the pixels by now, so the decoded image can go.
    stbi_image_free(data);
    return id;
}

std::filesystem::path GlTextureCache::ArtDirectory() {
    // An empty variable counts as unset. The last fallback, "art", is relative to the working
    // directory.
    if (const char* env = std::getenv("BELTBAY_ART"); env != nullptr && *env != '\0') {
        return env;
    }
#ifdef BELTBAY_ART_DIR
    return BELTBAY_ART_DIR;
#else
    return "art";
#endif
}

// For "button" the order is the assets' "button.png", the assets' "button", then "button.png" in
// the art directory. An empty name skips all three and gets white.
GLuint GlTextureCache::Sprite(std::string_view name) {
    const auto it = m_sprites.find(name);
    if (it != m_sprites.end()) {
        return it->second;
    }
    const std::string key(name);
    GLuint id = white();
    std::filesystem::path path;
    if (m_assets != nullptr && !key.empty()) {
        std::error_code ec;
        path = m_assets->Resolve(key + ".png");
        // The error_code overload does not throw: a path that cannot be examined counts as no
        // file, and the search goes on.
        if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
            path = m_assets->Resolve(key);
        }
    }
    std::error_code ec;
    if (!key.empty() && (path.empty() || !std::filesystem::is_regular_file(path, ec))) {
        path = ArtDirectory() / (key + ".png");
    }
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
        // Clamping keeps filtering at one edge of the sprite from blending in the opposite edge.
        // LoadFile logs its own failure, so either branch gives at most one line.
        id = LoadFile(key, path, false);
    } else {
        log::Warn("sprite {}: no such image in the assets; drawing its colour", key);
    }
    m_sprites.emplace(key, id);
    return id;
}

}  // namespace engine
