// The renderer model: procedural meshes, shared materials and their files, mesh renderers, and the
// engine's components in scene files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/support/log_capture.h"

#include "engine/assets/asset_store.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/material_library.h"
#include "engine/render/mesh_library.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"

namespace {

namespace fs = std::filesystem;
using engine::Material;
using engine::MaterialLibrary;
using engine::MeshData;
using engine::MeshLibrary;
using engine::MeshRenderer;
using engine::Node;
using engine::Vec3;

// Every triangle faces the way its vertices' normals do, and (for closed shapes round the origin)
// away from the centre.
void ExpectWellFormed(const MeshData& m, bool closed) {
    // Every failure below carries the mesh's name. A failed ASSERT here leaves only this helper,
    // not the calling test, so the caller goes on with its next check or mesh.
    SCOPED_TRACE(m.name);
    // The sizes are compared first because the loops use one index for positions, normals and uvs;
    // with a shorter array they would read past its end.
    ASSERT_EQ(m.positions.size(), m.normals.size());
    ASSERT_EQ(m.positions.size(), m.uvs.size());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    ASSERT_GT(m.triangleCount(), 0u);
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        EXPECT_NEAR(glm::length(m.normals[i]), 1.f, 1e-5f);
        EXPECT_GE(m.uvs[i].x, 0.f);
        EXPECT_LE(m.uvs[i].x, 1.f);
        EXPECT_GE(m.uvs[i].y, 0.f);
        EXPECT_LE(m.uvs[i].y, 1.f);
    }
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const std::uint32_t ia = m.indices[t], ib = m.indices[t + 1], ic = m.indices[t + 2];
        // The index check has to come before the three reads below. Indices are unsigned, so
        // comparing the largest of the three with the vertex count covers them all.
        ASSERT_LT(std::max({ia, ib, ic}), m.positions.size());
        const Vec3 a = m.positions[ia], b = m.positions[ib], c = m.positions[ic];
        // The cross product points to the side from which a, b, c run counter-clockwise: (0,0,0),
        // (1,0,0), (0,1,0) give (0,0,1). Its length is twice the triangle's area, so a triangle
        // with two equal corners gives zero and has no direction to test.
        const Vec3 face = glm::cross(b - a, c - a);
        ASSERT_GT(glm::length(face), 1e-7f) << "degenerate triangle " << t / 3;
        // The sum of the corner normals stands in for their average. Only the sign of the dot
        // product matters, so neither vector needs normalising.
        const Vec3 n = m.normals[ia] + m.normals[ib] + m.normals[ic];
        EXPECT_GT(glm::dot(face, n), 0.f) << "triangle " << t / 3 << " is wound against its normals";
        // a + b + c is three times the triangle's centre, so it points from the origin to the
        // triangle. An outward face agrees with it only when the shape surrounds the origin; flat
        // or shifted meshes must pass false.
        if (closed) {
            EXPECT_GT(glm::dot(face, a + b + c), 0.f) << "triangle " << t / 3 << " faces inward";
        }
    }
}

