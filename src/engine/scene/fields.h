#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class Node;
class Component;

// Walks the fields a component exposes to scene files. The same Reflect() of a component serves
// loading from a scene file, writing it back and copying a live subtree.
class FieldVisitor {
  public:
    virtual ~FieldVisitor() = default;

    virtual void Field(std::string_view name, bool& value) = 0;
    virtual void Field(std::string_view name, int& value) = 0;
    virtual void Field(std::string_view name, float& value) = 0;
    virtual void Field(std::string_view name, double& value) = 0;
    virtual void Field(std::string_view name, std::string& value) = 0;
    virtual void Field(std::string_view name, Vec2& value) = 0;
    virtual void Field(std::string_view name, Vec3& value) = 0;
    virtual void Field(std::string_view name, Color& value) = 0;
    virtual void Field(std::string_view name, std::vector<std::string>& value) = 0;
    virtual void Field(std::string_view name, std::vector<int>& value) = 0;
    virtual void Field(std::string_view name, std::vector<float>& value) = 0;
    virtual void Field(std::string_view name, std::vector<Vec3>& value) = 0;

    // A reference to another node. `assign` receives the resolved node (possibly later, once the
    // whole file is built); `current` is the present value, used when writing.
    virtual void NodeRef(std::string_view name, Node* current, std::function<void(Node*)> assign) = 0;
    // A reference to a component of a given type on a referenced node.
    virtual void ComponentRef(std::string_view name, Component* current,
                              std::function<Component*(Node&)> find,
                              std::function<void(Component*)> assign) = 0;
    // Lists of references: `current` is the present list, `assign` receives the resolved one.
    virtual void NodeRefList(std::string_view name, const std::vector<Node*>& current,
                             std::function<void(std::vector<Node*>)> assign) = 0;

    // Convenience front ends for the typed pointers components hold.
    void Ref(std::string_view name, Node*& node) {
        NodeRef(name, node, [&node](Node* n) { node = n; });
    }
    template <typename T>
    void Ref(std::string_view name, T*& comp) requires(std::is_base_of_v<Component, T>) {
        ComponentRef(
            name, comp, [](Node& n) -> Component* { return FindOn<T>(n); },
            [&comp](Component* c) { comp = static_cast<T*>(c); });
    }
    void Ref(std::string_view name, std::vector<Node*>& nodes) {
        NodeRefList(name, nodes, [&nodes](std::vector<Node*> v) { nodes = std::move(v); });
    }
    template <typename T>
    void Ref(std::string_view name, std::vector<T*>& comps) requires(std::is_base_of_v<Component, T>) {
        std::vector<Node*> current;
        current.reserve(comps.size());
        for (T* c : comps) {
            current.push_back(c != nullptr ? NodeOf(*c) : nullptr);
        }
        NodeRefList(name, current, [&comps](std::vector<Node*> v) {
            comps.clear();
            for (Node* n : v) {
                comps.push_back(n != nullptr ? FindOn<T>(*n) : nullptr);
            }
        });
    }

  private:
    template <typename T>
    static T* FindOn(Node& n);
    static Node* NodeOf(Component& c);
};

}  // namespace engine
