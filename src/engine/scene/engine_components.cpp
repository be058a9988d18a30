/*
 * Fills a component registry with the engine's built-in types, so that scene files can create them
 * by name.
 */
#include "engine/scene/engine_components.h"

#include "engine/particles/particle_system.h"
#include "engine/physics/box_collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_slider.h"
#include "engine/ui/ui_text.h"
#include "engine/ui/ui_text_input.h"

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
    // Add keys entries by name, so registering one of these names again later replaces the entry
    // made here. Each call also records the type's id and which update callbacks it overrides.
    registry.Add<BoxCollider>("BoxCollider");
    registry.Add<Camera>("Camera");
    registry.Add<MeshRenderer>("MeshRenderer");
    registry.Add<ParticleSystem>("ParticleSystem");
    registry.Add<Canvas>("Canvas");
    registry.Add<RectTransform>("RectTransform");
    registry.Add<UiText>("UiText");
    registry.Add<UiImage>("UiImage");
    registry.Add<UiButton>("UiButton");
    registry.Add<UiSlider>("UiSlider");
    registry.Add<UiTextInput>("UiTextInput");
}

}  // namespace engine