TEST(Meshes, PrimitivesAreWellFormedAndOfTheDocumentedSize) {
    MeshLibrary& lib = MeshLibrary::Shared();
    struct Case {
        engine::PrimitiveMesh kind;
        const char* name;
        Vec3 min, max;
        bool closed;
    };
    // The solids fill a unit cube centred on the origin, and so can be checked as closed. The
    // plane has no height and lies through the origin, where a + b + c has no part along its
    // normal, so it is checked as open.
    const Case cases[] = {
        {engine::PrimitiveMesh::Box, "box", Vec3(-0.5f), Vec3(0.5f), true},
        {engine::PrimitiveMesh::Cylinder, "cylinder", Vec3(-0.5f), Vec3(0.5f), true},
        {engine::PrimitiveMesh::Sphere, "sphere", Vec3(-0.5f), Vec3(0.5f), true},
        {engine::PrimitiveMesh::Plane, "plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, false},
        {engine::PrimitiveMesh::Cone, "cone", Vec3(-0.5f), Vec3(0.5f), true},
    };
    for (const Case& c : cases) {
        const auto& mesh = lib.Primitive(c.kind);
        ASSERT_TRUE(mesh);
        EXPECT_EQ(mesh->name, c.name);
        // Both sides are pointers, so this compares identity, not contents: looking up by name and
        // by kind must lead to one object.
        EXPECT_EQ(lib.Find(c.name), mesh) << "made once and shared";
        ExpectWellFormed(*mesh, c.closed);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(mesh->bounds.min[i], c.min[i], 1e-5f) << c.name;
            EXPECT_NEAR(mesh->bounds.max[i], c.max[i], 1e-5f) << c.name;
        }
    }
    // Six faces of two triangles each.
    EXPECT_EQ(lib.Primitive(engine::PrimitiveMesh::Box)->triangleCount(), 12u);
    // The cone comes to one point: every vertex at the top is the tip.
    for (const Vec3& p : lib.Primitive(engine::PrimitiveMesh::Cone)->positions) {
        // The cone spans -0.5 to 0.5 in y, so the sign of y tells tip vertices from base ones.
        // Dropping y leaves the distance from the axis, which must be zero at the tip.
        if (p.y > 0.f) {
            EXPECT_NEAR(glm::length(Vec3(p.x, 0.f, p.z)), 0.f, 1e-6f);
        }
    }
    EXPECT_EQ(lib.Find("no such mesh"), nullptr);
}

TEST(Meshes, CompositesKeepTheirWindingEvenWhenMirrored) {
    MeshData composite;
    composite.name = "test-composite";
    const MeshData box = MeshLibrary::MakeBox();
    // The first box moves up by one and spans 0.5 to 1.5 in y, which gives the upper bound checked
    // below.
    MeshLibrary::AppendTransformed(composite, box, glm::translate(engine::Mat4(1.f), {0, 1, 0}));
    // A negative scale on one axis mirrors the box, which reverses the turn of each triangle.
    // Unless the append swaps the index order to match, the faces would point against their
    // normals. The factor 2 also stretches x, so normals must come out at unit length again.
    MeshLibrary::AppendTransformed(composite, box, glm::scale(engine::Mat4(1.f), {-2, 1, 1}));
    EXPECT_EQ(composite.triangleCount(), 24u);
    // Not closed round the origin: the raised box has its underside at y = 0.5, facing down, so
    // face · centre is negative there although the winding is right.
    ExpectWellFormed(composite, false);
    EXPECT_NEAR(composite.bounds.max.y, 1.5f, 1e-6f);
    // The mirrored box runs from -0.5 * 2 = -1 to 1 in x, wider than the raised one, so it sets
    // this bound.
    EXPECT_NEAR(composite.bounds.min.x, -1.f, 1e-6f);
    const auto registered = MeshLibrary::Shared().Register(composite);
    EXPECT_EQ(MeshLibrary::Shared().Find("test-composite"), registered);
}

TEST(Materials, SharedMaterialChangesReachEveryRendererThatUsesIt) {
    engine::World world;
    // The library is given the world so that renderers in it can resolve material names. Being
    // declared later, it is destroyed before the world.
    MaterialLibrary lib(&world);
    auto belt = lib.GetOrCreate("Belt");
    belt->texture = "textures/belt.png";
    Node* a = world.CreateNode("conveyor0");
    Node* b = world.CreateNode("conveyor1");
    auto* ra = a->AddComponent<MeshRenderer>();
    auto* rb = b->AddComponent<MeshRenderer>();
    ra->SetMaterialName("Belt");
    rb->SetMaterialName("Belt");
    // The same object, not equal values: the checks after this write through one renderer and read
    // through the other.
    ASSERT_EQ(ra->sharedMaterial(), rb->sharedMaterial());
    // The belt scrolls by one offset on the shared material.
    ra->sharedMaterial()->textureOffset = {0.f, -0.75f};
    EXPECT_EQ(rb->sharedMaterial()->textureOffset, engine::Vec2(0.f, -0.75f));
    EXPECT_EQ(belt->textureOffset, engine::Vec2(0.f, -0.75f));

    // A renderer's own material is a copy: its changes stay with it.
    rb->material().color.a = 0.25f;
    EXPECT_NE(ra->sharedMaterial(), rb->sharedMaterial());
    EXPECT_FLOAT_EQ(ra->sharedMaterial()->color.a, 1.f);
    EXPECT_FLOAT_EQ(rb->sharedMaterial()->color.a, 0.25f);
    EXPECT_EQ(rb->sharedMaterial()->texture, "textures/belt.png");
    belt->textureOffset = {0.f, -1.f};
    EXPECT_EQ(rb->sharedMaterial()->textureOffset, engine::Vec2(0.f, -0.75f)) << "the copy no longer follows";

    // Painting a renderer with another shared material (a truck body).
    auto red = std::make_shared<Material>("VehicleRed");
    red->color = {1, 0, 0, 1};
    rb->SetSharedMaterial(red);
    EXPECT_EQ(rb->sharedMaterial(), red);
    EXPECT_EQ(rb->materialName(), "VehicleRed");
}

