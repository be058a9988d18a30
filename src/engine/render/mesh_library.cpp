/*
 * Generates the unit-sized primitives, merges meshes into composites and looks meshes up by name.
 * The Make functions build on the small helpers here: each notes the index its next vertex will
 * get, adds vertices, then adds triangles relative to that index. The constructor builds the
 * primitives once, on the first call of Shared(), and they do not change afterwards, so they are
 * read without the lock. Registered meshes live in a map that Find and Register reach under
 * m_mutex. Meshes are handed out as pointers to const, so their data can be shared between
 * threads.
 */
#include "engine/render/mesh_library.h"

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_inverse.hpp>

namespace engine {

namespace {

// The index the next vertex will get. Take it before adding the vertices it is meant to point to:
// the box's second face starts at 4.
std::uint32_t Base(const MeshData& m) {
    return static_cast<std::uint32_t>(m.positions.size());
}

// Adds to all three arrays together, so that one index picks the same vertex in each.
void AddVertex(MeshData& m, const Vec3& p, const Vec3& n, const Vec2& uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

void AddTriangle(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    m.indices.push_back(a);
    m.indices.push_back(b);
    m.indices.push_back(c);
}

// A quad a-b-c-d wound counter-clockwise seen from its normal.
void AddQuad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    // Both triangles share the diagonal a-c and keep the quad's direction, so both face the same
    // way.
    AddTriangle(m, a, b, c);
    AddTriangle(m, a, c, d);
}

// The unit direction of ring vertex `i` of `n` around y. The angle runs so that successive
// vertices turn from +x towards -z, which keeps the side faces counter-clockwise seen from outside.
Vec3 RingDir(int i, int n) {
    // With n = 4, i = 1 gives a quarter turn and the direction (0, 0, -1). i = n is a full turn,
    // the same direction as i = 0 up to rounding, which the seam vertices rely on.
    const float a = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(n);
    return Vec3(std::cos(a), 0.f, -std::sin(a));
}

// A flat disc of radius 0.5 at height `y`, `n` ring vertices round a centre, facing up when y is
// above the origin and down otherwise.
void AddCap(MeshData& m, int n, float y) {
    constexpr float r = 0.5f;
    const Vec3 normal(0, y > 0 ? 1.f : -1.f, 0);
    const std::uint32_t centre = Base(m);
    AddVertex(m, {0, y, 0}, normal, {0.5f, 0.5f});
    for (int i = 0; i < n; ++i) {
        const Vec3 dir = RingDir(i, n);
        // The texture coordinates lay the disc in the unit square: the vertex at +x gets (1, 0.5)
        // and the one at -z gets (0.5, 1).
        AddVertex(m, dir * r + Vec3(0, y, 0), normal, {0.5f + dir.x * 0.5f, 0.5f - dir.z * 0.5f});
    }
    for (int i = 0; i < n; ++i) {
        const std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(i);
        // The modulo closes the ring: with n = 12, the last triangle joins ring vertex 11 to ring
        // vertex 0.
        const std::uint32_t b = centre + 1 + static_cast<std::uint32_t>((i + 1) % n);
        // Seen from below the ring runs the other way round, so the lower cap swaps two corners to
        // face down.
        if (y > 0) {
            AddTriangle(m, centre, a, b);
        } else {
            AddTriangle(m, centre, b, a);
        }
    }
}

}  // namespace

MeshLibrary& MeshLibrary::Shared() {
    static MeshLibrary library;
    return library;
}

// Each slot is the enum value of its primitive, as Primitive() indexes by it. Find reads every
// slot without a null check, so a new primitive needs a larger array and a line here.
MeshLibrary::MeshLibrary() {
    m_primitives[static_cast<int>(PrimitiveMesh::Box)] = std::make_shared<const MeshData>(MakeBox());
    m_primitives[static_cast<int>(PrimitiveMesh::Cylinder)] =
        std::make_shared<const MeshData>(MakeCylinder());
    m_primitives[static_cast<int>(PrimitiveMesh::Sphere)] = std::make_shared<const MeshData>(MakeSphere());
    m_primitives[static_cast<int>(PrimitiveMesh::Plane)] = std::make_shared<const MeshData>(MakePlane());
    m_primitives[static_cast<int>(PrimitiveMesh::Cone)] = std::make_shared<const MeshData>(MakeCone());
}

std::shared_ptr<const MeshData> MeshLibrary::Find(std::string_view name) const {
    // Primitives are compared first, so their names win over a registered mesh of the same name.
    for (const auto& p : m_primitives) {
        if (p->name == name) {
            return p;
        }
    }
    const std::lock_guard lock(m_mutex);
    const auto it = m_named.find(name);
    // The returned pointer is copied while the lock is still held, so a Register on another thread
    // cannot pull the mesh away from the caller.
    return it != m_named.end() ? it->second : nullptr;
}

const std::shared_ptr<const MeshData>& MeshLibrary::Primitive(PrimitiveMesh kind) const {
    return m_primitives[static_cast<int>(kind)];
}

std::shared_ptr<const MeshData> MeshLibrary::Register(MeshData mesh) {
    // Bounds must be set before the mesh becomes const below; those the caller filled in are
    // overwritten.
    ComputeBounds(mesh);
    auto shared = std::make_shared<const MeshData>(std::move(mesh));
    const std::lock_guard lock(m_mutex);
    m_named[shared->name] = shared;
    return shared;
}

void MeshLibrary::ComputeBounds(MeshData& mesh) {
    if (mesh.positions.empty()) {
        mesh.bounds = Bounds{};
        return;
    }
    // Growing from a vertex of the mesh, not from the origin, keeps the box tight for a mesh that
    // lies elsewhere. front() needs the check for an empty mesh above.
    mesh.bounds = Bounds{mesh.positions.front(), mesh.positions.front()};
    for (const Vec3& p : mesh.positions) {
        mesh.bounds.Encapsulate(p);
    }
}

// Corners are not shared between faces, since each face needs its own normal and texture
// coordinates: 24 vertices and 12 triangles.
MeshData MeshLibrary::MakeBox() {
    MeshData m;
    m.name = "box";
    // Each face: its normal and two in-plane axes u, v with cross(u, v) = normal.
    struct Face {
        Vec3 n, u, v;
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        const std::uint32_t b = Base(m);
        const Vec3 c = f.n * 0.5f;
        // The corners go round the face from (-u, -v). For the +x face the first is (0.5, -0.5,
        // 0.5).
        AddVertex(m, c - f.u * 0.5f - f.v * 0.5f, f.n, {0, 0});
        AddVertex(m, c + f.u * 0.5f - f.v * 0.5f, f.n, {1, 0});
        AddVertex(m, c + f.u * 0.5f + f.v * 0.5f, f.n, {1, 1});
        AddVertex(m, c - f.u * 0.5f + f.v * 0.5f, f.n, {0, 1});
        AddQuad(m, b, b + 1, b + 2, b + 3);
    }
    ComputeBounds(m);
    return m;
}

MeshData MeshLibrary::MakeCylinder(int segments) {
    MeshData m;
    m.name = "cylinder";
    // Fewer than three segments enclose no volume, so smaller values, negative ones included,
    // become 3.
    const int n = segments < 3 ? 3 : segments;
    constexpr float r = 0.5f;
    constexpr float h = 0.5f;
    // Side: a ring at each end, the seam vertex repeated so the texture wraps once around.
    const std::uint32_t side = Base(m);
    for (int i = 0; i <= n; ++i) {
        const Vec3 dir = RingDir(i, n);
        const float u = static_cast<float>(i) / static_cast<float>(n);
        AddVertex(m, dir * r + Vec3(0, -h, 0), dir, {u, 0});
        AddVertex(m, dir * r + Vec3(0, h, 0), dir, {u, 1});
    }
    for (int i = 0; i < n; ++i) {
        // Ring step i has its bottom vertex at 2i and its top one at 2i + 1, so the first quad is
        // 0, 2, 3, 1: along the bottom, then back along the top.
        const std::uint32_t k = side + static_cast<std::uint32_t>(2 * i);
        AddQuad(m, k, k + 2, k + 3, k + 1);
    }
    // Caps: a centre and a ring each.
    for (const float y : {h, -h}) {
        AddCap(m, n, y);
    }
    ComputeBounds(m);
    return m;
}

// Lays out a grid of nr + 1 rows by ns + 1 columns, with the last column repeating the first for
// the texture seam. The defaults give 9 x 13 = 117 vertices and 168 triangles.
MeshData MeshLibrary::MakeSphere(int rings, int segments) {
    MeshData m;
    m.name = "sphere";
    const int nr = rings < 2 ? 2 : rings;
    const int ns = segments < 3 ? 3 : segments;
    constexpr float r = 0.5f;
    for (int i = 0; i <= nr; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(nr);
        const float polar = glm::pi<float>() * v;  // 0 at the top
        for (int j = 0; j <= ns; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(ns);
            const float a = glm::two_pi<float>() * u;
            const Vec3 dir(std::sin(polar) * std::cos(a), std::cos(polar), -std::sin(polar) * std::sin(a));
            AddVertex(m, dir * r, dir, {u, 1.f - v});
        }
    }
    // Vertices were added row by row, ns + 1 to a row, so with 12 segments row 1 starts at index
    // 13.
    const auto idx = [ns](int i, int j) { return static_cast<std::uint32_t>(i * (ns + 1) + j); };
    for (int i = 0; i < nr; ++i) {
        for (int j = 0; j < ns; ++j) {
            const std::uint32_t top0 = idx(i, j), top1 = idx(i, j + 1);
            const std::uint32_t bot0 = idx(i + 1, j), bot1 = idx(i + 1, j + 1);
            // The vertices of the first row all lie at the top pole, so this triangle would have
            // no area there; the other one is left out at the bottom pole for the same reason.
            if (i != 0) {
                AddTriangle(m, top0, bot0, top1);
            }
            if (i != nr - 1) {
                AddTriangle(m, top1, bot0, bot1);
            }
        }
    }
    ComputeBounds(m);
    return m;
}

MeshData MeshLibrary::MakePlane() {
    MeshData m;
    m.name = "plane";
    // One normal and one winding: the plane faces up only.
    const Vec3 n(0, 1, 0);
    AddVertex(m, {-0.5f, 0, 0.5f}, n, {0, 1});
    AddVertex(m, {0.5f, 0, 0.5f}, n, {1, 1});
    AddVertex(m, {0.5f, 0, -0.5f}, n, {1, 0});
    AddVertex(m, {-0.5f, 0, -0.5f}, n, {0, 0});
    AddQuad(m, 0, 1, 2, 3);
    ComputeBounds(m);
    return m;
}

MeshData MeshLibrary::MakeCone(int segments) {
    MeshData m;
    m.name = "cone";
    const int n = segments < 3 ? 3 : segments;
    constexpr float r = 0.5f;
    constexpr float h = 0.5f;
    const Vec3 tip(0, h, 0);
    // The base ring turns from +x towards -z, as the cylinder's does, so each side facet
    // tip-b-a is counter-clockwise seen from outside.
    for (int i = 0; i < n; ++i) {
        const Vec3 da = RingDir(i, n), db = RingDir(i + 1, n);
        const Vec3 a = da * r + Vec3(0, -h, 0), b = db * r + Vec3(0, -h, 0);
        // The corners are taken in the order tip, a, b, the same as in the triangle added below,
        // so the normal agrees with the winding.
        const Vec3 normal = glm::normalize(glm::cross(a - tip, b - tip));
        const std::uint32_t k = Base(m);
        const float u0 = static_cast<float>(i) / static_cast<float>(n);
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(n);
        // The tip is repeated for each facet, with u halfway along its edge: for the first of 12
        // facets, 1/24 between 0 and 1/12.
        AddVertex(m, tip, normal, {(u0 + u1) * 0.5f, 1});
        AddVertex(m, a, normal, {u0, 0});
        AddVertex(m, b, normal, {u1, 0});
        AddTriangle(m, k, k + 1, k + 2);
    }
    // The base: the cylinder's bottom cap.
    AddCap(m, n, -h);
    ComputeBounds(m);
    return m;
}

void MeshLibrary::AppendTransformed(MeshData& into, const MeshData& part, const Mat4& transform) {
    const std::uint32_t base = Base(into);
    // The inverse transpose keeps normals at right angles to the surface under uneven scale:
    // stretching x by 2 turns (1, 1, 0) into the direction of (0.5, 1, 0). The transform must be
    // invertible, so no axis may have zero scale.
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(transform));
    // A mirroring transform turns the winding over; swap two corners to keep it outward.
    const bool mirrored = glm::determinant(glm::mat3(transform)) < 0.f;
    for (std::size_t i = 0; i < part.positions.size(); ++i) {
        into.positions.push_back(Vec3(transform * Vec4(part.positions[i], 1.f)));
        into.normals.push_back(glm::normalize(normalMatrix * part.normals[i]));
        into.uvs.push_back(i < part.uvs.size() ? part.uvs[i] : Vec2(0.f));
    }
    // Written as t + 2 < size, the test also holds for an empty list and skips an incomplete last
    // triple: 7 indices give two triangles.
    for (std::size_t t = 0; t + 2 < part.indices.size(); t += 3) {
        const std::uint32_t a = base + part.indices[t];
        const std::uint32_t b = base + part.indices[t + 1];
        const std::uint32_t c = base + part.indices[t + 2];
        if (mirrored) {
            AddTriangle(into, a, c, b);
        } else {
            AddTriangle(into, a, b, c);
        }
    }
    // Covers the old and the new vertices. The name of `into` is left alone, so set it before
    // registering the composite.
    ComputeBounds(into);
}

}  // namespace engine
