/*
 * Turns JSON scene and prefab files into live node trees and writes trees back to JSON. The three
 * loads follow one path: Begin opens an awake batch, BuildNode and BuildList create nodes
 * recursively, ResolvePending connects references and Finish closes the batch; on an error Abort
 * removes what was built. References wait in m_pending because a path may name a node that does
 * not exist yet. Components show their fields through Reflect to either a reader or a writer, so
 * CloneSubtree can copy by serializing and building again. Errors travel as SceneError with a file
 * and a JSON pointer.
 */
#include "engine/scene/scene_loader.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/scene/component_registry.h"

namespace engine {

using nlohmann::json;

namespace {

// Counts prefabs inside prefabs, not ordinary children: BuildList passes the depth on unchanged.
constexpr int kMaxPrefabDepth = 16;

// Escapes a key for a JSON pointer, where / separates parts and ~ starts an escape: a/b~c becomes
// a~1b~0c. Working character by character keeps the ~ of a written ~1 from being escaped again.
std::string Escape(std::string_view key) {
    std::string out;
    for (char ch : key) {
        if (ch == '~') {
            out += "~0";
        } else if (ch == '/') {
            out += "~1";
        } else {
            out += ch;
        }
    }
    return out;
}

// The empty base stands for the whole document, so the key nodes and then index 3 give /nodes/3.
std::string Ptr(const std::string& base, std::string_view key) {
    return base + "/" + Escape(key);
}
std::string Ptr(const std::string& base, std::size_t index) {
    return base + "/" + std::to_string(index);
}

// A single number fills all three axes, so 2 reads as [2, 2, 2]; this holds for positions and
// rotations as well as scales.
Vec3 ReadVec3(const json& v, const std::string& file, const std::string& pointer) {
    if (v.is_number()) {
        const float s = v.get<float>();
        return {s, s, s};
    }
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        throw SceneError(file, pointer, "expected [x, y, z]");
    }
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

json WriteVec3(const Vec3& v) {
    return json::array({v.x, v.y, v.z});
}

// One copy of a repeated entry: how far it moves from where the entry stands, and its scale.
struct RepeatCopy {
    // Added to the entry's own local position, so a zero offset leaves the copy where the entry
    // stands.
    Vec3 offset;
    float scale;
};

// More copies than any scene means: a slip of the keyboard, not decoration.
constexpr std::int64_t kMaxRepeat = 10000;

// Works out one offset and scale for each copy, either from a row (count and step) or from a list
// of places (at). firstNumber is handed back apart, since it affects only the copies' names.
std::vector<RepeatCopy> ReadRepeat(const json& r, const std::string& file, const std::string& pointer,
                                   std::int64_t& firstNumber) {
    if (!r.is_object()) {
        throw SceneError(file, pointer, "expected {\"count\": N, \"step\": [x, y, z]} or {\"at\": [...]}");
    }
    for (auto it = r.begin(); it != r.end(); ++it) {
        if (it.key() != "count" && it.key() != "step" && it.key() != "at" && it.key() != "firstNumber") {
            throw SceneError(file, Ptr(pointer, it.key()), "unknown key '" + it.key() + "'");
        }
    }
    firstNumber = 0;
    if (auto it = r.find("firstNumber"); it != r.end()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0) {
            throw SceneError(file, Ptr(pointer, "firstNumber"), "expected an integer, 0 or more");
        }
        firstNumber = it->get<std::int64_t>();
    }
    std::vector<RepeatCopy> copies;
    // Equal answers mean both keys or neither; exactly one must be there.
    if (r.contains("count") == r.contains("at")) {
        throw SceneError(file, pointer, "expected either \"count\" with \"step\", or \"at\"");
    }
    if (auto it = r.find("count"); it != r.end()) {
        if (!it->is_number_integer() || it->get<std::int64_t>() < 1 || it->get<std::int64_t>() > kMaxRepeat) {
            throw SceneError(file, Ptr(pointer, "count"),
                             "expected an integer from 1 to " + std::to_string(kMaxRepeat));
        }
        // No step: every copy stands in one place (the copies of a pool).
        const Vec3 step = r.contains("step") ? ReadVec3(r["step"], file, Ptr(pointer, "step")) : Vec3(0.f);
        const auto count = it->get<std::int64_t>();
        // With count 3 and step [2, 0, 0] the offsets are 0, 2 and 4 along x; the first copy stays
        // in place. Multiplying by k, not adding step by step, keeps rounding errors from piling
        // up.
        for (std::int64_t k = 0; k < count; ++k) {
            copies.push_back({step * static_cast<float>(k), 1.f});
        }
        return copies;
    }
    if (r.contains("step")) {
        throw SceneError(file, Ptr(pointer, "step"), "a step belongs to a row (\"count\"), not to \"at\"");
    }
    const json& at = r["at"];
    if (!at.is_array() || at.empty() || static_cast<std::int64_t>(at.size()) > kMaxRepeat) {
        throw SceneError(file, Ptr(pointer, "at"),
                         "expected a list of 1 to " + std::to_string(kMaxRepeat) + " places");
    }
    for (std::size_t k = 0; k < at.size(); ++k) {
        const json& e = at[k];
        // The order of the tests matters: e[3] is read as a number only after the size and the
        // type of the elements are known to fit.
        const bool ok = e.is_array() && (e.size() == 3 || e.size() == 4) &&
                        std::all_of(e.begin(), e.end(), [](const json& n) { return n.is_number(); }) &&
                        (e.size() == 3 || e[3].get<float>() > 0.f);
        if (!ok) {
            throw SceneError(file, Ptr(Ptr(pointer, "at"), k), "expected [x, y, z] or [x, y, z, scale > 0]");
        }
        // Three numbers give a scale of 1: [4, 0, 1] moves the copy without resizing it, while [4,
        // 0, 1, 0.5] also halves it.
        copies.push_back({{e[0].get<float>(), e[1].get<float>(), e[2].get<float>()},
                          e.size() == 4 ? e[3].get<float>() : 1.f});
    }
    return copies;
}

}  // namespace

