#include "engine/core/state_table.h"

namespace engine {

StateTable& StateTable::Spare() {
    thread_local StateTable spare;
    return spare;
}

void StateTable::Clear() {
    // An object's destructor may reach the table again (a pool's list, a flag): each slot is
    // emptied before its object goes.
    while (!m_made.empty()) {
        const auto [id, destroy] = m_made.back();
        m_made.pop_back();
        void* object = m_slots[id];
        m_slots[id] = nullptr;
        destroy(object);
    }
}

void* StateTable::Make(std::size_t id, void* object, void (*destroy)(void*)) {
    if (id >= m_slots.size()) {
        m_slots.resize(id + 1, nullptr);
    }
    m_slots[id] = object;
    m_made.emplace_back(id, destroy);
    return object;
}

}  // namespace engine