TEST(Materials, UnknownNamesGetTheDefaultMaterialWithOneWarning) {
    // The capture starts before the world and library are made, so the count of one covers their
    // setup as well as both lookups below.
    testsupport::LogCapture log;
    engine::World world;
    MaterialLibrary lib(&world);
    auto* r = world.CreateNode("n")->AddComponent<MeshRenderer>();
    r->SetMaterialName("Missing");
    EXPECT_EQ(r->sharedMaterial(), lib.defaultMaterial());
    // The second lookup repeats the miss on purpose: it must give the default again without adding
    // a line to the log.
    EXPECT_EQ(r->sharedMaterial(), lib.defaultMaterial());
    EXPECT_EQ(log.lines(), 1);
    EXPECT_TRUE(log.Contains("Missing"));
}

class MaterialFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side out of each other's
        // folders.
        dir = fs::temp_directory_path() / ("beltbay-materials-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run under the same name may have left behind.
        fs::remove_all(dir);
        // An ofstream does not create folders, so without this a Write into materials/ would
        // produce no file.
        fs::create_directories(dir / "materials");
        assets = std::make_unique<engine::AssetStore>(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary: it is closed at the end of the statement, so the text is on disk
    // before the next load. Opening it also empties an existing file.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    fs::path dir;
    std::unique_ptr<engine::AssetStore> assets;
};

TEST_F(MaterialFiles, LoadsNamedMaterialsAndReloadsThemInPlace) {
    Write("materials/a.json", R"({"materials": {
        "Belt": {"color": [0.5, 0.5, 0.5], "texture": "textures/belt.png", "textureScale": [1, 4]},
        "Fade": {"color": [0, 0, 0, 0], "transparent": true, "unlit": true}}})");
    MaterialLibrary lib;
    ASSERT_TRUE(lib.LoadFile(*assets, "materials/a.json"));
    EXPECT_EQ(lib.size(), 2u);
    auto belt = lib.Find("Belt");
    ASSERT_TRUE(belt);
    // The file gives three numbers, and alpha is filled in as 1. "Fade" gives four, so its alpha
    // of 0 is kept.
    EXPECT_EQ(belt->color, (engine::Color{0.5f, 0.5f, 0.5f, 1.f}));
    EXPECT_EQ(belt->texture, "textures/belt.png");
    EXPECT_EQ(belt->textureScale, engine::Vec2(1, 4));
    // A key left out of the file leaves the field at its default.
    EXPECT_EQ(belt->textureOffset, engine::Vec2(0, 0));
    auto fade = lib.Find("Fade");
    ASSERT_TRUE(fade);
    EXPECT_TRUE(fade->transparent);
    EXPECT_TRUE(fade->unlit);
    EXPECT_FLOAT_EQ(fade->color.a, 0.f);

    // The second file names "Belt" again with a colour only, so a texture that survived would show
    // that the load merged into the old values.
    Write("materials/b.json", R"({"materials": {"Belt": {"color": [1, 0, 0]}}})");
    ASSERT_TRUE(lib.LoadFile(*assets, "materials/b.json"));
    EXPECT_EQ(lib.Find("Belt"), belt) << "the same object, so its users keep sharing it";
    EXPECT_EQ(belt->color, (engine::Color{1, 0, 0, 1}));
    EXPECT_TRUE(belt->texture.empty()) << "a reload sets the whole material";
}