// Reads a component's fields from its JSON object; every key must be a field of the component.
class JsonFieldReader final : public FieldVisitor {
  public:
    JsonFieldReader(SceneLoader& loader, const json& obj, std::string pointer, std::string file,
                    Node* context)
        : m_loader(loader),
          m_obj(obj),
          m_pointer(std::move(pointer)),
          m_file(std::move(file)),
          m_context(context) {}

    // The Field overloads share one pattern: a key that is absent leaves v as it is, so a new
    // component keeps its default and an override keeps the prefab's value.
    void Field(std::string_view name, bool& v) override {
        if (const json* j = Take(name)) {
            Expect(j->is_boolean(), name, "a boolean");
            v = j->get<bool>();
        }
    }
    void Field(std::string_view name, int& v) override {
        if (const json* j = Take(name)) {
            // A number written 2.0 is a floating value to the JSON library and fails this check.
            Expect(j->is_number_integer(), name, "an integer");
            // Read as 64 bits first, since a direct read as int would cut 3000000000 down without
            // notice before any range check.
            const auto wide = j->get<std::int64_t>();
            Expect(wide >= INT32_MIN && wide <= INT32_MAX, name, "a 32-bit integer");
            v = static_cast<int>(wide);
        }
    }
    void Field(std::string_view name, float& v) override {
        if (const json* j = Take(name)) {
            Expect(j->is_number(), name, "a number");
            v = j->get<float>();
        }
    }
    void Field(std::string_view name, double& v) override {
        if (const json* j = Take(name)) {
            Expect(j->is_number(), name, "a number");
            v = j->get<double>();
        }
    }
    void Field(std::string_view name, std::string& v) override {
        if (const json* j = Take(name)) {
            Expect(j->is_string(), name, "a string");
            v = j->get<std::string>();
        }
    }
    void Field(std::string_view name, Vec2& v) override {
        if (const json* j = Take(name)) {
            Expect(j->is_array() && j->size() == 2 && (*j)[0].is_number() && (*j)[1].is_number(), name,
                   "[x, y]");
            v = {(*j)[0].get<float>(), (*j)[1].get<float>()};
        }
    }
    void Field(std::string_view name, Vec3& v) override {
        if (const json* j = Take(name)) {
            v = ReadVec3(*j, m_file, Ptr(m_pointer, name));
        }
    }
    void Field(std::string_view name, Color& v) override {
        if (const json* j = Take(name)) {
            const bool ok = j->is_array() && (j->size() == 3 || j->size() == 4) &&
                            std::all_of(j->begin(), j->end(), [](const json& e) { return e.is_number(); });
            Expect(ok, name, "[r, g, b] or [r, g, b, a]");
            v = {(*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>(),
                 j->size() == 4 ? (*j)[3].get<float>() : 1.f};
        }
    }
    void Field(std::string_view name, std::vector<std::string>& v) override { ReadList(name, v, "strings"); }
    void Field(std::string_view name, std::vector<int>& v) override { ReadList(name, v, "integers"); }
    void Field(std::string_view name, std::vector<float>& v) override { ReadList(name, v, "numbers"); }
    void Field(std::string_view name, std::vector<Vec3>& v) override {
        if (const json* j = Take(name)) {
            Expect(j->is_array(), name, "a list of [x, y, z]");
            // The list in the file replaces the old one; nothing is appended to values from a
            // prefab.
            v.clear();
            for (std::size_t i = 0; i < j->size(); ++i) {
                v.push_back(ReadVec3((*j)[i], m_file, Ptr(Ptr(m_pointer, name), i)));
            }
        }
    }

    // Queues the path for ResolvePending. Only an explicit null is assigned at once, as a way to
    // clear a reference; a path that finds nothing is an error, not null.
    void NodeRef(std::string_view name, Node*, std::function<void(Node*)> assign) override {
        if (const json* j = Take(name)) {
            if (j->is_null()) {
                assign(nullptr);
                return;
            }
            Expect(j->is_string(), name, "a path string or null");
            m_loader.m_pending.push_back(
                {m_context, j->get<std::string>(), m_file, Ptr(m_pointer, name), std::move(assign)});
        }
    }
    void ComponentRef(std::string_view name, Component*, std::function<Component*(Node&)> find,
                      std::function<void(Component*)> assign) override {
        if (const json* j = Take(name)) {
            if (j->is_null()) {
                assign(nullptr);
                return;
            }
            Expect(j->is_string(), name, "a path string or null");
            // Copied out of the reader, which is gone by the time ResolvePending calls the lambda.
            const std::string file = m_file;
            const std::string pointer = Ptr(m_pointer, name);
            const std::string path = j->get<std::string>();
            m_loader.m_pending.push_back(
                {m_context, path, file, pointer, [find, assign, file, pointer, path](Node* n) {
                     Component* c = n != nullptr ? find(*n) : nullptr;
                     if (c == nullptr) {
                         throw SceneError(file, pointer,
                                          "no component of the expected type at '" + path + "'");
                     }
                     assign(c);
                 }});
        }
    }
    void NodeRefList(std::string_view name, const std::vector<Node*>&,
                     std::function<void(std::vector<Node*>)> assign) override {
        if (const json* j = Take(name)) {
            Expect(j->is_array(), name, "a list of path strings");
            // Each path has its own pending entry and fills its own slot, so the list keeps the
            // file's order and a null element stays a null slot. For A, null, B the slots 0 and 2
            // are filled later and slot 1 is left. The vector is shared because the callbacks
            // outlive this call.
            auto shared = std::make_shared<std::vector<Node*>>(j->size(), nullptr);
            auto remaining = std::make_shared<std::size_t>(0);
            for (std::size_t i = 0; i < j->size(); ++i) {
                const json& e = (*j)[i];
                if (e.is_null()) {
                    continue;
                }
                if (!e.is_string()) {
                    throw SceneError(m_file, Ptr(Ptr(m_pointer, name), i), "expected a path string or null");
                }
                ++*remaining;
                m_loader.m_pending.push_back({m_context, e.get<std::string>(), m_file,
                                              Ptr(Ptr(m_pointer, name), i),
                                              [shared, i](Node* n) { (*shared)[i] = n; }});
            }
            // A last pending entry hands the whole list over once every element is resolved.
            m_loader.m_pending.push_back(
                {m_context, ".", m_file, Ptr(m_pointer, name), [shared, assign](Node*) { assign(*shared); }});
        }
    }

    // Keys that named no field.
    void CheckAllUsed(bool skipType) const {
        // Meaningful only after Reflect has visited the component, because Take marks the keys in
        // m_used. skipType is for entries of a components list, where type names the class; in an
        // override the class name is the key outside, and type would be a field like the others.
        for (auto it = m_obj.begin(); it != m_obj.end(); ++it) {
            if (skipType && it.key() == "type") {
                continue;
            }
            if (!m_used.contains(it.key())) {
                throw SceneError(m_file, Ptr(m_pointer, it.key()), "unknown field '" + it.key() + "'");
            }
        }
    }

  private:
    const json* Take(std::string_view name) {
        auto it = m_obj.find(name);
        if (it == m_obj.end()) {
            return nullptr;
        }
        m_used.insert(std::string(name));
        return &*it;
    }
    void Expect(bool ok, std::string_view name, const char* what) const {
        if (!ok) {
            throw SceneError(m_file, Ptr(m_pointer, name), std::string("expected ") + what);
        }
    }
    // Elements are checked one by one so that an error points at the element and not just at the
    // list.
    template <typename T>
    void ReadList(std::string_view name, std::vector<T>& v, const char* what) {
        if (const json* j = Take(name)) {
            Expect(j->is_array(), name, what);
            v.clear();
            for (std::size_t i = 0; i < j->size(); ++i) {
                const json& e = (*j)[i];
                bool ok;
                if constexpr (std::is_same_v<T, std::string>) {
                    ok = e.is_string();
                } else if constexpr (std::is_same_v<T, int>) {
                    ok = e.is_number_integer();
                } else {
                    ok = e.is_number();
                }
                if (!ok) {
                    throw SceneError(m_file, Ptr(Ptr(m_pointer, name), i),
                                     std::string("expected a list of ") + what);
                }
                v.push_back(e.get<T>());
            }
        }
    }

    SceneLoader& m_loader;
    // Not a copy: the JSON must outlive the reader, which lasts for one ApplyComponentFields call.
    const json& m_obj;
    std::string m_pointer;
    std::string m_file;
    Node* m_context;
    std::set<std::string, std::less<>> m_used;
};

// Writes a component's fields; references become paths relative to the subtree being written,
// or absolute index paths for nodes outside it.
class JsonFieldWriter final : public FieldVisitor {
  public:
    // subtreeRoot is the top of the whole copy, not the node that owns the component, since
    // relative paths are later resolved from the top of what BuildNode builds.
    JsonFieldWriter(json& out, const Node& subtreeRoot) : m_out(out), m_root(subtreeRoot) {}

