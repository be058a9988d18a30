/*
 * Gathers the pools below the object once and passes each request to one of them, drawn with the
 * world's random generator.
 */
#include "game/world/random_pool_group.h"

#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "game/world/game_object_pool.h"

namespace game {

void RandomPoolGroup::Start() {
    CollectPools();
}

void RandomPoolGroup::CollectPools() {
    // Start may run after GetObject has already collected, so the list is rebuilt from empty.
    childPools.clear();
    node().GetComponentsInChildren<GameObjectPool>(childPools);
    m_collected = true;
}

engine::Node* RandomPoolGroup::GetObject() {
    if (!m_collected) {
        CollectPools();  // asked before its first update
    }
    if (childPools.empty()) {
        engine::log::Error("{} has no object pools below it", node().name());
        return nullptr;
    }
    // The upper bound is exclusive: three pools give 0, 1 or 2.
    const int pick = world().random().Range(0, static_cast<int>(childPools.size()));
    return childPools[static_cast<std::size_t>(pick)]->GetInstance(engine::Vec3(0.f));
}

}  // namespace game
