/*
 * Counts frames down and flips the renderers gathered in Start each time the count runs out.
 */
#include "game/world/simple_blinker.h"

#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"

namespace game {

void SimpleBlinker::Reflect(engine::FieldVisitor& v) {
    v.Field("isActive", isActive);
    v.Field("blinkInterval", blinkInterval);
}

void SimpleBlinker::Start() {
    node().GetComponentsInChildren(thisRenderers, true);
}

void SimpleBlinker::EnableBlinker() {
    if (!isActive) {
        isActive = true;
        // A full interval passes before the first flip after switching on.
        blinkFlipTimer = blinkInterval;
    }
}

void SimpleBlinker::DisableBlinker() {
    if (isActive) {
        isActive = false;
        // Only the renderers change; isInvisible keeps its value, so the next flip carries on from
        // it.
        ShowRenderers(true);
    }
}

void SimpleBlinker::ShowRenderers(bool shown) {
    for (engine::MeshRenderer* renderer : thisRenderers) {
        renderer->SetEnabled(shown);
    }
}

void SimpleBlinker::Update() {
    if (!isActive) {
        return;
    }
    --blinkFlipTimer;
    // With an interval of 3 the timer goes 2, 1, 0, -1, so the flip comes on the fourth frame.
    if (blinkFlipTimer < 0) {
        isInvisible = !isInvisible;
        ShowRenderers(!isInvisible);
        blinkFlipTimer = blinkInterval;
    }
}

}  // namespace game