    void Field(std::string_view n, bool& v) override { m_out[std::string(n)] = v; }
    void Field(std::string_view n, int& v) override { m_out[std::string(n)] = v; }
    void Field(std::string_view n, float& v) override { m_out[std::string(n)] = v; }
    void Field(std::string_view n, double& v) override { m_out[std::string(n)] = v; }
    void Field(std::string_view n, std::string& v) override { m_out[std::string(n)] = v; }
    void Field(std::string_view n, Vec2& v) override { m_out[std::string(n)] = json::array({v.x, v.y}); }
    void Field(std::string_view n, Vec3& v) override { m_out[std::string(n)] = WriteVec3(v); }
    void Field(std::string_view n, Color& v) override {
        m_out[std::string(n)] = json::array({v.r, v.g, v.b, v.a});
    }
    void Field(std::string_view n, std::vector<std::string>& v) override { m_out[std::string(n)] = v; }
    void Field(std::string_view n, std::vector<int>& v) override { m_out[std::string(n)] = v; }
    void Field(std::string_view n, std::vector<float>& v) override { m_out[std::string(n)] = v; }
    void Field(std::string_view n, std::vector<Vec3>& v) override {
        json arr = json::array();
        for (const Vec3& e : v) {
            arr.push_back(WriteVec3(e));
        }
        m_out[std::string(n)] = arr;
    }
    void NodeRef(std::string_view n, Node* current, std::function<void(Node*)>) override {
        m_out[std::string(n)] = PathOf(current);
    }
    void ComponentRef(std::string_view n, Component* current, std::function<Component*(Node&)>,
                      std::function<void(Component*)>) override {
        m_out[std::string(n)] = current != nullptr ? PathOf(&current->node()) : json(nullptr);
    }
    void NodeRefList(std::string_view n, const std::vector<Node*>& current,
                     std::function<void(std::vector<Node*>)>) override {
        json arr = json::array();
        for (Node* node : current) {
            arr.push_back(PathOf(node));
        }
        m_out[std::string(n)] = arr;
    }

