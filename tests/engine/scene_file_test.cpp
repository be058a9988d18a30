// Scene and prefab files: building, references, overrides, copies and faults.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/support/log_capture.h"

#include "engine/assets/asset_store.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/scene/world.h"

namespace {

namespace fs = std::filesystem;
using engine::Component;
using engine::Node;

// A component with one field of each kind the tests put in a scene file: numbers, a flag, text, a
// vector, a list, and references to one node or several. The tests write JSON to a temporary
// folder, let the world build it through the registry and the asset store, and then compare these
// fields with the text. References are filled in after the nodes exist and before Awake, and the
// two members that Awake writes are there to show that order.
class Mover : public Component {
  public:
    float speed = 1.f;
    int lanes = 2;
    bool loop = false;
    std::string label = "none";
    engine::Vec3 offset{0.f};
    std::vector<std::string> thresholds;
    Node* target = nullptr;
    std::vector<Node*> waypoints;
    int awakeCount = 0;
    Node* targetSeenInAwake = nullptr;
    // The names given here are the keys a file may use; any other key, such as "sped", fails the
    // load. A key the file leaves out keeps the member's initial value, so a prefab that does not
    // mention lanes gives 2. References go through Ref because the file holds a path, which has to
    // be turned into a pointer.
    void Reflect(engine::FieldVisitor& v) override {
        v.Field("speed", speed);
        v.Field("lanes", lanes);
        v.Field("loop", loop);
        v.Field("label", label);
        v.Field("offset", offset);
        v.Field("thresholds", thresholds);
        v.Ref("target", target);
        v.Ref("waypoints", waypoints);
    }
    void Awake() override {
        ++awakeCount;
        // Keeps what target was at this moment. If references were resolved after waking, target
        // would look right later but this copy would be null.
        targetSeenInAwake = target;
    }
};

// References to components instead of nodes. The file still names a node, and the pointer is set
// to the Mover on it; a node without one is a fault, which the fault cases below check.
class Owner : public Component {
  public:
    Mover* mover = nullptr;
    std::vector<Mover*> movers;
    void Reflect(engine::FieldVisitor& v) override {
        v.Ref("mover", mover);
        v.Ref("movers", movers);
    }
};

class SceneFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        dir = fs::temp_directory_path() / ("beltbay-scene-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left this folder behind, so it is emptied before use.
        fs::remove_all(dir);
        fs::create_directories(dir / "prefabs");
        // The string is what "type" in a file must say for this class to be created; an
        // unregistered name such as "Nope" fails the load.
        registry.Add<Mover>("Mover");
        registry.Add<Owner>("Owner");
        assets = std::make_unique<engine::AssetStore>(dir);
        // The world is handed plain pointers, and the fixture keeps ownership of the store and the
        // registry.
        world.SetAssets(assets.get());
        world.SetRegistry(&registry);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary, so the file is flushed and closed when the statement ends and can
    // be read right after. It does not create folders: the one named in rel must already exist.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    bool Load(const std::string& text) {
        // Counts across calls, so two loads in one test do not share a file name.
        static int n = 0;
        const std::string name = "scene" + std::to_string(n++) + ".json";
        Write(name, text);
        // Replaces the list with this single scene, which is why the index below is always 0.
        world.SetSceneList({name});
        return world.LoadSceneNow(0);
    }

    fs::path dir;
    engine::ComponentRegistry registry;
    std::unique_ptr<engine::AssetStore> assets;
    // Declared after the registry and the store, so it is destroyed before them and its pointers
    // to them stay good until the end.
    engine::World world;
    testsupport::LogCapture log;
};

// The target path starts at the prefab's root, so "Body/Wheel" is a node inside the same instance.
// Lanes is left out to show the default, and Cargo starts inactive so that an override has
// something to change.
const char* kPrefab = R"({
  "root": {
    "name": "Truck",
    "components": [{"type": "Mover", "speed": 4.5, "target": "Body/Wheel"}],
    "children": [
      {"name": "Body", "position": [0, 1, 0], "children": [{"name": "Wheel"}, {"name": "Cargo", "active": false}]}
    ]
  }
})";

