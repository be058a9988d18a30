/*
 * Animates the cheese machine: Start finds the parts, and Update runs production and boost in the
 * base class before moving them, which it does once the line is unlocked.
 */
#include "game/factory/process_line_cheese.h"

#include <cmath>

namespace game {

namespace {
constexpr engine::Vec3 kY{0.f, 1.f, 0.f};
constexpr engine::Vec3 kZ{0.f, 0.f, 1.f};
}  // namespace

void ProcessLineCheese::Start() {
    boxMakerWheel = FindMachinePart("box_maker_machine_wheel");
    boxMakerWheelPos = boxMakerWheel != nullptr ? boxMakerWheel->localPosition() : engine::Vec3(0.f);
    mixer = FindMachinePart("mixer");
    mixerPos = mixer != nullptr ? mixer->localPosition() : engine::Vec3(0.f);
    wheel = FindMachinePart("wheel");
    wheelPos = wheel != nullptr ? wheel->localPosition() : engine::Vec3(0.f);
    movingPart = FindMachinePart("moving_machine_part");
    movingPartPos = movingPart != nullptr ? movingPart->localPosition() : engine::Vec3(0.f);
}

void ProcessLineCheese::Update() {
    ProcessLine::Update();
    if (!isUnlocked) {
        return;
    }
    const float s = AnimationSpeed();
    // The angles are degrees per frame: at speed 0.1 a part turns 1 degree. The minus sign turns
    // the second wheel against the first.
    RotatePart(boxMakerWheel, kZ, 10.f * s);
    RotatePart(mixer, kY, 10.f * s);
    RotatePart(wheel, kZ, -10.f * s);
    cosVal = AdvancePhase(cosVal);
    // Height runs from 1.25 - 0.85 = 0.4 up to 2.1.
    SetPartCoordinate(movingPart, movingPartPos, 1, 0.85f * std::cos(cosVal) + 1.25f);
}

}  // namespace game