  private:
    // Builds the path from the node upwards by putting each parent's part in front: the first
    // child of the third child gives #2/#0. Indices are used because siblings may share a name.
    static std::string IndexPath(const Node* node, const Node* stop) {
        std::string path;
        for (const Node* n = node; n != stop && n->parent() != nullptr; n = n->parent()) {
            path = "#" + std::to_string(n->siblingIndex()) + (path.empty() ? "" : "/" + path);
        }
        return path;
    }
    json PathOf(const Node* node) const {
        if (node == nullptr) {
            return nullptr;
        }
        // A reference to the subtree's own root becomes . and so means the copy's root in a copy,
        // not the original.
        if (node == &m_root) {
            return ".";
        }
        if (node->IsChildOf(m_root)) {
            return IndexPath(node, &m_root);
        }
        // Outside the copied subtree: an absolute path of child indices from the scene root.
        std::string path;
        for (const Node* n = node; n != nullptr; n = n->parent()) {
            path = "#" + std::to_string(n->siblingIndex()) + (path.empty() ? "" : "/" + path);
        }
        return "/" + path;
    }

    json& m_out;
    const Node& m_root;
};

// ---- loading ----

void SceneLoader::Begin() {
    // Loads may nest. Each Begin must be matched by exactly one Finish or Abort, or the depth does
    // not get back to 0 and the batch is not handed on.
    ++m_world.m_batchDepth;
}

Node* SceneLoader::Finish(Node* built) {
    // The loads have already resolved their references inside their try blocks, where a failure
    // can still be undone, so this normally finds an empty list.
    ResolvePending();
    // Just the outermost load closes the batch, so nodes built by a nested one wait until the
    // outer tree is complete too.
    if (--m_world.m_batchDepth == 0) {
        m_world.AfterAwakeBatch();
    }
    return built;
}

bool SceneLoader::LoadScene(const std::string& file) {
    AssetStore* assets = m_world.assets();
    if (assets == nullptr || m_world.registry() == nullptr) {
        log::Error("scene file {}: the world has no assets or component registry", file);
        return false;
    }
    // Children from this index on are taken to belong to this load; Abort removes those.
    const std::size_t firstNew = m_world.root().childCount();
    bool failed = false;
    Begin();
    try {
        const json* doc = assets->LoadJson(file);
        if (doc == nullptr) {
            throw SceneError(file, "", "file not found");
        }
        if (!doc->is_object() || !doc->contains("nodes") || !(*doc)["nodes"].is_array()) {
            throw SceneError(file, "", "expected an object with a \"nodes\" list");
        }
        for (auto it = doc->begin(); it != doc->end(); ++it) {
            if (it.key() != "nodes" && it.key() != "name") {
                throw SceneError(file, Ptr("", it.key()), "unknown key '" + it.key() + "'");
            }
        }
        // References in a scene file are looked up from the scene root, not from the node they
        // stand in.
        const Context ctx{file, &m_world.root()};
        BuildList((*doc)["nodes"], "/nodes", nullptr, ctx, 0);
        // Inside the try, so a reference to a missing node makes the whole load fail and be taken
        // back.
        ResolvePending();
    } catch (const SceneError& e) {
        log::Error("scene file {} at '{}': {}", e.file, e.pointer, e.what());
        failed = true;
    } catch (const json::exception& e) {
        log::Error("scene file {}: {}", file, e.what());
        failed = true;
    }
    if (failed) {
        // Take out whatever was built, before anything of it has woken up.
        Abort(&m_world.root(), firstNew);
        return false;
    }
    Finish(nullptr);
    return true;
}

void SceneLoader::Abort(Node* parent, std::size_t firstNew) {
    // The entries hold pointers to nodes that are about to be destroyed.
    m_pending.clear();
    m_world.m_awakeBatch.clear();
    --m_world.m_batchDepth;
    Node* p = parent != nullptr ? parent : &m_world.root();
    // Collected first, so that the loop does not depend on what Destroy does to the child list.
    std::vector<Node*> created;
    for (std::size_t i = firstNew; i < p->childCount(); ++i) {
        created.push_back(p->GetChild(i));
    }
    for (Node* n : created) {
        m_world.Destroy(n);
    }
    m_world.FlushDestroyed();
}

Node* SceneLoader::InstantiatePrefab(const std::string& file, Node* parent) {
    Node* under = parent != nullptr ? parent : &m_world.root();
    const std::size_t firstNew = under->childCount();
    Begin();
    Node* built = nullptr;
    try {
        json instance = {{"prefab", file}};
        // The null root in the context makes BuildNode take the new instance as the start for
        // reference paths.
        built = BuildNode(instance, "", parent, Context{file, nullptr}, 0);
        ResolvePending();
    } catch (const SceneError& e) {
        log::Error("prefab file {} at '{}': {}", e.file, e.pointer, e.what());
        Abort(under, firstNew);
        return nullptr;
    } catch (const json::exception& e) {
        log::Error("prefab file {}: {}", file, e.what());
        Abort(under, firstNew);
        return nullptr;
    }
    return Finish(built);
}

// Copies what Serialize writes, so state that a component does not show through Reflect is not
// carried over.
Node* SceneLoader::CloneSubtree(const Node& original, Node* parent) {
    // Taken before anything is built, so a copy placed inside the original does not contain
    // itself.
    const json copy = Serialize(original);
    Node* under = parent != nullptr ? parent : &m_world.root();
    const std::size_t firstNew = under->childCount();
    Begin();
    Node* built = nullptr;
    try {
        built = BuildNode(copy, "", parent, Context{"(copy of " + original.PathName() + ")", nullptr}, 0);
        ResolvePending();
    } catch (const SceneError& e) {
        log::Error("copy of {} at '{}': {}", original.PathName(), e.pointer, e.what());
        Abort(under, firstNew);
        return nullptr;
    }
    return Finish(built);
}

// Sets the properties named in j and leaves the rest, so an instance that gives just a position
// keeps the prefab's rotation and scale. allowStructure is true for a node entry and false for an
// override, which may not contain prefab or overrides.
void SceneLoader::ApplyNodeProperties(Node& node, const json& j, const std::string& pointer,
                                      const std::string& file, bool allowStructure) {
    static const std::set<std::string, std::less<>> kStructure = {"components", "children", "prefab",
                                                                  "overrides"};
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        const std::string p = Ptr(pointer, key);
        if (key == "name") {
            if (!v.is_string())
                throw SceneError(file, p, "expected a string");
            node.m_name = v.get<std::string>();
        } else if (key == "active") {
            if (!v.is_boolean())
                throw SceneError(file, p, "expected a boolean");
            // Written straight to the field; the effective state is worked out once at the end,
            // whatever the order of the keys.
            node.m_activeSelf = v.get<bool>();
        } else if (key == "layer") {
            if (!v.is_number_integer())
                throw SceneError(file, p, "expected an integer");
            node.m_layer = v.get<int>();
        } else if (key == "tag") {
            if (!v.is_string())
                throw SceneError(file, p, "expected a string");
            node.m_tag = v.get<std::string>();
        } else if (key == "position") {
            node.SetLocalPosition(ReadVec3(v, file, p));
        } else if (key == "rotation") {
            node.SetLocalEulerAngles(ReadVec3(v, file, p));
        } else if (key == "scale") {
            node.SetLocalScale(ReadVec3(v, file, p));
        } else if (key == "path" && !allowStructure) {
            continue;
        } else if (allowStructure ? kStructure.contains(key) : (key == "components" || key == "children")) {
            continue;  // built by the caller
        } else if (key == "repeat") {
            // BuildRepeat removes the key before building, so it turns up here just where no list
            // entry was expanded, such as at a prefab's root.
            throw SceneError(file, p, "a repeat stands only in a list of nodes");
        } else {
            throw SceneError(file, p, "unknown key '" + key + "'");
        }
    }
    Node* parent = node.m_parent;
    // Relies on the parent's state being right already. The node's descendants are not touched;
    // for a prefab, BuildNode corrects them afterwards.
    node.m_activeInHierarchy = node.m_activeSelf && parent != nullptr && parent->m_activeInHierarchy;
}

