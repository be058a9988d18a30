/*
 * Keeps materials in a map by name and fills it from JSON. A load runs in two stages: ReadMaterial
 * checks each entry into a temporary Material, and the map is touched after the last entry has
 * passed. An entry whose name is taken is written into the existing object, so pointers held by
 * renderers stay good. A library built with a world attaches itself to that world's state, where
 * Of looks it up, and detaches in its destructor, so the world must outlive it.
 */
#include "engine/render/material_library.h"

#include <utility>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

// Reads [x, y, ...] of `n` (or, for colours, 3 or 4) numbers; false when it is not one.
bool ReadNumbers(const nlohmann::json& j, std::size_t minCount, std::size_t maxCount, float* out) {
    // The size is checked before any write, so `out` needs room for maxCount floats. A non-number
    // further on stops the loop with the earlier elements already written; LoadJson then drops the
    // whole material.
    if (!j.is_array() || j.size() < minCount || j.size() > maxCount) {
        return false;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) {
            return false;
        }
        out[i] = j[i].get<float>();
    }
    return true;
}

// Fills `m` from one material's JSON; on a fault, `error` says which key.
bool ReadMaterial(const nlohmann::json& j, Material& m, std::string& error) {
    if (!j.is_object()) {
        error = "expected an object";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& v = it.value();
        bool ok = true;
        if (key == "color") {
            // Three numbers leave the alpha set here: [0.2, 0.4, 0.6] gives (0.2, 0.4, 0.6, 1).
            float c[4] = {1.f, 1.f, 1.f, 1.f};
            ok = ReadNumbers(v, 3, 4, c);
            m.color = Color{c[0], c[1], c[2], c[3]};
        } else if (key == "texture") {
            ok = v.is_string();
            if (ok) {
                m.texture = v.get<std::string>();
            }
        } else if (key == "textureOffset" || key == "textureScale") {
            float xy[2] = {0.f, 0.f};
            ok = ReadNumbers(v, 2, 2, xy);
            (key == "textureOffset" ? m.textureOffset : m.textureScale) = Vec2(xy[0], xy[1]);
        } else if (key == "transparent" || key == "unlit") {
            ok = v.is_boolean();
            if (ok) {
                (key == "transparent" ? m.transparent : m.unlit) = v.get<bool>();
            }
        } else {
            // A misspelt key fails the load instead of being passed over in silence.
            ok = false;
            error = "unknown key '" + key + "'";
            return false;
        }
        if (!ok) {
            error = "bad value for '" + key + "'";
            return false;
        }
    }
    return true;
}

}  // namespace

// The default material stays outside m_materials, so size() does not count it and Find does not
// return it.
MaterialLibrary::MaterialLibrary(World* world)
    : m_world(world), m_default(std::make_shared<Material>("Default")) {
    if (m_world != nullptr) {
        m_world->state().Attach(this);
    }
}

MaterialLibrary::~MaterialLibrary() {
    if (m_world != nullptr) {
        m_world->state().Detach(this);
    }
}

MaterialLibrary* MaterialLibrary::Of(const World& world) {
    return world.state().Attached<MaterialLibrary>();
}

std::shared_ptr<Material> MaterialLibrary::Find(std::string_view name) const {
    const auto it = m_materials.find(name);
    return it != m_materials.end() ? it->second : nullptr;
}

std::shared_ptr<Material> MaterialLibrary::GetOrCreate(const std::string& name) {
    // operator[] adds a null pointer for a missing name, which is filled below, so one lookup
    // serves both cases.
    auto& slot = m_materials[name];
    if (!slot) {
        slot = std::make_shared<Material>(name);
    }
    return slot;
}

void MaterialLibrary::Add(std::shared_ptr<Material> material) {
    if (!material) {
        return;
    }
    // The key is the name at this moment; renaming the material later does not move it in the map.
    // An existing entry has its pointer replaced, so renderers holding the old material keep it,
    // unlike after LoadJson.
    const std::string name = material->name;
    m_materials[name] = std::move(material);
}

bool MaterialLibrary::LoadFile(AssetStore& assets, const std::string& relativePath) {
    const nlohmann::json* json = nullptr;
    try {
        json = assets.LoadJson(relativePath);
    } catch (const nlohmann::json::exception& e) {
        log::Error("material file {}: not valid JSON ({})", relativePath, e.what());
        return false;
    }
    if (json == nullptr) {
        log::Error("material file {}: not found", relativePath);
        return false;
    }
    return LoadJson(*json, relativePath);
}

bool MaterialLibrary::LoadJson(const nlohmann::json& json, const std::string& source) {
    if (!json.is_object() || !json.contains("materials") || !json["materials"].is_object()) {
        log::Error("material file {}: expected an object with a \"materials\" object", source);
        return false;
    }
    std::vector<Material> loaded;
    for (auto it = json["materials"].begin(); it != json["materials"].end(); ++it) {
        Material m(it.key());
        std::string error;
        if (!ReadMaterial(it.value(), m, error)) {
            log::Error("material file {}: material '{}': {}", source, it.key(), error);
            return false;
        }
        loaded.push_back(std::move(m));
    }
    for (Material& m : loaded) {
        auto& slot = m_materials[m.name];
        // The whole object is overwritten, so keys the file leaves out go back to their defaults:
        // reloading "Belt" with just "unlit" clears its texture.
        if (slot) {
            *slot = std::move(m);  // renderers that share it see the new values
        } else {
            slot = std::make_shared<Material>(std::move(m));
        }
    }
    return true;
}

}  // namespace engine
