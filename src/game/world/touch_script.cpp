/*
 * Turns the first touch into published node pointers: Update reads its phase, HitUnderFirstTouch
 * casts the ray, and the results go to fields that others poll. currObj carries the node hit at
 * the press over to the lift, where the two are compared.
 */
#include "game/world/touch_script.h"

#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/render/camera.h"
#include "engine/scene/fields.h"
#include "engine/scene/node.h"

namespace game {

namespace {
// As far as a tap ray can reach.
constexpr float kTapRayLength = 2147483648.f;
}  // namespace

void TouchScript::ResetPublished() {
    engine::StateTable::Current().Get<TouchScriptPublished>() = TouchScriptPublished{};
}

void TouchScript::Awake() {
    RegisterInstance(this);
}

void TouchScript::OnDestroy() {
    UnregisterInstance(this);
}

void TouchScript::Reflect(engine::FieldVisitor& v) {
    v.Field("MultiplatformTouch", MultiplatformTouch);
    v.Field("touchLayer", touchLayer);
}

// Reads touch 0, so at least one touch must exist. The result is null without a main camera or
// physics, and when the ray hits nothing on touchLayer.
engine::Node* TouchScript::HitUnderFirstTouch() const {
    engine::World& w = world();
    const engine::Camera* camera = engine::Camera::main(w);
    const engine::PhysicsWorld* physics = engine::PhysicsWorld::Of(w);
    if (camera == nullptr || physics == nullptr) {
        return nullptr;
    }
    engine::RaycastHit hit;
    // Sensor volumes (a route's entry sensor) never take a tap.
    if (!physics->ScreenPointRaycast(*camera, w.input().GetTouch(0).position, kTapRayLength, touchLayer, &hit,
                                     engine::QueryTriggers::Ignore)) {
        return nullptr;
    }
    return hit.node;
}

void TouchScript::Update() {
    if (isPopupPresent) {
        return;
    }
    const engine::Input& input = world().input();
    // Every finger on the screen handles the first touch, so several fingers give the same result.
    for (int i = 0; i < input.touchCount(); ++i) {
        switch (input.GetTouch(0).phase) {
            case engine::TouchPhase::Began: {
                TouchedObject = nullptr;
                ClickedObject = nullptr;
                if (engine::Node* hit = HitUnderFirstTouch()) {
                    TouchingObject = hit;
                    currObj = hit;
                }
                break;
            }
            case engine::TouchPhase::Ended: {
                // Cleared before the ray is cast, so a lift over empty space ends the hold too.
                TouchingObject = nullptr;
                if (engine::Node* hit = HitUnderFirstTouch()) {
                    TouchedObject = hit;
                    // Pressing on A and lifting on B sets TouchedObject to B and leaves
                    // ClickedObject null.
                    if (hit == currObj) {
                        ClickedObject = hit;
                    }
                }
                break;
            }
            // Other phases change nothing: TouchingObject stays the node of the press even if the
            // finger slides off it.
            default:
                break;
        }
    }
}

}  // namespace game