TEST_F(SceneFiles, BuildsNodesFieldsAndReferencesBeforeAnythingWakes) {
    Write("prefabs/truck.json", kPrefab);
    // Paths in a scene start at its top level. "#0/#0" goes by position instead of name: the first
    // top node, then its first child, which is A itself. A refers to B, which is listed after it,
    // and B refers to the later T, so references cannot be resolved while nodes are still being
    // read in order. In overrides, "." is the instance's root.
    ASSERT_TRUE(Load(R"({
      "nodes": [
        {"name": "World", "children": [
          {"name": "A", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2, "layer": 8,
           "components": [{"type": "Mover", "speed": 2.5, "lanes": 3, "loop": true, "label": "first",
                           "offset": [1, 0, 0], "thresholds": ["10", "20"], "target": "World/B",
                           "waypoints": ["World/B", "#0/#0", null]}]},
          {"name": "B", "active": false,
           "components": [{"type": "Owner", "mover": "World/A", "movers": ["World/A", "World/T"]}]},
          {"prefab": "prefabs/truck.json", "name": "T", "position": [5, 0, 0],
           "components": [{"type": "Owner", "mover": "World/T"}],
           "overrides": [{"path": "Body/Cargo", "active": true},
                         {"path": ".", "components": {"Mover": {"lanes": 7}}}]}
        ]}
      ]
    })"))
        << log.text();
    Node* a = world.Find("World/A");
    ASSERT_NE(a, nullptr);
    auto* m = a->GetComponent<Mover>();
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->speed, 2.5f);
    EXPECT_EQ(m->lanes, 3);
    EXPECT_TRUE(m->loop);
    EXPECT_EQ(m->label, "first");
    EXPECT_EQ(m->thresholds, (std::vector<std::string>{"10", "20"}));
    EXPECT_EQ(a->layer(), 8);
    EXPECT_EQ(a->localScale(), engine::Vec3(2.f));
    EXPECT_NEAR(a->localEulerAngles().y, 90.f, 1e-3f);
    Node* b = world.Find("World/B");
    EXPECT_EQ(m->target, b);
    EXPECT_EQ(m->targetSeenInAwake, b);  // references are in place when Awake runs
    // The path by name, the path by position and the null each keep their place in the list.
    EXPECT_EQ(m->waypoints, (std::vector<Node*>{b, a, nullptr}));
    EXPECT_EQ(m->awakeCount, 1);

    // The inactive B has its fields but has not woken.
    auto* o = b->GetComponent<Owner>();
    EXPECT_EQ(o->mover, m);
    Node* t = world.Find("World/T");
    ASSERT_NE(t, nullptr);
    auto* tm = t->GetComponent<Mover>();
    ASSERT_EQ(o->movers.size(), 2u);
    // The scene file can refer to a component that comes from the prefab, here through the name
    // the instance was given.
    EXPECT_EQ(o->movers[1], tm);

    // The prefab instance: its own fields, references inside it, the overrides.
    EXPECT_FLOAT_EQ(tm->speed, 4.5f);
    // The override names lanes alone, so the speed of 4.5 from the prefab stands beside it.
    EXPECT_EQ(tm->lanes, 7);
    EXPECT_EQ(tm->target, world.Find("World/T/Body/Wheel"));
    EXPECT_TRUE(world.Find("World/T/Body/Cargo")->activeSelf());
    EXPECT_EQ(t->localPosition(), engine::Vec3(5, 0, 0));
    // A component the instance adds to the prefab's root (its references are the scene file's).
    ASSERT_NE(t->GetComponent<Owner>(), nullptr);
    EXPECT_EQ(t->GetComponent<Owner>()->mover, tm);

    // A second instance and a live copy are independent and keep their inner references.
    Node* t2 = world.Instantiate("prefabs/truck.json", world.Find("World"));
    ASSERT_NE(t2, nullptr);
    // The path is looked up from t2, so a reference that led to the first instance's wheel would
    // fail here.
    EXPECT_EQ(t2->GetComponent<Mover>()->target, t2->Find("Body/Wheel"));
    // The 7 was an override of the first instance and does not reach the prefab, so a new instance
    // has the default 2.
    EXPECT_EQ(t2->GetComponent<Mover>()->lanes, 2);
    // This form copies a live node with its current field values, where the one above builds from
    // a file.
    Node* copy = world.Instantiate(*a, nullptr);
    ASSERT_NE(copy, nullptr);
    auto* cm = copy->GetComponent<Mover>();
    EXPECT_NE(cm, m);
    EXPECT_FLOAT_EQ(cm->speed, 2.5f);
    EXPECT_EQ(cm->target, b);  // outside the copied subtree: the same object
    EXPECT_EQ(cm->thresholds, m->thresholds);
    // The copy woke once itself. The source's count of 1 is not carried over, or this would be 2.
    EXPECT_EQ(cm->awakeCount, 1);
    cm->speed = 9.f;
    EXPECT_FLOAT_EQ(m->speed, 2.5f);
}