TEST_F(MaterialFiles, AFaultyFileChangesNothing) {
    // The first two cases put a valid "Good" beside the faulty entry. A size of 0 afterwards shows
    // that entries are not kept one by one as they are read.
    const std::pair<const char*, const char*> cases[] = {
        {"bad colour", R"({"materials": {"Good": {}, "Bad": {"color": [1, 0]}}})"},
        {"unknown key", R"({"materials": {"Good": {}, "Bad": {"colour": [1, 0, 0]}}})"},
        {"not an object", R"({"materials": ["Good"]})"},
        {"broken JSON", R"({"materials": {)"},
    };
    for (const auto& [what, text] : cases) {
        // A fresh capture and library for each case, so that the counts start from zero.
        testsupport::LogCapture log;
        const std::string file = std::string("materials/") + what + ".json";
        Write(file, text);
        MaterialLibrary lib;
        EXPECT_FALSE(lib.LoadFile(*assets, file)) << what;
        EXPECT_EQ(lib.size(), 0u) << what;
        EXPECT_EQ(log.lines(), 1) << what << ": " << log.text();
    }
    testsupport::LogCapture log;
    MaterialLibrary lib;
    EXPECT_FALSE(lib.LoadFile(*assets, "materials/none.json"));
    EXPECT_EQ(log.lines(), 1);
}

TEST(Renderers, BoundsFollowTheNodeAndTheMesh) {
    engine::World world;
    Node* parent = world.CreateNode("parent");
    parent->SetPosition({10, 0, 0});
    parent->SetLocalEulerAngles({0, 90, 0});
    Node* n = world.CreateNode("n", parent);
    // The child has no position of its own, so it sits at the parent's (10, 0, 0). Its box
    // measures 4 by 1 by 2; after the turn its half sizes are 1 in x and 2 in z, giving x from 9
    // to 11 and z from -2 to 2.
    n->SetLocalScale({4, 1, 2});
    auto* r = n->AddComponent<MeshRenderer>();
    r->SetMesh(engine::PrimitiveMesh::Box);
    // Turned a quarter round y: 4 along x becomes 4 along z.
    engine::Bounds b = r->worldBounds();
    EXPECT_NEAR(b.min.x, 9.f, 1e-5f);
    EXPECT_NEAR(b.max.x, 11.f, 1e-5f);
    EXPECT_NEAR(b.min.z, -2.f, 1e-5f);
    EXPECT_NEAR(b.max.z, 2.f, 1e-5f);
    r->SetMesh("plane");
    b = r->worldBounds();
    EXPECT_NEAR(b.size().y, 0.f, 1e-6f);
    // An unknown name leaves the renderer without a mesh; it does not keep the plane set before.
    r->SetMesh("unknown");
    EXPECT_EQ(r->meshData(), nullptr);
}

// Renderers under inactive objects (lines, workers and trucks not bought yet) wake in play: with
// room made for every renderer of the world, the list of those shown does not grow.
TEST(Renderers, RoomForAllTakesTheRenderersNotAwakeYet) {
    engine::World world;
    world.CreateNode("shown")->AddComponent<MeshRenderer>();
    Node* hidden = world.CreateNode("hidden");
    // Switched off before its children are added, so their renderers do not join the enabled list,
    // which holds just the one under "shown".
    hidden->SetActive(false);
    constexpr int kLater = 300;
    for (int i = 0; i < kLater; ++i) {
        world.CreateNode("part", hidden)->AddComponent<MeshRenderer>()->SetMesh(engine::PrimitiveMesh::Box);
    }
    ASSERT_EQ(MeshRenderer::enabledRenderers(world).size(), 1u);
    MeshRenderer::ReserveForAll(world);
    // A reference, not a copy: it shows the list as it grows when the hidden node wakes.
    const std::vector<MeshRenderer*>& list = MeshRenderer::enabledRenderers(world);
    // An unchanged address and capacity after 300 additions prove that the vector did not
    // reallocate.
    const MeshRenderer* const* storage = list.data();
    const std::size_t room = list.capacity();
    EXPECT_GE(room, static_cast<std::size_t>(1 + kLater));
    hidden->SetActive(true);
    EXPECT_EQ(list.size(), static_cast<std::size_t>(1 + kLater));
    EXPECT_EQ(list.data(), storage) << "the list grew";
    EXPECT_EQ(list.capacity(), room);
}