void SceneLoader::ApplyComponentFields(Component& c, const json& fields, const std::string& pointer,
                                       const Context& ctx, bool skipType) {
    JsonFieldReader reader(*this, fields, pointer, ctx.file, ctx.root);
    c.Reflect(reader);
    reader.CheckAllUsed(skipType);
}

// Builds one entry and everything under it. A prefab entry builds the prefab's root first, then
// lays the instance's properties, overrides, components and children over it, in that order; a
// plain entry creates the node itself.
Node* SceneLoader::BuildNode(const json& j, const std::string& pointer, Node* parent, const Context& ctxIn,
                             int depth) {
    if (!j.is_object()) {
        throw SceneError(ctxIn.file, pointer, "expected a node object");
    }
    // Depth grows by one for each prefab inside another, so one that contains itself fails at
    // depth 17 and does not recurse without end.
    if (depth > kMaxPrefabDepth) {
        throw SceneError(ctxIn.file, pointer, "prefabs nest too deep (a prefab that contains itself?)");
    }
    Node* node = nullptr;
    Context ctx = ctxIn;
    if (auto pit = j.find("prefab"); pit != j.end()) {
        if (!pit->is_string()) {
            throw SceneError(ctxIn.file, Ptr(pointer, "prefab"), "expected a prefab file name");
        }
        const std::string prefabFile = pit->get<std::string>();
        // Prefabs are named from the assets folder or from its scenes folder ("prefabs/x.json"
        // finds scenes/prefabs/x.json).
        const json* prefab = nullptr;
        if (AssetStore* store = m_world.assets()) {
            prefab = store->LoadJson(prefabFile);
            if (prefab == nullptr) {
                prefab = store->LoadJson("scenes/" + prefabFile);
            }
        }
        if (prefab == nullptr) {
            throw SceneError(ctxIn.file, Ptr(pointer, "prefab"),
                             "prefab file '" + prefabFile + "' not found");
        }
        if (!prefab->is_object() || !prefab->contains("root")) {
            throw SceneError(prefabFile, "", "expected an object with a \"root\" node");
        }
        // The prefab gets its own file name and a null root, so its errors name the prefab file
        // and its relative references start at its own root, wherever the instance is placed.
        node = BuildNode((*prefab)["root"], "/root", parent, Context{prefabFile, nullptr}, depth + 1);
        // The instance's own properties, written in the including file.
        ApplyNodeProperties(*node, j, pointer, ctxIn.file, true);
        // A load with no outer context uses the instance as its root, while an instance in a scene
        // keeps the scene's root for the fields written there.
        if (ctx.root == nullptr) {
            ctx.root = node;
        }
        if (auto oit = j.find("overrides"); oit != j.end()) {
            if (!oit->is_array()) {
                throw SceneError(ctxIn.file, Ptr(pointer, "overrides"), "expected a list");
            }
            // Overrides apply in list order, so a later one wins for the same property, and it can
            // also reach children added by an earlier one.
            for (std::size_t i = 0; i < oit->size(); ++i) {
                const json& o = (*oit)[i];
                const std::string op = Ptr(Ptr(pointer, "overrides"), i);
                if (!o.is_object() || !o.contains("path") || !o["path"].is_string()) {
                    throw SceneError(ctxIn.file, op, "expected {\"path\": ..., properties}");
                }
                // A relative path starts at the instance, so . is the prefab's root; children
                // listed beside the overrides are not built yet and cannot be found.
                Node* target = ResolvePath(node, o["path"].get<std::string>());
                if (target == nullptr) {
                    throw SceneError(ctxIn.file, Ptr(op, "path"),
                                     "no node '" + o["path"].get<std::string>() + "' in the prefab");
                }
                ApplyNodeProperties(*target, o, op, ctxIn.file, false);
                if (auto cit = o.find("components"); cit != o.end()) {
                    if (!cit->is_object()) {
                        throw SceneError(ctxIn.file, Ptr(op, "components"), "expected {\"Type\": {fields}}");
                    }
                    for (auto c = cit->begin(); c != cit->end(); ++c) {
                        Component* comp = nullptr;
                        // Takes the first component of that type on the node; the type name is the
                        // key, so there is no index to choose another.
                        for (std::size_t k = 0; k < target->componentCount(); ++k) {
                            if (target->GetComponentAt(k)->typeName() == c.key()) {
                                comp = target->GetComponentAt(k);
                                break;
                            }
                        }
                        const std::string cp = Ptr(Ptr(op, "components"), c.key());
                        if (comp == nullptr) {
                            throw SceneError(ctxIn.file, cp, "no component '" + c.key() + "' on that node");
                        }
                        if (!c.value().is_object()) {
                            throw SceneError(ctxIn.file, cp, "expected an object of fields");
                        }
                        // ctx is still the including file's, so relative references in these
                        // fields are looked up from its root and not from inside the prefab.
                        ApplyComponentFields(*comp, c.value(), cp, ctx, false);
                    }
                }
                // Children the instance adds to a node inside the prefab.
                if (auto chit = o.find("children"); chit != o.end()) {
                    BuildList(*chit, Ptr(op, "children"), target, ctx, depth);
                }
            }
        }
        // Components the instance adds to the prefab's root.
        if (auto cit = j.find("components"); cit != j.end()) {
            AddComponents(*node, *cit, Ptr(pointer, "components"), ctx);
        }
        // Fix the active state of the whole instance after its properties changed.
        std::function<void(Node&)> fix = [&fix](Node& n) {
            // A node goes before its children, since each reads its parent's finished state. An
            // override that turns off one node thus reaches everything below it.
            n.m_activeInHierarchy =
                n.m_activeSelf && n.m_parent != nullptr && n.m_parent->m_activeInHierarchy;
            for (auto& ch : n.m_children)
                fix(*ch);
        };
        fix(*node);
    } else {
        node = m_world.CreateNode("Node", parent);
        ApplyNodeProperties(*node, j, pointer, ctxIn.file, true);
        // The topmost node of a prefab or copy becomes the root for reference paths; scene entries
        // arrive with one and skip this.
        if (ctx.root == nullptr) {
            ctx.root = node;
        }
        if (auto cit = j.find("components"); cit != j.end()) {
            AddComponents(*node, *cit, Ptr(pointer, "components"), ctx);
        }
    }
    if (auto chit = j.find("children"); chit != j.end()) {
        BuildList(*chit, Ptr(pointer, "children"), node, ctx, depth);
    }
    return node;
}

