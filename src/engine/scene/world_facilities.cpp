/*
 * Builds physics, tweens, interface input and materials around one world, then fills the materials
 * from that world's assets.
 */
#include "engine/scene/world_facilities.h"

#include "engine/assets/asset_store.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace engine {

WorldFacilities::WorldFacilities(World& world)
    : m_physics(world), m_tweener(world), m_ui(world), m_materials(&world) {
    // Checked once, here: assets set on the world later do not trigger this load.
    if (world.assets() != nullptr) {
        m_materials.LoadFile(*world.assets(), "materials/materials.json");
    } else {
        log::Warn("no assets: the renderers draw in the default material");
    }
}

}  // namespace engine
