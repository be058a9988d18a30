#pragma once

#include "engine/physics/physics_world.h"
#include "engine/render/material_library.h"
#include "engine/tween/tweener.h"
#include "engine/ui/ui_event_system.h"

namespace engine {

class World;

// The facilities a game world runs with, as the game program gives them: collisions and
// triggers, tweens, the user interface's input, and the palette of materials from the world's
// assets ("materials/materials.json"). Make it after the world's assets are set and before a
// scene loads; it must go before the world does.
class WorldFacilities {
  public:
    explicit WorldFacilities(World& world);
    WorldFacilities(const WorldFacilities&) = delete;
    WorldFacilities& operator=(const WorldFacilities&) = delete;

    PhysicsWorld& physics() { return m_physics; }
    Tweener& tweener() { return m_tweener; }
    UiEventSystem& ui() { return m_ui; }
    MaterialLibrary& materials() { return m_materials; }

  private:
    PhysicsWorld m_physics;
    Tweener m_tweener;
    UiEventSystem m_ui;
    MaterialLibrary m_materials;
};

}  // namespace engine
