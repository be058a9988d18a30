#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace engine {

// A sound asset as the audio layer knows it: its name, its file, the format of its samples and
// therefore how long it plays. Clips are made by the AudioClipLibrary and shared through SoundClip.
struct AudioClip {
    // The library name, e.g. "sfx/button_click" (assets/audio/sfx/button_click.wav).
    std::string name;
    std::filesystem::path path;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::uint64_t frameCount = 0;
    // Long clips (music) are streamed from their file instead of being held in memory.
    bool streamed = false;

    // Seconds of sound.
    double length() const {
        return sampleRate > 0 ? static_cast<double>(frameCount) / static_cast<double>(sampleRate) : 0.0;
    }
};

}  // namespace engine
