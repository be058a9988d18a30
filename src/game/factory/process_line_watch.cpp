/*
 * Drives two machine parts from one shared phase: Start stores each part's rest position, and
 * Update advances the phase once per call and sets both heights from its cosine, but only while
 * the line is unlocked.
 */
#include "game/factory/process_line_watch.h"

#include <cmath>

namespace game {

void ProcessLineWatch::Start() {
    watchPart = FindMachinePart("watch_making_machine_moving_part");
    watchPartPos = watchPart != nullptr ? watchPart->localPosition() : engine::Vec3(0.f);
    boxPart = FindMachinePart("watch_box_making_machine_moving_part");
    boxPartPos = boxPart != nullptr ? boxPart->localPosition() : engine::Vec3(0.f);
}

void ProcessLineWatch::Update() {
    ProcessLine::Update();
    if (!isUnlocked) {
        return;
    }
    cosVal = AdvancePhase(cosVal);
    // With the cosine between -1 and 1, this runs from 2.64 to 3.64, the next from 0 to 1.
    SetPartCoordinate(watchPart, watchPartPos, 1, 0.5f * std::cos(cosVal) + 3.14f);
    SetPartCoordinate(boxPart, boxPartPos, 1, 0.5f * std::cos(cosVal) + 0.5f);
}

}  // namespace game
