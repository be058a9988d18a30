/*
 * Draws a world's meshes and particles with OpenGL, once for each active camera in depth order.
 * For a camera, CollectItems culls and sorts the mesh renderers, RenderCamera uploads their
 * instances in the sorted order, and DrawItems walks that order twice, for opaque and for blended
 * batches, with DrawParticles in between. The shader texts, the attribute setup and the instance
 * structs describe one shared layout and have to change together. Init must succeed before
 * anything is drawn, and BeginFrame resets the statistics that the draws add to.
 */
#include "platform/sdl/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/layer_mask.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/material_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

// Locations 3 to 7 advance once per instance. Dividing the normal by the squared scale and then
// multiplying by the model leaves the inverse scale: with x scaled by 2, the normal's x part
// becomes 1/4 * 2 = 1/2, which keeps it perpendicular to the stretched surface. The 1e-8 floor
// prevents a division by zero on a flattened axis. The result is not of unit length, so the
// fragment shader normalizes it.
constexpr const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec2 uUvScale;
uniform vec2 uUvOffset;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // The normal matrix of rotation * scale: divide by the squared scale of each axis.
    mat3 m = mat3(model);
    vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
    vNormal = m * (aNormal / max(s2, vec3(1e-8)));
    vUv = aUv * uUvScale + uUvOffset;
    vColor = iColor;
    vWorld = world.xyz;
    gl_Position = uViewProj * world;
}
)";

// Ambient light blends from the ground colour at n.y = -1 to the sky colour at n.y = 1. The rim
// grows as the surface turns edge-on: a dot product of 0.5 gives 0.5 cubed, 0.125 of uRim, and it
// is added after the base colour, so dark surfaces show it too. Under an orthographic camera the
// view direction is the same for every pixel, hence uViewDir; otherwise it comes from the pixel's
// world position.
constexpr const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
uniform sampler2D uTex;
uniform int uUnlit;
uniform vec3 uTowardsLight;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform float uRim;
uniform vec3 uViewDir;
uniform vec3 uCameraPos;
uniform int uOrthographic;
out vec4 fragColor;
void main() {
    vec4 base = texture(uTex, vUv) * vColor;
    if (uUnlit != 0) {
        fragColor = base;
        return;
    }
    vec3 n = normalize(vNormal);
    float ndl = max(dot(n, uTowardsLight), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 v = uOrthographic != 0 ? uViewDir : normalize(uCameraPos - vWorld);
    float edge = 1.0 - clamp(dot(n, v), 0.0, 1.0);
    float rim = edge * edge * edge * uRim;  // the cube, without pow's exp and log
    fragColor = vec4(base.rgb * (ambient + uLightColor * ndl) + vec3(rim), base.a);
}
)";

// uRight and uUp are the camera's axes, so the quad faces the camera. Corners run from -0.5 to
// 0.5, which makes iCenterSize.w the full edge length and puts the uv in 0 to 1.
constexpr const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCenterSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vUv;
out vec4 vColor;
void main() {
    vec3 p = iCenterSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * iCenterSize.w;
    vUv = aCorner + vec2(0.5);
    vColor = iColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// uRound turns the square into a soft disc: d is 0 at the centre and 1 at the middle of an edge,
// alpha is whole up to 0.55 and gone from 1 on, so the corners vanish.
constexpr const char* kParticleFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
uniform int uRound;
out vec4 fragColor;
void main() {
    vec4 c = texture(uTex, vUv) * vColor;
    if (uRound != 0) {
        float d = length(vUv - vec2(0.5)) * 2.0;
        c.a *= 1.0 - smoothstep(0.55, 1.0, d);
    }
    if (c.a <= 0.004) {
        discard;
    }
    fragColor = c;
}
)";

// The six clip planes of a view-projection matrix. A point is inside when x, y and z lie between
// -w and w; for the left side, x + w >= 0 is row 3 plus row 0. The planes are not normalized, so
// only the sign of a distance has meaning.
struct Frustum {
    Vec4 planes[6];