void SceneLoader::BuildList(const json& list, const std::string& pointer, Node* parent, const Context& ctx,
                            int depth) {
    if (!list.is_array()) {
        throw SceneError(ctx.file, pointer, "expected a list");
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& entry = list[i];
        if (entry.is_object() && entry.contains("repeat")) {
            BuildRepeat(entry, Ptr(pointer, i), parent, ctx, depth);
        } else {
            BuildNode(entry, Ptr(pointer, i), parent, ctx, depth);
        }
    }
}

// Builds the entry once for each copy, then shifts, scales and numbers the result. Crate at [1, 0,
// 0] with count 3, step [2, 0, 0] and firstNumber 1 gives Crate1, Crate2 and Crate3 at x = 1, 3
// and 5.
void SceneLoader::BuildRepeat(const json& j, const std::string& pointer, Node* parent, const Context& ctx,
                              int depth) {
    std::int64_t firstNumber = 0;
    const std::vector<RepeatCopy> copies =
        ReadRepeat(j["repeat"], ctx.file, Ptr(pointer, "repeat"), firstNumber);
    json one = j;
    // Left in, the key would make ApplyNodeProperties refuse the copy.
    one.erase("repeat");
    for (std::size_t k = 0; k < copies.size(); ++k) {
        // Each copy is built whole: a prefab copy's references find its own nodes.
        Node* node = BuildNode(one, pointer, parent, ctx, depth);
        // The offset is added in the parent's space, so the entry's own rotation does not turn the
        // row.
        node->m_localPosition += copies[k].offset;
        node->m_localScale *= copies[k].scale;
        node->WorkOutShiftOnly();
        // References are resolved later, so a path to a copy must use the numbered name, such as
        // Crate2.
        node->m_name += std::to_string(firstNumber + static_cast<std::int64_t>(k));
    }
}

