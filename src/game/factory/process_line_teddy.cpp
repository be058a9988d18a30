/*
 * Animates the teddy machine: Start finds five parts and their rest positions, and Update slides
 * them on one phase after the base class has run production and boost. Nothing moves until the
 * line is unlocked.
 */
#include "game/factory/process_line_teddy.h"

#include <cmath>

namespace game {

void ProcessLineTeddy::Start() {
    boxPart = FindMachinePart("box_maker_machine_moving_part");
    boxPartPos = boxPart != nullptr ? boxPart->localPosition() : engine::Vec3(0.f);
    teddyPart = FindMachinePart("teddy_making_machine_moving_part");
    teddyPartPos = teddyPart != nullptr ? teddyPart->localPosition() : engine::Vec3(0.f);
    piston = FindMachinePart("teddy_making_machine_piston");
    pistonPos = piston != nullptr ? piston->localPosition() : engine::Vec3(0.f);
    piston1 = FindMachinePart("teddy_making_machine_piston (1)");
    piston1Pos = piston1 != nullptr ? piston1->localPosition() : engine::Vec3(0.f);
    piston2 = FindMachinePart("teddy_making_machine_piston (2)");
    piston2Pos = piston2 != nullptr ? piston2->localPosition() : engine::Vec3(0.f);
}

void ProcessLineTeddy::Update() {
    ProcessLine::Update();
    if (!isUnlocked) {
        return;
    }
    cosVal = AdvancePhase(cosVal);
    // Here z stays between -2.4 and -2.0, and the teddy part's y between 0.3 and 2.0.
    SetPartCoordinate(boxPart, boxPartPos, 2, 0.2f * std::cos(cosVal) - 2.2f);
    SetPartCoordinate(teddyPart, teddyPartPos, 1, 0.85f * std::cos(cosVal) + 1.15f);
    // The three pistons share the range 4.0 to 5.0 but are offset by 0.3, 0 and 0.6 rad, so
    // piston2 leads, piston follows and piston1 comes last.
    SetPartCoordinate(piston, pistonPos, 1, 0.5f * std::cos(cosVal + 0.3f) + 4.5f);
    SetPartCoordinate(piston1, piston1Pos, 1, 0.5f * std::cos(cosVal) + 4.5f);
    SetPartCoordinate(piston2, piston2Pos, 1, 0.5f * std::cos(cosVal + 0.6f) + 4.5f);
}

}  // namespace game