    explicit Frustum(const Mat4& m) {
        // glm indexes columns first, so a row is gathered across the four columns.
        auto row = [&m](int r) { return Vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
        const Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        planes[0] = r3 + r0;
        planes[1] = r3 - r0;
        planes[2] = r3 + r1;
        planes[3] = r3 - r1;
        planes[4] = r3 + r2;
        planes[5] = r3 - r2;
    }

    bool Intersects(const Bounds& b) const {
        for (const Vec4& p : planes) {
            // The box corner furthest along the plane's normal: if even this one is behind the
            // plane, the whole box is. A box outside near a frustum corner can still pass, which
            // costs a draw but loses nothing visible.
            const Vec3 far = {p.x >= 0.f ? b.max.x : b.min.x, p.y >= 0.f ? b.max.y : b.min.y,
                              p.z >= 0.f ? b.max.z : b.min.z};
            if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0.f) {
                return false;
            }
        }
        return true;
    }
};

void SetColor(float* out, const Color& c) {
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

void Uniform3(GLint location, const Vec3& v) {
    glUniform3f(location, v.x, v.y, v.z);
}

void Uniform3(GLint location, const Color& c) {
    glUniform3f(location, c.r, c.g, c.b);
}

// The fraction of a particle's colour alpha and size left at `age` of `lifetime`: whole for most
// of its life, fading out over the last 40 %.
float FadeOf(float age, float lifetime) {
    // A lifetime of zero or less counts as over and gives 0. At age 0.8 of 1 the result is 0.2 /
    // 0.4 = 0.5.
    const float t = lifetime > 0.f ? age / lifetime : 1.f;
    return t < 0.6f ? 1.f : std::max(0.f, (1.f - t) / 0.4f);
}

}  // namespace

GlRenderer::GlRenderer(const AssetStore* assets) : m_assets(assets), m_textures(assets) {}

