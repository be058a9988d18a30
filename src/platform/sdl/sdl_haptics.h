#pragma once

#include <memory>

#include "services/haptics/haptics.h"

struct _SDL_Haptic;

namespace engine {

// The vibration motor through SDL's haptic devices (a phone's motor, a game pad's rumble).
// Selection is a short light tick, Warning a longer strong buzz.
class SdlHaptics final : public services::Haptics {
  public:
    // Opens the first haptic device that can rumble. Where there is none, logs one line and returns
    // a services::RecordingHaptics instead, which keeps the pulses.
    static std::unique_ptr<services::Haptics> Open();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

    void Pulse(services::HapticPulse pulse) override;

  private:
    explicit SdlHaptics(_SDL_Haptic* device) : m_device(device) {}
    _SDL_Haptic* m_device;
};

}  // namespace engine
