#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

// Makes every game component type known to scene files by its class name.
void RegisterGameComponents(engine::ComponentRegistry& registry);

}  // namespace game
