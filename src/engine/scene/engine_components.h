#pragma once

namespace engine {

class ComponentRegistry;

// Registers the engine's own component types under their scene-file names: "BoxCollider",
// "Camera", "MeshRenderer", "ParticleSystem". The game's registration calls this first.
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
