/*
 * Finds fonts by name and atlases by font and size, making each on its first request and keeping
 * it in a list. Atlas gets its face through FaceLocked, then looks for a matching atlas and builds
 * one if there is none. Failures are stored as null entries too, so a bad font is neither read nor
 * reported again. One mutex covers both lists, also while a file is read or an atlas is built.
 */
#include "engine/ui/font_library.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/ui/font_atlas.h"
#include "engine/ui/font_face.h"

namespace engine {

namespace {

// Without dots and slashes a name cannot lead out of the font folder or change the file extension.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name.size() > 64) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_';
    });
}

}  // namespace

FontLibrary& FontLibrary::Get() {
    static FontLibrary library;
    return library;
}

// A given asset store comes first, then the directory that was set, then the default assets
// folder.
std::filesystem::path FontLibrary::FontPath(std::string_view name, const AssetStore* assets) const {
    const std::string file = "fonts/" + std::string(name) + ".ttf";
    if (assets != nullptr) {
        return assets->Resolve(file);
    }
    if (!m_directory.empty()) {
        return m_directory / (std::string(name) + ".ttf");
    }
    return AssetStore::LocateDefaultRoot(std::filesystem::path()) / file;
}

const FontFace* FontLibrary::Face(std::string_view name, const AssetStore* assets) {
    const std::lock_guard lock(m_mutex);
    return FaceLocked(name, assets);
}

// The caller must hold m_mutex. Faces are matched by name alone, so the first request for a name
// decides where its file is read from.
const FontFace* FontLibrary::FaceLocked(std::string_view name, const AssetStore* assets) {
    for (const FaceEntry& e : m_faces) {
        if (e.name == name) {
            return e.face.get();
        }
    }
    FaceEntry entry;
    entry.name = std::string(name);
    if (!IsPlainName(name)) {
        log::Error("font name '{}' is not a plain file name; no text in that font", name);
        m_faces.push_back(std::move(entry));
        return nullptr;
    }
    const std::filesystem::path path = FontPath(name, assets);
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes;
    if (in) {
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    auto face = std::make_unique<FontFace>();
    if (bytes.empty() || !face->Load(std::move(bytes), std::string(name))) {
        log::Error("font '{}' could not be read from {}; no text in that font", name, path.string());
    } else {
        entry.face = std::move(face);
    }
    m_faces.push_back(std::move(entry));
    // Growing the list moves the entries but not the faces they own, so pointers handed out
    // earlier stay valid.
    return m_faces.back().face.get();
}

const FontAtlas* FontLibrary::Atlas(std::string_view name, int pixelSize, const AssetStore* assets) {
    const std::lock_guard lock(m_mutex);
    // Calls FaceLocked, not Face, because locking a std::mutex twice on one thread is not allowed.
    const FontFace* face = FaceLocked(name, assets);
    if (face == nullptr) {
        return nullptr;
    }
    // Clamping before the search lets sizes beyond the range share an atlas: 200 and 160 both find
    // the one of 160.
    pixelSize = std::clamp(pixelSize, FontAtlas::kMinPixelSize, FontAtlas::kMaxPixelSize);
    for (const AtlasEntry& e : m_atlases) {
        if (e.face == face && e.pixelSize == pixelSize) {
            return e.atlas.get();
        }
    }
    AtlasEntry entry{face, pixelSize, FontAtlas::Build(*face, pixelSize)};
    m_atlases.push_back(std::move(entry));
    return m_atlases.back().atlas.get();
}

}  // namespace engine
