#pragma once

// A hook for measurement tools loaded into the game (the allocation counter of tools/alloc-count):
// the game reports the end of each frame with the game time. Without such a tool nothing is linked
// to it and the call is a test of a null address.
extern "C" void beltbay_frame_end(double gameSeconds) __attribute__((weak));

namespace engine {

inline void ReportFrameEnd(double gameSeconds) {
    if (beltbay_frame_end != nullptr) {
        beltbay_frame_end(gameSeconds);
    }
}

}  // namespace engine
