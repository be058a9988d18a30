/*
 * Squashes the object on frames divisible by its period and leaves the return to a tween; Start
 * has to run first, as it sets the target and makes the period usable.
 */
#include "game/world/object_random_shake.h"

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"
#include "engine/tween/tween.h"

namespace game {

void ObjectRandomShake::Reflect(engine::FieldVisitor& v) {
    v.Field("isShakeEnabled", isShakeEnabled);
    v.Field("repeatTimeOut", repeatTimeOut);
}

void ObjectRandomShake::Start() {
    trans = &node();
    if (repeatTimeOut <= 0) {
        engine::log::Warn("ObjectRandomShake \"{}\": period {} is not positive; 100 frames are used",
                          node().name(), repeatTimeOut);
        // Update takes a remainder by this value, and a remainder by zero is undefined.
        repeatTimeOut = 100;
    }
}

void ObjectRandomShake::Update() {
    if (!isShakeEnabled || trans == nullptr) {
        return;
    }
    // The world's frame count is shared, so objects with equal periods squash on the same frames.
    if (time().frameCount() % static_cast<std::uint64_t>(repeatTimeOut) != 0) {
        return;
    }
    trans->SetLocalScale({kSquash, kSquash, 1.f});
    engine::Tween::ScaleTo(*trans, {1.f, 1.f, 1.f}, kSpringSeconds, engine::Space::Local,
                           engine::Ease::Spring, engine::TimeMode::Real);
}

}  // namespace game
