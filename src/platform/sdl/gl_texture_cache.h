#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include <epoxy/gl.h>

namespace engine {

class AssetStore;

// The textures materials name, uploaded once each. A name is an image file of the assets (PNG or
// JPEG, read with stb_image) or one of the textures made here:
//   "builtin:belt_stripes"  light diagonal stripes on white, tinted by the material's colour; a
//                           conveyor belt scrolls it with the material's texture offset
//   "builtin:checker"       a soft two-tone checker
//   "builtin:white"         plain white (what an untextured material uses)
// A name that cannot be loaded logs one line and draws as plain white.
class GlTextureCache {
  public:
    explicit GlTextureCache(const AssetStore* assets) : m_assets(assets) {}
    ~GlTextureCache();
    GlTextureCache(const GlTextureCache&) = delete;
    GlTextureCache& operator=(const GlTextureCache&) = delete;

    GLuint white();
    // The texture of a material's texture name (empty: white).
    GLuint Get(std::string_view name);
    // A user-interface sprite by name: the assets' "NAME.png", else "NAME", else the rasterised
    // art's "NAME.png" (ArtDirectory); not repeating. One that cannot be loaded logs one line and
    // draws as plain white.
    GLuint Sprite(std::string_view name);
    // Where the build rasterised the SVG art: $BELTBAY_ART, else the build's art folder.
    static std::filesystem::path ArtDirectory();
    std::size_t size() const { return m_textures.size(); }

    // Uploads RGBA pixels (top row first) as a new repeating, mipmapped texture.
    static GLuint UploadRgba(int width, int height, const unsigned char* rgba, bool repeat);

  private:
    GLuint Load(const std::string& name);
    GLuint LoadFile(const std::string& name, const std::filesystem::path& path, bool repeat);

    const AssetStore* m_assets;
    GLuint m_white = 0;
    std::map<std::string, GLuint, std::less<>> m_textures;
    std::map<std::string, GLuint, std::less<>> m_sprites;
};

}  // namespace engine
