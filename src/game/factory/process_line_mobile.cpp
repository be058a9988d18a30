/*
 * Animates the mobile machine: four parts found in Start follow one phase, advanced in Update
 * after the base class has run production and boost, and once the line is unlocked.
 */
#include "game/factory/process_line_mobile.h"

#include <cmath>

namespace game {

void ProcessLineMobile::Start() {
    boxPart1 = FindMachinePart("box_making_moving_part_1");
    boxPart1Pos = boxPart1 != nullptr ? boxPart1->localPosition() : engine::Vec3(0.f);
    boxPart2 = FindMachinePart("box_making_moving_part_2");
    boxPart2Pos = boxPart2 != nullptr ? boxPart2->localPosition() : engine::Vec3(0.f);
    mobilePart1 = FindMachinePart("mobile_making_moving_part_1");
    mobilePart1Pos = mobilePart1 != nullptr ? mobilePart1->localPosition() : engine::Vec3(0.f);
    mobilePart2 = FindMachinePart("mobile_making_moving_part_2");
    mobilePart2Pos = mobilePart2 != nullptr ? mobilePart2->localPosition() : engine::Vec3(0.f);
}

void ProcessLineMobile::Update() {
    ProcessLine::Update();
    if (!isUnlocked) {
        return;
    }
    cosVal = AdvancePhase(cosVal);
    SetPartCoordinate(boxPart1, boxPart1Pos, 1, 0.2f * std::cos(cosVal) + 2.9f);
    // The added 0.5 rad puts this stamper slightly ahead of the first; both move between 2.7 and
    // 3.1.
    SetPartCoordinate(boxPart2, boxPart2Pos, 1, 0.2f * std::cos(cosVal + 0.5f) + 2.9f);
    // The slide's z covers -0.15 to 2.85, and the press below moves between 0.75 and 2.75 in y.
    SetPartCoordinate(mobilePart1, mobilePart1Pos, 2, 1.5f * std::cos(cosVal) + 1.35f);
    SetPartCoordinate(mobilePart2, mobilePart2Pos, 1, std::cos(cosVal) + 1.75f);
}

}  // namespace game
