#pragma once

// Keeps a marker lively: the object bobs up and down around where the scene put it and turns
// slowly about its vertical axis. It runs on real time, so a marker over a frozen world still
// moves and the player's eye finds it.
//
// Scene fields: "height" (how far it rises above its place, in units), "period" (seconds per
// bob), "spinSpeed" (degrees per second about the vertical axis).
#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace game {

class PointerBob : public engine::Component {
  public:
    float height = 1.5f;
    float period = 0.9f;
    float spinSpeed = 90.f;

    void Awake() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

  private:
    engine::Vec3 m_rest{0.f};
    engine::Vec3 m_restAngles{0.f};
};

}  // namespace game
