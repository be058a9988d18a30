#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class FontAtlas;

// The textures user-interface draw commands name by id, process-wide. Id 0 is plain white (a
// flat colour); font atlases get an id when they are built; sprites get one the first time a name
// is asked for. The back end looks an id up here to upload the atlas pixels or load the sprite.
class UiTextures {
  public:
    static constexpr std::uint32_t kWhite = 0;

    enum class Kind : std::uint8_t { White, FontAtlas, Sprite };
    struct Entry {
        Kind kind = Kind::White;
        const FontAtlas* atlas = nullptr;  // Kind::FontAtlas: alpha-only pixels, row 0 at the top
        std::string sprite;                // Kind::Sprite: the sprite's name, e.g. "ui/button_green"
    };

    UiTextures() = delete;

    // The id of a sprite by name (the same id for the same name); kWhite for an empty name.
    static std::uint32_t SpriteId(std::string_view name);
    // The texture behind an id; null for an unknown id.
    static const Entry* Find(std::uint32_t id);
    // Number of ids handed out so far, white included (ids run from 0 to count - 1).
    static std::uint32_t count();

  private:
    friend class FontAtlas;
    static std::uint32_t RegisterAtlas(const FontAtlas* atlas);
};

}  // namespace engine
