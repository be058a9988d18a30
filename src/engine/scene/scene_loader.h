#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/world.h"

namespace engine {

// A scene or prefab file that cannot be used, with where the fault is.
class SceneError : public std::runtime_error {
  public:
    SceneError(std::string file, std::string pointer, const std::string& message)
        : std::runtime_error(message), file(std::move(file)), pointer(std::move(pointer)) {}
    std::string file;
    std::string pointer;  // a JSON pointer into the file ("/nodes/0/components/1/speed")
};

// Builds node trees from scene and prefab files (JSON) and copies live subtrees.
//
// A node: {"name", "active", "layer", "tag", "position": [x,y,z], "rotation": [x,y,z] (Euler degrees),
//          "scale": [x,y,z] or a number, "components": [{"type": "Name", field: value, ...}],
//          "children": [nodes]}
// A prefab instance: {"prefab": "prefabs/x.json", any node property to set on the prefab's root,
//          "components": [components to add to the prefab's root],
//          "overrides": [{"path": "Child/Grandchild", node properties,
//                         "components": {"Type": {field: value}}}],
//          "children": [extra children]}
//          (an override may add "children" to the node it names, after the ones it has).
// A repeat, in any list of nodes: a node or prefab instance with "repeat": {"count": N, "step":
//          [dx,dy,dz]} stands for a row of N copies, each one step further on (without a step,
//          N copies in one place: the copies of a pool); with "repeat":
//          {"at": [[dx,dy,dz], [dx,dy,dz,s], ...]} for one copy per entry, moved by it and scaled by
//          its s. Copies are named after the entry with their number appended, counted from 0 or
//          from "firstNumber". Decoration written once instead of a hundred times.
// A scene file: {"nodes": [nodes]}; a prefab file: {"root": node}, named from the assets folder or
// from its scenes folder ("prefabs/x.json" finds scenes/prefabs/x.json).
// References to other nodes are paths written relative to the root of the file they stand in
// ("Model/Unit1", "#0/#2" by child indices, "." for that root itself, a leading "/" for the scene
// root); components are referenced through their node's path.
class SceneLoader {
  public:
    explicit SceneLoader(World& world) : m_world(world) {}

    // Loads every node of a scene file under the scene root. False (with one error line) when
    // the file is missing or malformed; nothing of it stays in the scene then.
    bool LoadScene(const std::string& file);
    Node* InstantiatePrefab(const std::string& file, Node* parent);
    Node* CloneSubtree(const Node& original, Node* parent);

    // Writes a live subtree in the node form above (references inside it relative to it).
    static nlohmann::json Serialize(const Node& node);

  private:
    struct PendingRef {
        Node* context;
        std::string path;
        std::string file;
        std::string pointer;
        std::function<void(Node*)> assign;
    };
    struct Context {
        std::string file;
        Node* root;  // where the file's relative paths start
    };

    Node* BuildNode(const nlohmann::json& j, const std::string& pointer, Node* parent, const Context& ctx,
                    int depth);
    // A list of nodes, repeats expanded.
    void BuildList(const nlohmann::json& list, const std::string& pointer, Node* parent, const Context& ctx,
                   int depth);
    void BuildRepeat(const nlohmann::json& j, const std::string& pointer, Node* parent, const Context& ctx,
                     int depth);
    void ApplyNodeProperties(Node& node, const nlohmann::json& j, const std::string& pointer,
                             const std::string& file, bool allowStructure);
    void ApplyComponentFields(Component& c, const nlohmann::json& fields, const std::string& pointer,
                              const Context& ctx, bool skipType);
    void AddComponents(Node& node, const nlohmann::json& list, const std::string& pointer,
                       const Context& ctx);
    void ResolvePending();
    Node* ResolvePath(Node* context, const std::string& path) const;
    Node* Finish(Node* built);  // resolve references, then awaken the new components
    void Begin();
    void Abort(Node* parent, std::size_t firstNew);  // undo a failed build

    World& m_world;
    std::vector<PendingRef> m_pending;
    friend class JsonFieldReader;
};

}  // namespace engine
