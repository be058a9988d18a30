#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/physics/bounds.h"
#include "engine/render/material.h"
#include "engine/render/mesh_library.h"
#include "engine/scene/component.h"

namespace engine {

class Camera;

// Draws a mesh with a material at its node's transform. Scene fields: "mesh" (a primitive name —
// "box", "cylinder", "sphere", "plane", "cone" — or a mesh registered in MeshLibrary) and "material" (a name
// in the world's MaterialLibrary). Enabling and disabling the component shows and hides it.
class MeshRenderer : public Component {
  public:
    const std::string& meshName() const { return m_meshName; }
    void SetMesh(std::string name);
    void SetMesh(PrimitiveMesh kind);
    // The resolved mesh; null when the name is unknown (then nothing is drawn).
    const MeshData* meshData() const;
    const std::shared_ptr<const MeshData>& mesh() const;

    const std::string& materialName() const { return m_materialName; }
    // Resolves the material by name in the world's MaterialLibrary (its default material when the
    // name is unknown, with one warning).
    void SetMaterialName(std::string name);
    // The shared material: changing it changes every renderer that uses it.
    const std::shared_ptr<Material>& sharedMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own material: a copy of the shared one made on first use, so changes to it
    // stay on this renderer.
    Material& material();

    // The mesh's box in its own space; in the world, the box around it after the node's transform.
    Bounds localBounds() const;
    Bounds worldBounds() const;

    // Visible to any active camera of its world (see Camera::IsVisible).
    bool isVisible() const;
    bool IsVisibleTo(const Camera& camera) const;

    // Every active and enabled renderer of `world` (the current world by default; for the back
    // end), in no fixed order.
    static const std::vector<MeshRenderer*>& enabledRenderers();
    static const std::vector<MeshRenderer*>& enabledRenderers(const World& world);
    // Room in that list for every renderer the world holds, those not awake yet (under inactive
    // objects) included, so that showing them in play allocates nothing.
    static void ReserveForAll(World& world);

    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;
    void Reflect(FieldVisitor& v) override;

  private:
    void ResolveMesh() const;
    void ResolveMaterial() const;

    std::string m_meshName = "box";
    std::string m_materialName;
    mutable std::shared_ptr<const MeshData> m_mesh;
    mutable std::shared_ptr<Material> m_material;
    mutable bool m_meshDirty = true;
    mutable bool m_materialDirty = true;
    bool m_ownMaterial = false;
    // Where this renderer stands in the world's list of enabled renderers, while it is there.
    std::size_t m_listIndex = 0;
};

}  // namespace engine
