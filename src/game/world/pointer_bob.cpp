#include "game/world/pointer_bob.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/scene/fields.h"
#include "engine/scene/node.h"
#include "engine/scene/world.h"

namespace game {

void PointerBob::Reflect(engine::FieldVisitor& v) {
    v.Field("height", height);
    v.Field("period", period);
    v.Field("spinSpeed", spinSpeed);
}

void PointerBob::Awake() {
    m_rest = node().localPosition();
    m_restAngles = node().localEulerAngles();
}

void PointerBob::Update() {
    const double t = world().time().unscaledTime();
    // From its place up to `height` and back: a smooth bounce that never dips below the place.
    const float phase = period > 0.f ? static_cast<float>(std::fmod(t / period, 1.0)) : 0.f;
    const float rise = 0.5f * height * (1.f - std::cos(glm::two_pi<float>() * phase));
    node().SetLocalPosition(m_rest + engine::Vec3(0.f, rise, 0.f));
    const float turn = static_cast<float>(std::fmod(t * spinSpeed, 360.0));
    node().SetLocalEulerAngles(m_restAngles + engine::Vec3(0.f, turn, 0.f));
}

}  // namespace game
