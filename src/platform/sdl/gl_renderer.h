#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>

#include "engine/core/math.h"
#include "engine/render/mesh_library.h"
#include "platform/sdl/gl_program.h"
#include "platform/sdl/gl_texture_cache.h"

namespace engine {

class AssetStore;
class Camera;
class Material;
class Node;
class ParticleSystem;
class World;

// The one sun of the scene and the light of the sky around it.
struct LightSettings {
    // World direction pointing towards the sun (need not be normalised).
    Vec3 towardsLight{-0.45f, 0.85f, -0.35f};
    Color color{0.62f, 0.60f, 0.55f, 1.f};
    // Ambient light from above and from below (normals between get a blend).
    Color skyAmbient{0.50f, 0.53f, 0.58f, 1.f};
    Color groundAmbient{0.36f, 0.35f, 0.34f, 1.f};
    // A soft light on edges that face away from the camera.
    float rim = 0.12f;
};

// What the last frame drew.
struct RenderStats {
    std::uint64_t drawCalls = 0;
    std::uint64_t instances = 0;  // mesh instances drawn
    std::uint64_t culled = 0;     // renderers left out by a camera's frustum or layers (per camera)
    std::uint64_t particles = 0;
};

// Draws a world's mesh renderers and particles with OpenGL 3.3 core, once per camera of that world
// in depth order. Renderers are culled against the camera's frustum and layer mask, then drawn as
// instanced batches: one draw call per mesh and material look (texture, texture offset and scale,
// blending, lighting), each instance with its world matrix and its material's colour, so renderers
// that share a material, and those with their own copies of it, go in the same call. Opaque batches
// first, then particles and blended batches (their instances far to near) without depth writes.
// Lighting: Lambert from one directional light plus a sky/ground ambient and a soft rim.
// Particles are camera-facing quads, round and soft unless their material has a texture; they fade
// over the last part of their lives.
//
// Meshes are uploaded on first use and kept while the mesh library (or a renderer) holds them.
// Steady frames allocate nothing: the work lists keep their capacity.
class GlRenderer {
  public:
    explicit GlRenderer(const AssetStore* assets);
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders and makes the buffers; false (logged) when the driver refuses them.
    bool Init();

    // Starts a frame's counting.
    void BeginFrame();
    // Clears the whole drawable area (the bars around the picture) to `color`.
    void ClearDrawable(int drawableWidth, int drawableHeight, const Color& color);
    // Draws every camera of `world` into the viewport (OpenGL pixels, bottom-left origin). With no
    // camera the viewport is cleared to a dark grey.
    void RenderWorld(World& world, int x, int y, int width, int height);
    // Draw calls made by others in this frame (the UI), so the frame's count is complete.
    void CountDrawCalls(std::uint64_t count) { m_stats.drawCalls += count; }

    const RenderStats& stats() const { return m_stats; }
    LightSettings& light() { return m_light; }
    GlTextureCache& textures() { return m_textures; }
    std::size_t uploadedMeshCount() const { return m_meshes.size(); }

  private:
    struct GpuMesh {
        std::shared_ptr<const MeshData> keep;
        GLuint vao = 0;
        GLuint vbo = 0;
        GLuint ibo = 0;
        GLsizei indexCount = 0;
    };
    struct Instance {
        float model[16];
        float color[4];
    };
    // One visible renderer: what it is drawn with, and where its instance data sits.
    struct Item {
        std::uint32_t mesh;
        GLuint texture;
        float offset[2];
        float scale[2];
        std::uint8_t flags;  // kTransparent | kUnlit
        float depth;         // along the camera's view, for blended items
        std::uint32_t instance;
    };
    static constexpr std::uint8_t kTransparent = 1;
    static constexpr std::uint8_t kUnlit = 2;

    struct ParticleInstance {
        float centerSize[4];
        float color[4];
    };
    struct ParticleGroup {
        const Material* material;
        const ParticleSystem* system;
    };

    std::uint32_t MeshIndex(const std::shared_ptr<const MeshData>& mesh);
    void RenderCamera(World& world, const Camera& camera, bool first);
    void CollectItems(World& world, const Camera& camera, const Mat4& viewProj);
    void DrawItems(const Camera& camera, const Mat4& viewProj, bool transparentPass);
    void CollectParticleSystems(const Node& node, int cullingMask);
    void DrawParticles(World& world, const Camera& camera, const Mat4& viewProj);
    void SetInstanceAttributes(std::size_t firstInstance);
    void PurgeUnusedMeshes();

    const AssetStore* m_assets;
    GlTextureCache m_textures;
    GlProgram m_meshProgram;
    GlProgram m_particleProgram;
    GLuint m_instanceVbo = 0;
    std::size_t m_instanceCapacity = 0;
    GLuint m_particleVao = 0;
    GLuint m_particleQuadVbo = 0;
    GLuint m_particleInstanceVbo = 0;
    std::size_t m_particleCapacity = 0;
    LightSettings m_light;
    RenderStats m_stats;
    std::uint64_t m_frame = 0;

    std::unordered_map<const MeshData*, std::uint32_t> m_meshIndex;
    std::vector<GpuMesh> m_meshes;
    std::vector<const Camera*> m_cameras;
    std::vector<Item> m_items;
    std::vector<Instance> m_instances;
    std::vector<std::uint32_t> m_order;
    std::vector<Instance> m_upload;
    std::vector<ParticleGroup> m_particleGroups;
    std::vector<ParticleInstance> m_particleUpload;

    struct MeshUniforms {
        GLint viewProj = -1, uvScale = -1, uvOffset = -1, tex = -1, unlit = -1, towardsLight = -1,
              lightColor = -1, skyAmbient = -1, groundAmbient = -1, rim = -1, viewDir = -1, cameraPos = -1,
              orthographic = -1;
    } m_mu;
    struct ParticleUniforms {
        GLint viewProj = -1, right = -1, up = -1, tex = -1, round = -1;
    } m_pu;
};

}  // namespace engine
