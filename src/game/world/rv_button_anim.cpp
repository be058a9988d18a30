/*
 * Drives the object's width and height from one cosine, advanced by a fixed step each frame.
 */
#include "game/world/rv_button_anim.h"

#include <cmath>

#include "engine/scene/node.h"

namespace game {

void RVButtonAnim::Reflect(engine::FieldVisitor& v) {
    v.Ref("thisTrans", thisTrans);
}

void RVButtonAnim::Awake() {
    if (thisTrans == nullptr) {
        thisTrans = &node();
    }
}

void RVButtonAnim::Update() {
    cosVal += 0.1f;
    // A float in the millions can no longer take a 0.1 step, and the swing would freeze.
    if (cosVal > 100000.f) {
        cosVal = 0.f;
    }
    const float c = std::cos(cosVal);
    engine::Vec3 scale = thisTrans->localScale();
    // At c = 1 the scale is 1.075 by 1.15, at c = -1 it is 1.125 by 1.05.
    scale.x = 1.1f - 0.025f * c;
    scale.y = 1.1f + 0.05f * c;
    thisTrans->SetLocalScale(scale);
}

}  // namespace game