TEST_F(SceneFiles, FaultsStopTheLoadWithOneLineNamingFileAndPlace) {
    Write("prefabs/truck.json", kPrefab);
    // A prefab whose root is itself would nest without end, so the loader has to stop at some
    // depth and report it.
    Write("prefabs/self.json", R"({"root": {"prefab": "prefabs/self.json"}})");
    // One broken scene and a piece of the log line it must cause: either the place in the file or
    // the words of the message.
    struct Case {
        const char* text;
        const char* expectInLog;
    };
    // Places are written as steps from the top of the JSON with lists counted from 0:
    // "/nodes/0/components/0/speed" is the speed of the first component of the first node. A fault
    // within a list goes one step further, so "/nodes/0/repeat/at/1" is the second listed place. A
    // faulty override is placed in the scene that holds it, not in the prefab.
    const Case cases[] = {
        {R"({"nodes": [{"name": "A", "components": [{"type": "Nope"}]}]})", "/nodes/0/components/0/type"},
        {R"({"nodes": [{"name": "A", "components": [{"type": "Mover", "speed": "fast"}]}]})",
         "/nodes/0/components/0/speed"},
        {R"({"nodes": [{"name": "A", "components": [{"type": "Mover", "sped": 1}]}]})",
         "unknown field 'sped'"},
        {R"({"nodes": [{"name": "A", "components": [{"type": "Mover", "target": "Missing/Node"}]}]})",
         "no node at 'Missing/Node'"},
        {R"({"nodes": [{"name": "A"}, {"name": "B", "components": [{"type": "Owner", "mover": "A"}]}]})",
         "no component of the expected type"},
        {R"({"nodes": [{"prefab": "prefabs/none.json"}]})", "not found"},
        {R"({"nodes": [{"prefab": "prefabs/truck.json", "overrides": [{"path": "Body/Nope"}]}]})",
         "/nodes/0/overrides/0/path"},
        {R"({"nodes": [{"prefab": "prefabs/self.json"}]})", "nest too deep"},
        {R"({"nodes": [{"name": "A", "position": [1, 2]}]})", "/nodes/0/position"},
        {R"({"nodes": [{"name": "A", "colour": 1}]})", "unknown key 'colour'"},
        {R"({"nodes": [{"name": "A", "components": [{"type": "Mover", "lanes": 1.5}]}]})",
         "expected an integer"},
        {R"({"nodes": [ {"name": "A" ]})", "parse error"},
        {R"([1, 2])", "expected an object"},
        // Repeats: a row or a list of places, nothing else, and only among nodes.
        {R"({"nodes": [{"name": "R", "repeat": {"count": 0, "step": [1, 0, 0]}}]})", "/nodes/0/repeat/count"},
        {R"({"nodes": [{"name": "R", "repeat": {"count": 2.5, "step": [1, 0, 0]}}]})",
         "/nodes/0/repeat/count"},
        {R"({"nodes": [{"name": "R", "repeat": {"count": 100000, "step": [1, 0, 0]}}]})",
         "/nodes/0/repeat/count"},
        {R"({"nodes": [{"name": "R", "repeat": {"count": 3, "step": [1, 0]}}]})", "/nodes/0/repeat/step"},
        {R"({"nodes": [{"name": "R", "repeat": {"count": 3, "step": [1, 0, 0], "at": [[0, 0, 0]]}}]})",
         "either"},
        {R"({"nodes": [{"name": "R", "repeat": {"at": [[0, 0, 0]], "step": [1, 0, 0]}}]})",
         "/nodes/0/repeat/step"},
        {R"({"nodes": [{"name": "R", "repeat": {"at": []}}]})", "/nodes/0/repeat/at"},
        {R"({"nodes": [{"name": "R", "repeat": {"at": [[0, 0, 0], [1, 2]]}}]})", "/nodes/0/repeat/at/1"},
        {R"({"nodes": [{"name": "R", "repeat": {"at": [[0, 0, 0, 0]]}}]})", "scale > 0"},
        {R"({"nodes": [{"name": "R", "repeat": {"at": [[0, 0, 0]], "firstNumber": -1}}]})",
         "/nodes/0/repeat/firstNumber"},
        {R"({"nodes": [{"name": "R", "repeat": {"at": [[0, 0, 0]], "every": 2}}]})", "unknown key 'every'"},
        {R"({"nodes": [{"name": "R", "repeat": [3]}]})", "/nodes/0/repeat"},
        {R"({"nodes": [{"name": "W", "children": [{"name": "R", "repeat": {"count": 2, "step": [1, 0, 0]},
                                                  "components": [{"type": "Nope"}]}]}]})",
         "/nodes/0/children/0/components/0/type"},
        {R"({"nodes": [{"prefab": "prefabs/truck.json", "overrides": [{"path": "Body", "repeat": {}}]}]})",
         "a repeat stands only in a list of nodes"},
        {R"({"nodes": [{"prefab": "prefabs/truck.json", "overrides": [{"path": "Body", "children": {}}]}]})",
         "/nodes/0/overrides/0/children"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the line count below covers this load alone.
        log.Clear();
        EXPECT_FALSE(Load(c.text)) << c.text;
        const std::string logged = log.text();
        EXPECT_NE(logged.find(c.expectInLog), std::string::npos) << c.text << "\nlogged: " << logged;
        // One newline means one report: a fault must not set off further messages as the load is
        // given up.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        // The cases share one world, so nodes left by a failed load would still be there for the
        // next case.
        EXPECT_EQ(world.root().childCount(), 0u) << c.text;  // nothing half-built stays
    }
}

