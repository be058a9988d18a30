/*
 * Animates the candy machine: Start looks up the parts and stores their rest positions, then
 * Update runs the base line and, once it is unlocked, turns and slides them by the factory's
 * speed.
 */
#include "game/factory/process_line_candy.h"

#include <cmath>

namespace game {

namespace {
constexpr engine::Vec3 kY{0.f, 1.f, 0.f};
constexpr engine::Vec3 kZ{0.f, 0.f, 1.f};
}  // namespace

void ProcessLineCandy::Start() {
    mixer = FindMachinePart("mixer");
    mixerPos = mixer != nullptr ? mixer->localPosition() : engine::Vec3(0.f);
    wheel = FindMachinePart("wheel");
    wheelPos = wheel != nullptr ? wheel->localPosition() : engine::Vec3(0.f);
    piston = FindMachinePart("piston");
    pistonPos = piston != nullptr ? piston->localPosition() : engine::Vec3(0.f);
    boxMakerPiston = FindMachinePart("candy_box_maker_piston");
    boxMakerPistonPos = boxMakerPiston != nullptr ? boxMakerPiston->localPosition() : engine::Vec3(0.f);
}

void ProcessLineCandy::Update() {
    ProcessLine::Update();
    // Tested again because the return inside ProcessLine::Update leaves just that method.
    if (!isUnlocked) {
        return;
    }
    const float s = AnimationSpeed();
    RotatePart(mixer, kY, 10.f * s);
    RotatePart(wheel, kZ, 10.f * s);
    RotatePart(boxMakerPiston, kY, -10.f * s);
    cosVal = AdvancePhase(cosVal);
    // The cosine swings the piston's z between -1.65 and -0.65, and the box maker piston's y
    // between 2.4 and 3.4.
    SetPartCoordinate(piston, pistonPos, 2, 0.5f * std::cos(cosVal) - 1.15f);
    SetPartCoordinate(boxMakerPiston, boxMakerPistonPos, 1, 0.5f * std::cos(cosVal) + 2.9f);
}

}  // namespace game
