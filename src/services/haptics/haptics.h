#pragma once

namespace services {

enum class HapticPulse {
    Selection,  // a light tick: every button click
    Warning,    // a stronger buzz: a thief takes a package
};

const char* HapticPulseName(HapticPulse pulse);

// The device's vibration motor. Whether pulses are wanted at all (the player's vibration
// setting) is the caller's decision.
class Haptics {
  public:
    virtual ~Haptics() = default;
    virtual void Pulse(HapticPulse pulse) = 0;
};

}  // namespace services
