#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/bounds.h"

namespace engine {

// Vertex data of one mesh, ready for a GPU: positions, normals and texture coordinates per vertex,
// and triangles as index triples. Triangles are wound counter-clockwise seen from the side their
// normal points to (cross(b - a, c - a) points outward).
struct MeshData {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices;
    Bounds bounds;  // of the positions, in the mesh's own space

    std::size_t vertexCount() const { return positions.size(); }
    std::size_t triangleCount() const { return indices.size() / 3; }
};

enum class PrimitiveMesh : std::uint8_t { Box, Cylinder, Sphere, Plane, Cone };

// The meshes renderers can name: the procedural primitives, made once, and meshes that code
// registers by name (composites of primitives, for instance). Shared by the whole program on
// purpose: a mesh never changes once made (a new one of the same name replaces it), so every
// world (every thread) shares them; the name table is guarded by a lock. The GL back end uploads
// each once.
//
// Primitive sizes, all centred on the origin: "box" 1 x 1 x 1; "cylinder" diameter 1 across x and z,
// height 1 along y; "sphere" diameter 1; "plane" 1 x 1 in x and z, facing +y; "cone" a base of
// diameter 1 at y = -0.5 and its tip at y = +0.5 (an arrow head, a marker).
class MeshLibrary {
  public:
    static MeshLibrary& Shared();

    // A primitive by name ("box", "cylinder", "sphere", "plane", "cone") or a registered mesh; null when
    // there is none of that name.
    std::shared_ptr<const MeshData> Find(std::string_view name) const;
    const std::shared_ptr<const MeshData>& Primitive(PrimitiveMesh kind) const;
    // Adds a mesh under its name (its bounds are computed); a mesh of that name is replaced, the
    // renderers holding the old one keep it until they resolve their mesh again.
    std::shared_ptr<const MeshData> Register(MeshData mesh);

    static MeshData MakeBox();
    // The game's look is low-poly: the round primitives have few facets, which also keeps a view
    // of the whole factory row light for a phone's (or a software) renderer.
    static MeshData MakeCylinder(int segments = 12);
    static MeshData MakeSphere(int rings = 8, int segments = 12);
    static MeshData MakePlane();
    // Flat-shaded: every side facet has its own normal, as the low-poly look wants.
    static MeshData MakeCone(int segments = 12);
    // Appends `part`, placed by `transform`, to `into` (for composite meshes).
    static void AppendTransformed(MeshData& into, const MeshData& part, const Mat4& transform);
    static void ComputeBounds(MeshData& mesh);

  private:
    MeshLibrary();
    std::shared_ptr<const MeshData> m_primitives[5];
    mutable std::mutex m_mutex;  // guards m_named
    std::map<std::string, std::shared_ptr<const MeshData>, std::less<>> m_named;
};

}  // namespace engine