std::vector<std::string> ChildNames(const Node* parent) {
    std::vector<std::string> names;
    // A null parent gives an empty list, so a path that was not found shows up as a failed
    // comparison and not as a crash.
    for (std::size_t i = 0; parent != nullptr && i < parent->childCount(); ++i) {
        names.push_back(parent->GetChild(i)->name());
    }
    return names;
}

// Decoration written once: a row of copies a step apart (or all in one place), and copies at
// listed places (moved from where the entry stands and scaled), numbered in order among their
// siblings; each prefab copy is whole and its references find its own nodes.
TEST_F(SceneFiles, RepeatsBuildNumberedCopiesInPlaceOfOneEntry) {
    Write("prefabs/truck.json", kPrefab);
    // Mark starts at z = -295 and moves 10 per copy, giving -295, -285 and -275. The trucks are
    // numbered from 7 and take their name from the prefab's root, as the entry gives none. The
    // fourth number of a place is its scale, so the second truck is 1.26 times the size and the
    // first keeps 1.
    ASSERT_TRUE(Load(R"({
      "nodes": [
        {"name": "World", "children": [
          {"name": "First"},
          {"name": "Mark", "repeat": {"count": 3, "step": [0, 0, 10]}, "position": [-12, 0.06, -295],
           "scale": [0.3, 0.02, 4], "components": [{"type": "Mover", "speed": 2}]},
          {"prefab": "prefabs/truck.json", "repeat": {"firstNumber": 7, "at": [[5, 0, 1], [-3, 0, 2, 1.26]]},
           "overrides": [{"path": "Body/Cargo", "active": true}]},
          {"name": "Last"}
        ]},
        {"name": "Top", "repeat": {"count": 2, "step": [1, 0, 0]}},
        {"name": "Spare", "repeat": {"count": 2}, "position": [4, 0, 0]}
      ]
    })"))
        << log.text();
    // The copies stand where their entry stood, between First and Last, and the entry's own name
    // without a number does not appear.
    EXPECT_EQ(ChildNames(world.Find("World")),
              (std::vector<std::string>{"First", "Mark0", "Mark1", "Mark2", "Truck7", "Truck8", "Last"}));
    EXPECT_NE(world.Find("Top0"), nullptr);
    // Top has no position of its own, so its second copy is one step away from zero.
    EXPECT_EQ(world.Find("Top1")->localPosition(), engine::Vec3(1, 0, 0));
    // Without a step the copies share one place, as a pool's do.
    EXPECT_EQ(world.Find("Spare0")->localPosition(), engine::Vec3(4, 0, 0));
    EXPECT_EQ(world.Find("Spare1")->localPosition(), engine::Vec3(4, 0, 0));

    const struct {
        const char* path;
        engine::Vec3 position;
        engine::Vec3 scale;
    } expected[] = {
        {"World/Mark0", {-12, 0.06f, -295}, {0.3f, 0.02f, 4}},
        {"World/Mark1", {-12, 0.06f, -285}, {0.3f, 0.02f, 4}},
        {"World/Mark2", {-12, 0.06f, -275}, {0.3f, 0.02f, 4}},
        {"World/Truck7", {5, 0, 1}, {1, 1, 1}},
        {"World/Truck8", {-3, 0, 2}, engine::Vec3(1.26f)},
    };
    // Holds the components met so far; a second insert of the same pointer fails, which would mean
    // two copies share one Mover.
    std::set<const Mover*> movers;
    for (const auto& e : expected) {
        Node* n = world.Find(e.path);
        ASSERT_NE(n, nullptr) << e.path;
        EXPECT_EQ(n->localPosition(), e.position) << e.path;  // exactly: the same floats as written longhand
        EXPECT_EQ(n->localScale(), e.scale) << e.path;
        const auto* m = n->GetComponent<Mover>();
        ASSERT_NE(m, nullptr) << e.path;
        EXPECT_EQ(m->awakeCount, 1) << e.path;
        EXPECT_TRUE(movers.insert(m).second) << e.path << " shares its component";
    }
    // Each truck is compared with the wheel found from its own root, and the entry's override has
    // to have reached both copies.
    for (const char* truck : {"World/Truck7", "World/Truck8"}) {
        Node* t = world.Find(truck);
        EXPECT_EQ(t->GetComponent<Mover>()->target, t->Find("Body/Wheel")) << truck;
        EXPECT_TRUE(t->Find("Body/Cargo")->activeSelf()) << truck;
    }
}

