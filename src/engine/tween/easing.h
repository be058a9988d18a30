#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// Easing curves of tweens: the share of the way from start to target at time fraction t.
//   OutExpo (the default): fast start, slowing down exponentially: 1 - 2^(-10 t).
//   Spring: overshoots the target and settles back, a damped swing: 1 - (1 - t)^3 cos(2.5 pi t).
//   Linear: t.
// Every curve starts at 0; at t = 1 a tween lands exactly on its target.
enum class Ease : std::uint8_t { OutExpo, Spring, Linear };

float EaseValue(Ease ease, float t);

// "easeOutExpo" / "outExpo", "spring", "linear" (any case); false for another name.
bool ParseEase(std::string_view name, Ease& out);

}  // namespace engine
