/*
 * Opens a rumble-capable SDL haptic device and plays pulses on it, or falls back to a recorder.
 * The opened device and the started subsystem pass to the returned object, whose destructor
 * releases both.
 */
#include "platform/sdl/sdl_haptics.h"

#include <SDL2/SDL.h>

#include "engine/core/log.h"
#include "services/haptics/recording_haptics.h"

namespace engine {

std::unique_ptr<services::Haptics> SdlHaptics::Open() {
    if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) {
        log::Info("haptics: no haptic support ({}); pulses are recorded", SDL_GetError());
        return std::make_unique<services::RecordingHaptics>();
    }
    for (int i = 0; i < SDL_NumHaptics(); ++i) {
        SDL_Haptic* device = SDL_HapticOpen(i);
        if (device == nullptr) {
            continue;
        }
        // Supporting rumble is not enough: SDL needs the rumble effect initialised before it can
        // be played. A device failing either test is closed and the search goes on.
        if (SDL_HapticRumbleSupported(device) == SDL_TRUE && SDL_HapticRumbleInit(device) == 0) {
            log::Info("haptics: {}", SDL_HapticName(i) != nullptr ? SDL_HapticName(i) : "device");
            return std::unique_ptr<services::Haptics>(new SdlHaptics(device));
        }
        SDL_HapticClose(device);
    }
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    log::Info("haptics: no vibration device; pulses are recorded");
    return std::make_unique<services::RecordingHaptics>();
}

SdlHaptics::~SdlHaptics() {
    SDL_HapticClose(m_device);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
}

// Warning plays at strength 0.8 for 150 ms; other pulses play at 0.25 for 20 ms. A failed pulse is
// only logged.
void SdlHaptics::Pulse(services::HapticPulse pulse) {
    const bool warning = pulse == services::HapticPulse::Warning;
    if (SDL_HapticRumblePlay(m_device, warning ? 0.8f : 0.25f, warning ? 150u : 20u) != 0) {
        log::Debug("haptics: pulse not played ({})", SDL_GetError());
    }
}

}  // namespace engine
