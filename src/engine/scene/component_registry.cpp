/*
 * Looks up component types by scene-file name to build them on nodes, and keeps a separate
 * process-wide table from type id back to name, guarded by a mutex.
 */
#include "engine/scene/component_registry.h"

#include <mutex>

namespace engine {

namespace {
// Process-wide on purpose: a component type has one id and one name in every world.
std::mutex& NamesMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<std::uint32_t, std::string>& Names() {
    static std::unordered_map<std::uint32_t, std::string> names;
    return names;
}
}  // namespace

const ComponentRegistry::Entry* ComponentRegistry::Find(std::string_view name) const {
    auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : &it->second;
}

Component* ComponentRegistry::Create(std::string_view name, Node& node) const {
    const Entry* e = Find(name);
    if (e == nullptr) {
        return nullptr;
    }
    // The node takes ownership; the returned pointer only refers to the component.
    return node.AddComponent(e->create(), e->typeId, e->callbacks);
}

std::string_view ComponentRegistry::NameOfTypeId(std::uint32_t typeId) {
    std::lock_guard lock(NamesMutex());
    auto it = Names().find(typeId);
    // The view outlasts the lock: rehashing moves no element and nothing here erases one, though
    // naming the same id again rewrites its string.
    return it == Names().end() ? std::string_view{} : std::string_view(it->second);
}

void ComponentRegistry::RememberName(std::uint32_t typeId, const std::string& name) {
    std::lock_guard lock(NamesMutex());
    Names()[typeId] = name;
}

}  // namespace engine
