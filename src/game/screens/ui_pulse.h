#pragma once

// A gentle pulse for what asks to be tapped (badges, offer buttons): while active, the element's
// scale swings between 1 and 1 + amplitude, `period` real seconds a swing; when it is shown it
// pops in from `popFrom` with a small overshoot over the first `popSeconds`.
//
// Scene fields: "amplitude", "period", "popFrom", "popSeconds".
#include "engine/scene/component.h"

namespace game {

class UiPulse : public engine::Component {
  public:
    float amplitude = 0.08f;
    float period = 1.2f;
    float popFrom = 0.6f;
    float popSeconds = 0.25f;

    void OnEnable() override;
    void Update() override;
    void Reflect(engine::FieldVisitor& v) override;

    // The scale `t` real seconds after the element was shown.
    float ScaleAt(double t) const;

  private:
    double m_shownFor = 0.0;
};

}  // namespace game