// A prefab built on another: overrides change its nodes and components and add children where
// they name, after the ones the base has; references inside the additions are the including file's.
TEST_F(SceneFiles, OverridesAddChildrenToTheNodeTheyName) {
    Write("prefabs/truck.json", kPrefab);
    // The root is itself an instance of the other prefab, so name and overrides are applied on top
    // of what that file builds.
    Write("prefabs/long_truck.json", R"({
      "root": {
        "prefab": "prefabs/truck.json",
        "name": "Long truck",
        "overrides": [
          {"path": ".", "components": {"Mover": {"speed": 3}}},
          {"path": "Body", "children": [
            {"name": "Wheel", "repeat": {"count": 2, "step": [0, 0, 2]}, "position": [0, 0, 4]},
            {"name": "Light", "components": [{"type": "Mover", "target": "Body/Cargo"}]}
          ]}
        ]
      }
    })");
    Node* t = world.Instantiate("prefabs/long_truck.json", nullptr);
    ASSERT_NE(t, nullptr) << log.text();
    EXPECT_EQ(t->name(), "Long truck");
    EXPECT_FLOAT_EQ(t->GetComponent<Mover>()->speed, 3.f);
    // The reference from the base still leads to the base's own wheel, although the additions
    // include an entry called Wheel too; its copies become Wheel0 and Wheel1.
    EXPECT_EQ(t->GetComponent<Mover>()->target, t->Find("Body/Wheel"));
    // The base's two children come first, then the additions in the order they are written, with
    // the repeat expanded in its place.
    EXPECT_EQ(ChildNames(t->Find("Body")),
              (std::vector<std::string>{"Wheel", "Cargo", "Wheel0", "Wheel1", "Light"}));
    // The second copy is one step of 2 from the entry's own z of 4.
    EXPECT_EQ(t->Find("Body/Wheel1")->localPosition(), engine::Vec3(0, 0, 6));
    // Light is written under Body, yet its path starts with "Body": it is read from the root of
    // the prefab that adds it, not from the node it is added to.
    EXPECT_EQ(t->Find("Body/Light")->GetComponent<Mover>()->target, t->Find("Body/Cargo"));
}

