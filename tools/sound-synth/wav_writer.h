#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace soundsynth {

// Writes samples in -1..1 as a mono 16-bit PCM WAVE file (values outside are clipped).
class WavWriter {
  public:
    static bool WriteMono16(const std::filesystem::path& path, const std::vector<float>& samples,
                            int sampleRate, std::string& error);
};

}  // namespace soundsynth