void SceneLoader::AddComponents(Node& node, const json& list, const std::string& pointer,
                                const Context& ctx) {
    if (!list.is_array()) {
        throw SceneError(ctx.file, pointer, "expected a list");
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& c = list[i];
        const std::string cp = Ptr(pointer, i);
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            throw SceneError(ctx.file, cp, "expected {\"type\": \"Name\", fields}");
        }
        const std::string type = c["type"].get<std::string>();
        // The component is on the node before its fields are read; if a field then fails, Abort
        // destroys it with the node.
        Component* comp = m_world.registry()->Create(type, node);
        if (comp == nullptr) {
            throw SceneError(ctx.file, Ptr(cp, "type"), "unknown component type '" + type + "'");
        }
        ApplyComponentFields(*comp, c, cp, ctx, true);
    }
}

// Walks a path part by part: a leading / starts at the scene root, otherwise the walk starts at
// context. From there #2/Lid means the third child and then its Lid; an empty path gives the start
// node itself. Null means not found, and the callers turn that into an error.
Node* SceneLoader::ResolvePath(Node* context, const std::string& pathIn) const {
    std::string_view path = pathIn;
    Node* current = context;
    if (!path.empty() && path.front() == '/') {
        current = &m_world.root();
        path.remove_prefix(1);
    }
    if (current == nullptr) {
        return nullptr;
    }
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Lets . name the current node and tolerates a doubled or trailing slash.
        if (part.empty() || part == ".") {
            continue;
        }
        // A leading # is taken as an index, so a node whose name begins with # cannot be reached
        // by name.
        if (part.front() == '#') {
            std::size_t index = 0;
            for (char ch : part.substr(1)) {
                if (ch < '0' || ch > '9') {
                    return nullptr;
                }
                index = index * 10 + static_cast<std::size_t>(ch - '0');
            }
            current = current->GetChild(index);
        } else {
            current = current->Find(part);
        }
        if (current == nullptr) {
            return nullptr;
        }
    }
    return current;
}

