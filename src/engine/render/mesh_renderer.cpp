/*
 * Connects a scene node to a mesh and a material and keeps the world's list of enabled renderers.
 * Setters and Reflect store names and mark them dirty; the lookup happens in ResolveMesh and
 * ResolveMaterial, at Awake or when a getter next needs the result. Bounds and visibility build on
 * the resolved mesh and the node's matrix. OnEnable and OnDisable add and remove the renderer in
 * the list, using its stored index so that neither has to search.
 */
#include "engine/render/mesh_renderer.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/material_library.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

// The material of a renderer that names none when the world has no material library.
struct FallbackMaterialOf {
    // Held in the world's state, because FallbackMaterial returns a reference to this pointer.
    std::shared_ptr<Material> material = std::make_shared<Material>("Default");
};

// These strings must equal the names the MeshLibrary::Make functions set, since the mesh is then
// found by name.
const char* PrimitiveName(PrimitiveMesh kind) {
    switch (kind) {
        case PrimitiveMesh::Box:
            return "box";
        case PrimitiveMesh::Cylinder:
            return "cylinder";
        case PrimitiveMesh::Sphere:
            return "sphere";
        case PrimitiveMesh::Plane:
            return "plane";
        case PrimitiveMesh::Cone:
            return "cone";
    }
    return "box";
}

const std::shared_ptr<Material>& FallbackMaterial(World& world) {
    return world.state().Get<FallbackMaterialOf>().material;
}

}  // namespace

void MeshRenderer::SetMesh(std::string name) {
    m_meshName = std::move(name);
    // Set even when the name is the same, so calling SetMesh again picks up a mesh registered anew
    // under that name.
    m_meshDirty = true;
}

void MeshRenderer::SetMesh(PrimitiveMesh kind) {
    SetMesh(std::string(PrimitiveName(kind)));
}

void MeshRenderer::ResolveMesh() const {
    if (!m_meshDirty) {
        return;
    }
    // Cleared before the lookup, so an unknown name is searched and warned about once, not on each
    // call. A mesh registered later under that name is not noticed until the name is set again.
    m_meshDirty = false;
    m_mesh = MeshLibrary::Shared().Find(m_meshName);
    if (!m_mesh) {
        log::Warn("renderer {}: no mesh named '{}'", node().PathName(), m_meshName);
    }
}

const std::shared_ptr<const MeshData>& MeshRenderer::mesh() const {
    ResolveMesh();
    return m_mesh;
}

const MeshData* MeshRenderer::meshData() const {
    return mesh().get();
}

void MeshRenderer::SetMaterialName(std::string name) {
    m_materialName = std::move(name);
    // A copy made by material() is given up here; the next lookup returns to a shared material.
    m_ownMaterial = false;
    m_materialDirty = true;
}

void MeshRenderer::ResolveMaterial() const {
    if (!m_materialDirty) {
        return;
    }
    m_materialDirty = false;
    MaterialLibrary* library = MaterialLibrary::Of(world());
    m_material = nullptr;
    if (library != nullptr && !m_materialName.empty()) {
        m_material = library->Find(m_materialName);
    }
    if (!m_material) {
        // An empty name is an ordinary case and takes the default without a warning.
        if (!m_materialName.empty()) {
            log::Warn("renderer {}: no material named '{}'; using the default material", node().PathName(),
                      m_materialName);
        }
        m_material = library != nullptr ? library->defaultMaterial() : FallbackMaterial(world());
    }
}

const std::shared_ptr<Material>& MeshRenderer::sharedMaterial() const {
    ResolveMaterial();
    return m_material;
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    m_material = material ? std::move(material) : FallbackMaterial(world());
    // The name follows the material, and the cleared flag below keeps the next getter from looking
    // that name up and replacing the pointer. The material therefore need not be in the library.
    m_materialName = m_material->name;
    m_materialDirty = false;
    m_ownMaterial = false;
}

Material& MeshRenderer::material() {
    ResolveMaterial();
    if (!m_ownMaterial) {
        // "Belt" becomes "Belt (Instance)", while m_materialName stays "Belt". From now on
        // sharedMaterial() returns this copy too, and later changes to the library's material no
        // longer reach this renderer.
        m_material = m_material->Clone(m_material->name + " (Instance)");
        m_ownMaterial = true;
    }
    return *m_material;
}

Bounds MeshRenderer::localBounds() const {
    const MeshData* m = meshData();
    return m != nullptr ? m->bounds : Bounds{};
}

Bounds MeshRenderer::worldBounds() const {
    return localBounds().Transformed(node().localToWorldMatrix());
}

bool MeshRenderer::IsVisibleTo(const Camera& camera) const {
    // The worlds are compared first, so a camera of another world is ruled out without any bounds
    // test.
    return &camera.world() == &world() && camera.IsVisible(*this);
}

bool MeshRenderer::isVisible() const {
    for (const Camera* c : Camera::allCameras(world())) {
        if (IsVisibleTo(*c)) {
            return true;
        }
    }
    return false;
}

const std::vector<MeshRenderer*>& MeshRenderer::enabledRenderers() {
    return StateTable::Current().Listed<MeshRenderer>();
}

const std::vector<MeshRenderer*>& MeshRenderer::enabledRenderers(const World& world) {
    return world.state().Listed<MeshRenderer>();
}

void MeshRenderer::ReserveForAll(World& world) {
    std::size_t count = 0;
    world.ForEachComponent<MeshRenderer>([&count](const MeshRenderer&) { ++count; }, true);
    // Makes room without adding entries; the list still grows through OnEnable alone.
    world.state().List<MeshRenderer>().reserve(count);
}

void MeshRenderer::Awake() {
    // Resolving here brings the lookups and their warnings forward from the first draw.
    ResolveMesh();
    ResolveMaterial();
    // The world's list of enabled renderers makes room for every one that exists.
    world().state().CountMade<MeshRenderer>();
}

void MeshRenderer::OnDestroy() {
    // Balances the CountMade in Awake.
    world().state().CountGone<MeshRenderer>();
}

void MeshRenderer::OnEnable() {
    auto& list = world().state().List<MeshRenderer>();
    // The index alone proves nothing, as it starts at 0 and goes stale after OnDisable; the slot
    // must also hold this renderer. A second call in a row then adds no duplicate.
    if (m_listIndex < list.size() && list[m_listIndex] == this) {
        return;
    }
    m_listIndex = list.size();
    list.push_back(this);
}

void MeshRenderer::OnDisable() {
    auto& list = world().state().List<MeshRenderer>();
    if (m_listIndex >= list.size() || list[m_listIndex] != this) {
        return;
    }
    // The last one takes its place, so the order of the others stays as it was.
    MeshRenderer* last = list.back();
    // Removing B from [A, B, C, D] gives [A, D, C], with D's index now 1. When this renderer is
    // itself the last, it is written over itself and then popped. Code walking the list must not
    // disable renderers on the way, or it can miss the one moved.
    list[m_listIndex] = last;
    last->m_listIndex = m_listIndex;
    list.pop_back();
}

void MeshRenderer::Reflect(FieldVisitor& v) {
    // The visitor may write to the fields, so the old values are kept for comparison. A visitor
    // that changes nothing causes no new lookup and leaves the renderer its own material.
    const std::string meshBefore = m_meshName;
    const std::string materialBefore = m_materialName;
    v.Field("mesh", m_meshName);
    v.Field("material", m_materialName);
    if (m_meshName != meshBefore) {
        m_meshDirty = true;
    }
    if (m_materialName != materialBefore) {
        m_materialDirty = true;
        m_ownMaterial = false;
    }
}

}  // namespace engine
