#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/scene/node.h"

namespace engine {

// Component types that scene files may name, with how to make one.
class ComponentRegistry {
  public:
    struct Entry {
        std::string name;
        std::function<std::unique_ptr<Component>()> create;
        std::uint32_t typeId = 0;
        std::uint8_t callbacks = 0;
    };

    template <typename T>
    void Add(std::string name) {
        static_assert(std::is_base_of_v<Component, T>);
        Entry e{name, [] { return std::make_unique<T>(); }, ComponentTypeIdOf(typeid(T)), CallbacksOf<T>()};
        RememberName(e.typeId, name);
        m_entries[std::move(name)] = std::move(e);
    }

    const Entry* Find(std::string_view name) const;
    // Creates a registered component on `node`; null for an unknown name.
    Component* Create(std::string_view name, Node& node) const;

    // The scene-file name of a registered type id; empty when unregistered.
    static std::string_view NameOfTypeId(std::uint32_t typeId);

  private:
    static void RememberName(std::uint32_t typeId, const std::string& name);
    std::map<std::string, Entry, std::less<>> m_entries;
};

}  // namespace engine