void SceneLoader::ResolvePending() {
    std::vector<PendingRef> pending;
    // Moved out first, so m_pending is empty while the callbacks run, and a later call does not
    // assign the same references twice.
    pending.swap(m_pending);
    for (std::size_t i = 0; i < pending.size(); ++i) {
        PendingRef& r = pending[i];
        Node* target = ResolvePath(r.context, r.path);
        if (target == nullptr) {
            SceneError error(r.file, r.pointer, "no node at '" + r.path + "'");
            m_pending = std::move(pending);  // the caller sees that resolution did not finish
            throw error;
        }
        try {
            r.assign(target);
        } catch (const SceneError&) {
            m_pending = std::move(pending);
            throw;
        }
    }
}

// ---- writing ----

json SceneLoader::Serialize(const Node& node) {
    std::function<json(const Node&)> write = [&](const Node& n) {
        json j;
        j["name"] = n.name();
        j["active"] = n.activeSelf();
        // Layer 0 and an empty tag are left out; on reading, a missing key leaves the new node's
        // value.
        if (n.layer() != 0)
            j["layer"] = n.layer();
        if (!n.tag().empty())
            j["tag"] = n.tag();
        j["position"] = WriteVec3(n.localPosition());
        j["rotation"] = WriteVec3(n.localEulerAngles());
        j["scale"] = WriteVec3(n.localScale());
        json comps = json::array();
        for (std::size_t i = 0; i < n.componentCount(); ++i) {
            Component* c = n.GetComponentAt(i);
            // A component marked as destroyed can still be in the list and must not come back to
            // life in a copy.
            if (c->isDestroyed()) {
                continue;
            }
            json cj;
            cj["type"] = std::string(c->typeName());
            // Takes node, the fixed top of the subtree, and not n, the node being written, because
            // reference paths are relative to the top.
            JsonFieldWriter writer(cj, node);
            c->Reflect(writer);
            comps.push_back(std::move(cj));
        }
        if (!comps.empty())
            j["components"] = std::move(comps);
        json children = json::array();
        for (std::size_t i = 0; i < n.childCount(); ++i) {
            if (!n.GetChild(i)->isDestroyed()) {
                children.push_back(write(*n.GetChild(i)));
            }
        }
        if (!children.empty())
            j["children"] = std::move(children);
        return j;
    };
    return write(node);
}

}  // namespace engine
