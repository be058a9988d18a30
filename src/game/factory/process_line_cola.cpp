/*
 * Animates the cola machine from one shared phase, after the base class has handled production and
 * boost, and keeps the parts at rest until the line is unlocked.
 */
#include "game/factory/process_line_cola.h"

#include <cmath>

namespace game {

void ProcessLineCola::Start() {
    boxPart = FindMachinePart("box_making_moving_part");
    boxPartPos = boxPart != nullptr ? boxPart->localPosition() : engine::Vec3(0.f);
    boxPart1 = FindMachinePart("box_making_moving_part_1");
    boxPart1Pos = boxPart1 != nullptr ? boxPart1->localPosition() : engine::Vec3(0.f);
    piston = FindMachinePart("cola_machine_piston");
    pistonPos = piston != nullptr ? piston->localPosition() : engine::Vec3(0.f);
}

void ProcessLineCola::Update() {
    ProcessLine::Update();
    if (!isUnlocked) {
        return;
    }
    cosVal = AdvancePhase(cosVal);
    // The two halves mirror each other: z runs -2 to 0 for one and 2 to 0 for the other, both
    // reaching 0 when the cosine is -1.
    SetPartCoordinate(boxPart, boxPartPos, 2, -1.f - std::cos(cosVal));
    SetPartCoordinate(boxPart1, boxPart1Pos, 2, std::cos(cosVal) + 1.f);
    SetPartCoordinate(piston, pistonPos, 1, 0.75f * std::cos(cosVal) + 4.25f);
}

}  // namespace game
