#include "engine/ui/ui_textures.h"

#include <deque>
#include <mutex>

namespace engine {

namespace {

// Process-wide on purpose: an id names a sprite or a font atlas for good, whichever world asks, and
// the GL back end keys its textures by id. Guarded by a lock; a deque keeps entries where they are
// as it grows, so pointers handed out stay valid.
std::mutex& EntriesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::deque<UiTextures::Entry>& Entries() {
    static std::deque<UiTextures::Entry> entries = [] {
        std::deque<UiTextures::Entry> e;
        e.emplace_back();
        return e;
    }();
    return entries;
}

}  // namespace

std::uint32_t UiTextures::SpriteId(std::string_view name) {
    if (name.empty()) {
        return kWhite;
    }
    const std::lock_guard lock(EntriesMutex());
    auto& entries = Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == Kind::Sprite && entries[i].sprite == name) {
            return static_cast<std::uint32_t>(i);
        }
    }
    Entry e;
    e.kind = Kind::Sprite;
    e.sprite = std::string(name);
    entries.push_back(std::move(e));
    return static_cast<std::uint32_t>(entries.size() - 1);
}

const UiTextures::Entry* UiTextures::Find(std::uint32_t id) {
    const std::lock_guard lock(EntriesMutex());
    auto& entries = Entries();
    return id < entries.size() ? &entries[id] : nullptr;
}

std::uint32_t UiTextures::count() {
    const std::lock_guard lock(EntriesMutex());
    return static_cast<std::uint32_t>(Entries().size());
}

std::uint32_t UiTextures::RegisterAtlas(const FontAtlas* atlas) {
    Entry e;
    e.kind = Kind::FontAtlas;
    e.atlas = atlas;
    const std::lock_guard lock(EntriesMutex());
    Entries().push_back(std::move(e));
    return static_cast<std::uint32_t>(Entries().size() - 1);
}

}  // namespace engine