TEST_F(MaterialFiles, EngineComponentsLoadFromSceneFilesAndCopy) {
    Write("materials/m.json", R"({"materials": {"Belt": {"texture": "t.png"}}})");
    Write("scene.json", R"({"nodes": [
      {"name": "Camera", "tag": "MainCamera", "position": [0, 50, -40], "rotation": [45, 0, 0],
       "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 70, "nearClipPlane": 1,
                       "farClipPlane": 500, "cullingMask": 1023, "depth": 1, "backgroundColor": [0, 0, 0, 1]}]},
      {"name": "Gate", "layer": 10,
       "components": [{"type": "BoxCollider", "center": [0, 1, 0], "size": [4, 2, 6], "isTrigger": true},
                      {"type": "MeshRenderer", "mesh": "cylinder", "material": "Belt"},
                      {"type": "ParticleSystem", "duration": 2, "loop": true, "emissionRate": 30,
                       "burstCount": 4, "maxParticles": 64, "startColor": [1, 0.5, 0, 1], "gravity": 9.8,
                       "shapeAngle": 180, "useUnscaledTime": true, "material": "Spark"}]}
    ]})");
    // The component types, materials, assets, registry and scene list are all set up before
    // LoadSceneNow, which draws on them to turn the file's type names into components. The index 0
    // picks the only scene in the list.
    engine::ComponentRegistry registry;
    engine::RegisterEngineComponents(registry);
    engine::World world;
    MaterialLibrary lib(&world);
    ASSERT_TRUE(lib.LoadFile(*assets, "materials/m.json"));
    world.SetAssets(assets.get());
    world.SetRegistry(&registry);
    world.SetSceneList({"scene.json"});
    testsupport::LogCapture log;
    ASSERT_TRUE(world.LoadSceneNow(0)) << log.text();

    engine::Camera* cam = engine::Camera::main(world);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->node().name(), "Camera");
    EXPECT_FLOAT_EQ(cam->orthographicSize, 70.f);
    EXPECT_FLOAT_EQ(cam->nearClipPlane, 1.f);
    EXPECT_FLOAT_EQ(cam->farClipPlane, 500.f);
    EXPECT_EQ(cam->cullingMask, 1023);

    Node* gate = world.Find("Gate");
    ASSERT_NE(gate, nullptr);
    auto* col = gate->GetComponent<engine::BoxCollider>();
    ASSERT_NE(col, nullptr);
    EXPECT_EQ(col->size, Vec3(4, 2, 6));
    EXPECT_EQ(col->center, Vec3(0, 1, 0));
    EXPECT_TRUE(col->isTrigger);
    auto* r = gate->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    // meshData() gives a plain pointer and Find a shared one, hence get(). Equality means the
    // scene's renderer uses the library's mesh and not one of its own.
    EXPECT_EQ(r->meshData(), MeshLibrary::Shared().Find("cylinder").get());
    EXPECT_EQ(r->sharedMaterial(), lib.Find("Belt"));
    auto* ps = gate->GetComponent<engine::ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->loop);
    EXPECT_EQ(ps->burstCount, 4);
    EXPECT_EQ(ps->maxParticles, 64);
    EXPECT_FLOAT_EQ(ps->startColor.g, 0.5f);
    EXPECT_TRUE(ps->useUnscaledTime);
    // The particle system keeps the material as a name. The loaded file defines only "Belt", so
    // this checks the text alone.
    EXPECT_EQ(ps->material, "Spark");

    // A live copy (as pools make) carries every field.
    Node* copy = world.Instantiate(*gate);
    ASSERT_NE(copy, nullptr) << log.text();
    EXPECT_EQ(copy->layer(), 10);
    EXPECT_EQ(copy->GetComponent<engine::BoxCollider>()->size, Vec3(4, 2, 6));
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->sharedMaterial(), lib.Find("Belt"));
    EXPECT_EQ(copy->GetComponent<MeshRenderer>()->meshName(), "cylinder");
    EXPECT_FLOAT_EQ(copy->GetComponent<engine::ParticleSystem>()->emissionRate, 30.f);
    EXPECT_FLOAT_EQ(copy->GetComponent<engine::ParticleSystem>()->gravity, 9.8f);
}

}  // namespace
