#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/render/material.h"

namespace engine {

class AssetStore;
class World;

// The world's materials by name. Renderers name their material in scene files and resolve it
// here (MaterialLibrary::Of(world)); a name it does not know resolves to defaultMaterial().
//
// Material files (JSON under assets/):
//   {"materials": {"Belt": {"color": [r, g, b] or [r, g, b, a], "texture": "textures/belt.png",
//                           "textureOffset": [x, y], "textureScale": [x, y],
//                           "transparent": false, "unlit": false}, ...}}
// Every key of a material is optional. Loading a name that exists already updates that material in
// place, so renderers that share it keep sharing it.
class MaterialLibrary {
  public:
    // With a world, the library is the one that world's renderers use (until it is destroyed).
    explicit MaterialLibrary(World* world = nullptr);
    ~MaterialLibrary();
    MaterialLibrary(const MaterialLibrary&) = delete;
    MaterialLibrary& operator=(const MaterialLibrary&) = delete;

    static MaterialLibrary* Of(const World& world);

    // Null when there is no material of that name.
    std::shared_ptr<Material> Find(std::string_view name) const;
    // The material of that name, made (white, untextured) when missing.
    std::shared_ptr<Material> GetOrCreate(const std::string& name);
    // Adds or replaces the material under its name.
    void Add(std::shared_ptr<Material> material);
    const std::shared_ptr<Material>& defaultMaterial() const { return m_default; }
    std::size_t size() const { return m_materials.size(); }

    // Loads a material file of the assets. All or nothing: a missing or malformed file changes
    // nothing, logs one line and returns false.
    bool LoadFile(AssetStore& assets, const std::string& relativePath);
    // The same from parsed JSON; `source` names it in the log line.
    bool LoadJson(const nlohmann::json& json, const std::string& source);

  private:
    World* m_world;
    std::shared_ptr<Material> m_default;
    std::map<std::string, std::shared_ptr<Material>, std::less<>> m_materials;
};

}  // namespace engine
