#include "engine/ui/ui_textures.h"

#include <deque>

namespace engine {

namespace {

// A deque keeps entries where they are as it grows, so pointers handed out stay valid.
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
    auto& entries = Entries();
    return id < entries.size() ? &entries[id] : nullptr;
}

std::uint32_t UiTextures::count() {
    return static_cast<std::uint32_t>(Entries().size());
}

std::uint32_t UiTextures::RegisterAtlas(const FontAtlas* atlas) {
    Entry e;
    e.kind = Kind::FontAtlas;
    e.atlas = atlas;
    Entries().push_back(std::move(e));
    return static_cast<std::uint32_t>(Entries().size() - 1);
}

}  // namespace engine
