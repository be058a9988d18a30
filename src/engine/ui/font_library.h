#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetStore;
class FontAtlas;
class FontFace;

// The fonts of the process and their atlases, loaded on first use and kept for the life of the
// program (fonts are few and their atlases small; text stays sharp at every size in use).
// Process-wide on purpose: a font and its atlas never change once made, so every world (every
// thread) shares them; the lists are guarded by a lock.
// Fonts are TrueType files "fonts/<name>.ttf" of the assets folder: "DejaVuSans" and
// "DejaVuSans-Bold" ship with the game. Names are plain file names (letters, digits, '-', '_').
class FontLibrary {
  public:
    static constexpr std::string_view kDefaultFont = "DejaVuSans";

    static FontLibrary& Get();

    // Where font files are read from when no asset store is given: `<assets>/fonts` of the
    // default assets folder unless set.
    void SetFontDirectory(std::filesystem::path directory) { m_directory = std::move(directory); }

    // The font by name, loaded once; null when missing or unreadable (one error line per name).
    const FontFace* Face(std::string_view name, const AssetStore* assets = nullptr);
    // Its atlas at a pixel size (clamped to the atlas range), built once; null without the font.
    const FontAtlas* Atlas(std::string_view name, int pixelSize, const AssetStore* assets = nullptr);

    // Atlases built so far (for tests and reports).
    std::size_t atlasCount() const {
        const std::lock_guard lock(m_mutex);
        return m_atlases.size();
    }

  private:
    FontLibrary() = default;
    std::filesystem::path FontPath(std::string_view name, const AssetStore* assets) const;
    const FontFace* FaceLocked(std::string_view name, const AssetStore* assets);

    struct FaceEntry {
        std::string name;
        std::unique_ptr<FontFace> face;  // null: failed to load
    };
    struct AtlasEntry {
        const FontFace* face;
        int pixelSize;
        std::unique_ptr<FontAtlas> atlas;
    };
    mutable std::mutex m_mutex;
    std::filesystem::path m_directory;
    std::vector<FaceEntry> m_faces;
    std::vector<AtlasEntry> m_atlases;
};

}  // namespace engine