TEST_F(SceneFiles, LoadingAnotherSceneKeepsOnlyWhatSurvivesLoads) {
    Write("one.json", R"({"nodes": [{"name": "Director"}, {"name": "Level1"}]})");
    Write("two.json", R"({"nodes": [{"name": "Level2"}]})");
    world.SetSceneList({"one.json", "two.json"});
    ASSERT_TRUE(world.LoadSceneNow(0));
    // Marks Director to be carried over to the next scene; Level1 is left unmarked and goes.
    world.DontDestroyOnLoad(world.Find("Director"));
    // Unlike LoadSceneNow, this only asks for the load, so the current scene can still be used
    // until the Step below carries it out.
    world.LoadScene(1);
    EXPECT_NE(world.Find("Level1"), nullptr);  // the load waits for the end of the frame
    world.Step(0.02);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_NE(world.Find("Director"), nullptr);
    EXPECT_EQ(world.Find("Level1"), nullptr);
    EXPECT_NE(world.Find("Level2"), nullptr);
    // The list has two scenes, so index 5 is refused with false.
    EXPECT_FALSE(world.LoadSceneNow(5));
}

TEST_F(SceneFiles, PrefabsAreFoundBesideTheScenesToo) {
    fs::create_directories(dir / "scenes" / "prefabs");
    // SetUp leaves the top prefabs folder empty, so the path asked for below can only be met by
    // the folder under scenes.
    Write("scenes/prefabs/crate.json", R"({"root": {"name": "Crate"}})");
    Node* crate = world.Instantiate("prefabs/crate.json", nullptr);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->name(), "Crate");
    // A prefab found in neither folder gives null, which callers have to check.
    EXPECT_EQ(world.Instantiate("prefabs/none.json", nullptr), nullptr);
}

TEST(AssetStore, PathsCannotLeaveTheAssetsFolder) {
    // Resolving works on the path itself: the test does not create this folder, and the last check
    // still gets its full path back.
    engine::AssetStore store("/tmp/some-assets");
    // An empty result is how a refusal is told. Parent steps and absolute paths are both refused.
    EXPECT_TRUE(store.Resolve("../etc/passwd").empty());
    EXPECT_TRUE(store.Resolve("/etc/passwd").empty());
    // The path begins inside the folder but goes down one level and up two, so the whole of it has
    // to be judged and not just its start.
    EXPECT_TRUE(store.Resolve("scenes/../../x").empty());
    EXPECT_EQ(store.Resolve("scenes/main.json"), fs::path("/tmp/some-assets/scenes/main.json"));
}

}  // namespace