GlRenderer::~GlRenderer() {
    for (GpuMesh& m : m_meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    // glDeleteBuffers skips names that are 0; the vertex array is tested by hand.
    const GLuint buffers[3] = {m_instanceVbo, m_particleQuadVbo, m_particleInstanceVbo};
    glDeleteBuffers(3, buffers);
    if (m_particleVao != 0) {
        glDeleteVertexArrays(1, &m_particleVao);
    }
}

bool GlRenderer::Init() {
    if (!m_meshProgram.Build("mesh", kMeshVertex, kMeshFragment) ||
        !m_particleProgram.Build("particles", kParticleVertex, kParticleFragment)) {
        return false;
    }
    // Locations stay fixed for a linked program, so they are looked up once. A uniform the driver
    // dropped gives -1, which the glUniform calls ignore.
    const GlProgram& mp = m_meshProgram;
    m_mu.viewProj = mp.Uniform("uViewProj");
    m_mu.uvScale = mp.Uniform("uUvScale");
    m_mu.uvOffset = mp.Uniform("uUvOffset");
    m_mu.tex = mp.Uniform("uTex");
    m_mu.unlit = mp.Uniform("uUnlit");
    m_mu.towardsLight = mp.Uniform("uTowardsLight");
    m_mu.lightColor = mp.Uniform("uLightColor");
    m_mu.skyAmbient = mp.Uniform("uSkyAmbient");
    m_mu.groundAmbient = mp.Uniform("uGroundAmbient");
    m_mu.rim = mp.Uniform("uRim");
    m_mu.viewDir = mp.Uniform("uViewDir");
    m_mu.cameraPos = mp.Uniform("uCameraPos");
    m_mu.orthographic = mp.Uniform("uOrthographic");
    const GlProgram& pp = m_particleProgram;
    m_pu.viewProj = pp.Uniform("uViewProj");
    m_pu.right = pp.Uniform("uRight");
    m_pu.up = pp.Uniform("uUp");
    m_pu.tex = pp.Uniform("uTex");
    m_pu.round = pp.Uniform("uRound");

    glGenBuffers(1, &m_instanceVbo);

    // Particles: one quad, instanced.
    const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    // The corners are in triangle strip order, so four vertices make both triangles. The vertex
    // array remembers a buffer for each attribute, which lets the quad and the instances come from
    // different ones.
    glGenVertexArrays(1, &m_particleVao);
    glBindVertexArray(m_particleVao);
    glGenBuffers(1, &m_particleQuadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleQuadVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
    glGenBuffers(1, &m_particleInstanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m_particleInstanceVbo);
    const auto stride = static_cast<GLsizei>(sizeof(ParticleInstance));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    // Divisor 1 advances the attribute per particle; corners keep the default of 0.
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(ParticleInstance, color)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);

    m_textures.white();
    return true;
}

void GlRenderer::BeginFrame() {
    m_stats = RenderStats{};
    ++m_frame;
    // Purging renumbers m_meshes, so it runs before the frame's drawing and not between
    // CollectItems and DrawItems, whose items hold mesh indices.
    if (m_frame % 600 == 0) {
        PurgeUnusedMeshes();
    }
}

void GlRenderer::ClearDrawable(int drawableWidth, int drawableHeight, const Color& color) {
    // glClear obeys the scissor box, not the viewport, so a box left enabled would limit the clear
    // to its rectangle.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glClearColor(color.r, color.g, color.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Returns the mesh's slot in m_meshes, uploading the mesh the first time it is seen. The key is
// the data's address; the entry's shared pointer keeps that address from being reused for another
// mesh while it is cached. Data changed in place afterwards is not uploaded again, so a changed
// mesh needs a new MeshData.
std::uint32_t GlRenderer::MeshIndex(const std::shared_ptr<const MeshData>& mesh) {
    const auto it = m_meshIndex.find(mesh.get());
    if (it != m_meshIndex.end()) {
        return it->second;
    }
    const MeshData& data = *mesh;
    GpuMesh gpu;
    gpu.keep = mesh;
    gpu.indexCount = static_cast<GLsizei>(data.indices.size());
    // Interleaved position, normal, uv.
    std::vector<float> vertices;
    vertices.reserve(data.positions.size() * 8);
    for (std::size_t i = 0; i < data.positions.size(); ++i) {
        const Vec3& p = data.positions[i];
        // Short or absent arrays are filled in: a missing normal points up and a missing uv is 0,
        // so each vertex still has its 8 floats.
        const Vec3 n = i < data.normals.size() ? data.normals[i] : Vec3(0, 1, 0);
        const Vec2 uv = i < data.uvs.size() ? data.uvs[i] : Vec2(0);
        const float v[8] = {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y};
        vertices.insert(vertices.end(), v, v + 8);
    }
    glGenVertexArrays(1, &gpu.vao);
    glBindVertexArray(gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glGenBuffers(1, &gpu.ibo);
    // The element buffer binding is part of the vertex array's state, so it must be made while
    // gpu.vao is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)), data.indices.data(),
                 GL_STATIC_DRAW);
    // The instance attributes: four columns of the world matrix and the colour, one per instance.
    for (GLuint a = 3; a <= 7; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    const auto index = static_cast<std::uint32_t>(m_meshes.size());
    m_meshes.push_back(std::move(gpu));
    m_meshIndex.emplace(mesh.get(), index);
    return index;
}

void GlRenderer::PurgeUnusedMeshes() {
    // A mesh only this renderer still holds was replaced in the library and no renderer draws it.
    bool any = false;
    for (const GpuMesh& m : m_meshes) {
        any = any || m.keep.use_count() == 1;
    }
    // With nothing to drop, the indices already handed out stay as they are.
    if (!any) {
        return;
    }
    std::vector<GpuMesh> kept;
    // Removing an entry shifts the later ones down, so the map is rebuilt along with the vector:
    // if 1 of the meshes 0, 1 and 2 goes, mesh 2 becomes 1.
    m_meshIndex.clear();
    for (GpuMesh& m : m_meshes) {
        if (m.keep.use_count() == 1) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
            continue;
        }
        m_meshIndex.emplace(m.keep.get(), static_cast<std::uint32_t>(kept.size()));
        kept.push_back(std::move(m));
    }
    // Replacing the vector also releases the last references to the dropped meshes' data.
    m_meshes = std::move(kept);
}

void GlRenderer::RenderWorld(World& world, int x, int y, int width, int height) {
    // The scissor box repeats the viewport because the clears in RenderCamera would otherwise
    // reach beyond this rectangle.
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);

    m_cameras.clear();
    for (const Camera* c : Camera::allCameras(world)) {
        if (&c->world() == &world && c->isActiveAndEnabled()) {
            m_cameras.push_back(c);
        }
    }
    // Few cameras: an insertion sort by depth keeps equal depths in the order they were enabled.
    for (std::size_t i = 1; i < m_cameras.size(); ++i) {
        // Lower depths are drawn first and higher ones over them. The strict comparison stops at a
        // tie; with <= equal neighbours would be swapped.
        for (std::size_t j = i; j > 0 && m_cameras[j]->depth < m_cameras[j - 1]->depth; --j) {
            std::swap(m_cameras[j], m_cameras[j - 1]);
        }
    }
    // The first camera normally clears the rectangle, so without one it has to happen here or old
    // contents would show.
    if (m_cameras.empty()) {
        glClearColor(0.1f, 0.1f, 0.1f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (std::size_t i = 0; i < m_cameras.size(); ++i) {
        RenderCamera(world, *m_cameras[i], i == 0);
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// The first camera clears colour and depth. Later ones clear depth alone, so they draw over the
// earlier picture without being hidden behind it.
void GlRenderer::RenderCamera(World& world, const Camera& camera, bool first) {
    if (first) {
        const Color& bg = camera.backgroundColor;
        glClearColor(bg.r, bg.g, bg.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else {
        glClear(GL_DEPTH_BUFFER_BIT);
    }
    const Mat4 viewProj = camera.projectionMatrix() * camera.viewMatrix();
    CollectItems(world, camera, viewProj);

    // Upload the instances in batch order.
    m_upload.clear();
    // From here on the instance of m_order[k] sits in slot k of the buffer, which lets DrawItems
    // use a position in m_order as the first instance of a batch.
    for (std::uint32_t i : m_order) {
        m_upload.push_back(m_instances[m_items[i].instance]);
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    const std::size_t bytes = m_upload.size() * sizeof(Instance);
    // Growth leaves half as much again in reserve: 300 instances allocate 450, while 10 get the
    // minimum of 256.
    if (m_upload.size() > m_instanceCapacity) {
        m_instanceCapacity = std::max<std::size_t>(m_upload.size() + m_upload.size() / 2, 256);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_instanceCapacity * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
    } else {
        // Orphan the old contents so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_instanceCapacity * sizeof(Instance)), nullptr,
                     GL_STREAM_DRAW);
    }
    if (bytes > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), m_upload.data());
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Meshes are wound counter-clockwise in the world; the camera's view mirrors z, so their
    // outsides appear clockwise on the screen.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    DrawItems(camera, viewProj, false);

    glEnable(GL_BLEND);
    // Alpha has its own factors because the colour factors would count the source alpha twice: 0.5
    // drawn over an opaque 1 would leave 0.5 * 0.5 + 1 * 0.5 = 0.75, whereas GL_ONE gives 0.5 +
    // 0.5 = 1.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still tested against the opaque depth but write none, so they cannot
    // hide one another. Draw order alone decides between them, and blended meshes land over the
    // particles.
    glDepthMask(GL_FALSE);
    DrawParticles(world, camera, viewProj);
    DrawItems(camera, viewProj, true);
    // glClear obeys the depth mask as well, so leaving it off would keep the next camera's depth
    // clear from working.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// Fills m_items and m_instances in step, then sorts only m_order, a list of indices into m_items.
// The lists hold one camera's view and are rebuilt for the next, so their instances must be
// uploaded and drawn before that.
void GlRenderer::CollectItems(World& world, const Camera& camera, const Mat4& viewProj) {
    m_items.clear();
    m_instances.clear();
    m_order.clear();
    const Frustum frustum(viewProj);
    const Vec3 camPos = camera.node().position();
    const Vec3 camForward = camera.node().rotation() * Vec3(0, 0, 1);
    for (MeshRenderer* r : MeshRenderer::enabledRenderers(world)) {
        if (&r->world() != &world || !r->isActiveAndEnabled()) {
            continue;
        }
        const std::shared_ptr<const MeshData>& mesh = r->mesh();
        if (!mesh || mesh->indices.empty()) {
            continue;
        }
        // Renderers outside the camera's layers count as culled; the disabled and empty ones
        // skipped above are not counted.
        if (!InLayerMask(r->node().layer(), camera.cullingMask)) {
            ++m_stats.culled;
            continue;
        }
        const Mat4 model = r->node().localToWorldMatrix();
        const Bounds world_bounds = mesh->bounds.Transformed(model);
        // Tested before MeshIndex, so a mesh that has not yet come into view takes no GPU memory.
        if (!frustum.Intersects(world_bounds)) {
            ++m_stats.culled;
            continue;
        }
        const Material& mat = *r->sharedMaterial();
        Item item;
        item.mesh = MeshIndex(mesh);
        // Untextured materials sample white, which leaves their colour unchanged and lets one
        // shader serve both kinds.
        item.texture = mat.texture.empty() ? m_textures.white() : m_textures.Get(mat.texture);
        item.offset[0] = mat.textureOffset.x;
        item.offset[1] = mat.textureOffset.y;
        item.scale[0] = mat.textureScale.x;
        item.scale[1] = mat.textureScale.y;
        item.flags =
            static_cast<std::uint8_t>((mat.transparent ? kTransparent : 0) | (mat.unlit ? kUnlit : 0));
        // Distance along the camera's forward axis, not straight to the camera. Opaque items share
        // 0, so the depth step of the sort does not affect them.
        item.depth = mat.transparent ? glm::dot(world_bounds.center() - camPos, camForward) : 0.f;
        item.instance = static_cast<std::uint32_t>(m_instances.size());
        Instance inst;
        // glm stores the matrix column by column, the order in which attributes 3 to 6 read it.
        std::memcpy(inst.model, glm::value_ptr(model), sizeof(inst.model));
        SetColor(inst.color, mat.color);
        m_instances.push_back(inst);
        m_order.push_back(static_cast<std::uint32_t>(m_items.size()));
        m_items.push_back(item);
    }
    // Opaque before blended; then by mesh and look, so each batch is one run; blended instances
    // far to near inside their batch.
    const std::vector<Item>& items = m_items;
    std::sort(m_order.begin(), m_order.end(), [&items](std::uint32_t ia, std::uint32_t ib) {
        const Item& a = items[ia];
        const Item& b = items[ib];
        if ((a.flags & kTransparent) != (b.flags & kTransparent)) {
            return (a.flags & kTransparent) < (b.flags & kTransparent);
        }
        if (a.mesh != b.mesh) {
            return a.mesh < b.mesh;
        }
        if (a.texture != b.texture) {
            return a.texture < b.texture;
        }
        if (a.flags != b.flags) {
            return a.flags < b.flags;
        }
        // Compares offset and scale as one run of four floats, so scale must directly follow
        // offset in Item. The byte order has no numeric meaning; it only has to bring equal looks
        // together, and DrawItems uses the same test to find the end of a batch.
        const int look = std::memcmp(a.offset, b.offset, sizeof(float) * 4);
        if (look != 0) {
            return look < 0;
        }
        if (a.depth != b.depth) {
            return a.depth > b.depth;
        }
        // std::sort is not stable, so the index settles ties and keeps the result from varying.
        return ia < ib;
    });
}

// Points the instance attributes at a batch's first instance by byte offset, so the draw call
// itself needs no base instance. The pointers are stored in the bound vertex array, so the batch's
// mesh must be bound before the call.
void GlRenderer::SetInstanceAttributes(std::size_t firstInstance) {
    const auto stride = static_cast<GLsizei>(sizeof(Instance));
    const std::size_t base = firstInstance * sizeof(Instance);
    // glVertexAttribPointer records whichever buffer is bound here at the time of the call.
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceVbo);
    for (GLuint c = 0; c < 4; ++c) {
        glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + c * 4 * sizeof(float)));
    }
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(base + offsetof(Instance, color)));
}

// Draws the batches of one pass. Both passes walk the whole of m_order and step over runs of the
// other kind, so i remains a valid instance slot.
void GlRenderer::DrawItems(const Camera& camera, const Mat4& viewProj, bool transparentPass) {
    if (m_order.empty()) {
        return;
    }
    m_meshProgram.Use();
    glUniformMatrix4fv(m_mu.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    // A zero vector cannot be normalized without producing NaN, so the light then comes from
    // straight above.
    const Vec3 towards =
        glm::length(m_light.towardsLight) > 0.f ? glm::normalize(m_light.towardsLight) : Vec3(0, 1, 0);
    Uniform3(m_mu.towardsLight, towards);
    Uniform3(m_mu.lightColor, m_light.color);
    Uniform3(m_mu.skyAmbient, m_light.skyAmbient);
    Uniform3(m_mu.groundAmbient, m_light.groundAmbient);
    glUniform1f(m_mu.rim, m_light.rim);
    // Negated because the shader wants the direction from the surface towards the camera.
    Uniform3(m_mu.viewDir, -(camera.node().rotation() * Vec3(0, 0, 1)));
    Uniform3(m_mu.cameraPos, camera.node().position());
    glUniform1i(m_mu.orthographic, camera.orthographic ? 1 : 0);
    glUniform1i(m_mu.tex, 0);
    glActiveTexture(GL_TEXTURE0);

    std::size_t i = 0;
    const std::size_t n = m_order.size();
    while (i < n) {
        const Item& first = m_items[m_order[i]];
        std::size_t end = i + 1;
        // Extends the run while mesh and look stay the same: for looks A, A, B the first batch
        // covers 0 and 1 with a count of 2, and the next starts at 2.
        while (end < n) {
            const Item& it = m_items[m_order[end]];
            if (it.mesh != first.mesh || it.texture != first.texture || it.flags != first.flags ||
                std::memcmp(it.offset, first.offset, sizeof(float) * 4) != 0) {
                break;
            }
            ++end;
        }
        const bool transparent = (first.flags & kTransparent) != 0;
        if (transparent == transparentPass) {
            const GpuMesh& mesh = m_meshes[first.mesh];
            glBindVertexArray(mesh.vao);
            SetInstanceAttributes(i);
            glBindTexture(GL_TEXTURE_2D, first.texture);
            glUniform2f(m_mu.uvScale, first.scale[0], first.scale[1]);
            glUniform2f(m_mu.uvOffset, first.offset[0], first.offset[1]);
            glUniform1i(m_mu.unlit, (first.flags & kUnlit) != 0 ? 1 : 0);
            const auto count = static_cast<GLsizei>(end - i);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, count);
            ++m_stats.drawCalls;
            m_stats.instances += static_cast<std::uint64_t>(count);
        }
        i = end;
    }
    glBindVertexArray(0);
}

// Walks the tree depth first. An inactive node ends its whole branch, while a node on a layer the
// camera does not draw loses only its own systems and its children are still visited.
void GlRenderer::CollectParticleSystems(const Node& node, int cullingMask) {
    if (!node.activeInHierarchy()) {
        return;
    }
    if (InLayerMask(node.layer(), cullingMask)) {
        for (std::size_t i = 0; i < node.componentCount(); ++i) {
            const Component* c = node.GetComponentAt(i);
            if (c->isDestroyed()) {
                continue;
            }
            if (const auto* p = dynamic_cast<const ParticleSystem*>(c)) {
                if (p->renderEnabled && p->particleCount() > 0 && p->isActiveAndEnabled()) {
                    // DrawParticles fills in the material once all systems are gathered.
                    m_particleGroups.push_back(ParticleGroup{nullptr, p});
                }
            }
        }
    }
    for (std::size_t i = 0; i < node.childCount(); ++i) {
        CollectParticleSystems(*node.GetChild(i), cullingMask);
    }
}

void GlRenderer::DrawParticles(World& world, const Camera& camera, const Mat4& viewProj) {
    m_particleGroups.clear();
    CollectParticleSystems(world.root(), camera.cullingMask);
    if (m_particleGroups.empty()) {
        return;
    }
    const MaterialLibrary* library = MaterialLibrary::Of(world);
    for (ParticleGroup& g : m_particleGroups) {
        std::shared_ptr<Material> m =
            library != nullptr && !g.system->material.empty() ? library->Find(g.system->material) : nullptr;
        // Only a raw pointer is kept, so something other than m has to own the material until the
        // drawing below is done.
        g.material = m ? m.get() : nullptr;
    }
    // Sorting by address puts systems with the same material side by side for a shared draw call,
    // and those without one form a group too. std::less orders unrelated pointers reliably, which
    // the plain operator does not promise.
    std::sort(
        m_particleGroups.begin(), m_particleGroups.end(),
        [](const ParticleGroup& a, const ParticleGroup& b) { return std::less<>()(a.material, b.material); });

    m_particleUpload.clear();
    for (const ParticleGroup& g : m_particleGroups) {
        const Color tint = g.material != nullptr ? g.material->color : Color{};
        for (const Particle& p : g.system->particles()) {
            const float fade = FadeOf(p.age, p.lifetime);
            ParticleInstance inst;
            inst.centerSize[0] = p.position.x;
            inst.centerSize[1] = p.position.y;
            inst.centerSize[2] = p.position.z;
            // Size shrinks to 0.6 while alpha falls to 0: a half-faded particle has 0.6 + 0.4 *
            // 0.5 = 0.8 of its size.
            inst.centerSize[3] = p.size * (0.6f + 0.4f * fade);
            inst.color[0] = p.color.r * tint.r;
            inst.color[1] = p.color.g * tint.g;
            inst.color[2] = p.color.b * tint.b;
            inst.color[3] = p.color.a * tint.a * fade;
            m_particleUpload.push_back(inst);
        }
    }
    if (m_particleUpload.empty()) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, m_particleInstanceVbo);
    if (m_particleUpload.size() > m_particleCapacity) {
        m_particleCapacity =
            std::max<std::size_t>(m_particleUpload.size() + m_particleUpload.size() / 2, 256);
    }
    // Allocating anew even at an unchanged capacity detaches the old storage, so draws still using
    // it need not be waited for.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_particleCapacity * sizeof(ParticleInstance)),
                 nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(m_particleUpload.size() * sizeof(ParticleInstance)),
                    m_particleUpload.data());

    m_particleProgram.Use();
    glUniformMatrix4fv(m_pu.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    const Quat q = camera.node().rotation();
    Uniform3(m_pu.right, q * Vec3(1, 0, 0));
    Uniform3(m_pu.up, q * Vec3(0, 1, 0));
    glUniform1i(m_pu.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    // With culling off the winding of the quads does not matter. It is turned on again at the end
    // because the blended meshes drawn next rely on it.
    glDisable(GL_CULL_FACE);
    glBindVertexArray(m_particleVao);

    const auto stride = static_cast<GLsizei>(sizeof(ParticleInstance));
    std::size_t start = 0;
    std::size_t group = 0;
    // Walks the groups in the same order as the upload loop, so start is the slot of the next
    // unread instance. Two systems of 30 and 20 particles sharing a material make one draw of 50,
    // and the next material starts at 50.
    while (group < m_particleGroups.size()) {
        const Material* material = m_particleGroups[group].material;
        std::size_t count = 0;
        while (group < m_particleGroups.size() && m_particleGroups[group].material == material) {
            count += m_particleGroups[group].system->particles().size();
            ++group;
        }
        const bool textured = material != nullptr && !material->texture.empty();
        glBindTexture(GL_TEXTURE_2D, textured ? m_textures.Get(material->texture) : m_textures.white());
        // A particle texture brings its own shape; plain white quads get the soft disc instead.
        glUniform1i(m_pu.round, textured ? 0 : 1);
        const std::size_t base = start * sizeof(ParticleInstance);
        // Both pointers read from the instance buffer bound for the upload above, so no other
        // array buffer may be bound in between.
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(ParticleInstance, color)));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
        ++m_stats.drawCalls;
        m_stats.particles += count;
        start += count;
    }
    glBindVertexArray(0);
    glEnable(GL_CULL_FACE);
}

}  // namespace engine
