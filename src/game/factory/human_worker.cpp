/*
 * Sets the figure's local height each frame to 0.1 x cos + 1.1, between 1.0 and 1.2, once Start
 * has stored its node.
 */
#include "game/factory/human_worker.h"

#include <cmath>

#include "engine/scene/world.h"

namespace game {

void HumanWorker::Start() {
    thisTrans = &node();
}

void HumanWorker::Update() {
    if (thisTrans == nullptr) {
        return;
    }
    cosVal += 0.1f;
    if (cosVal > 100000.f) {
        cosVal = 0.f;
    }
    engine::Vec3 scale = thisTrans->localScale();
    scale.y = 0.1f * std::cos(cosVal) + 1.1f;
    thisTrans->SetLocalScale(scale);
}

}  // namespace game
