#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>

namespace engine {

// The format of a RIFF/WAVE file, read from its header without loading the samples.
// Accepted: PCM (8, 16, 24, 32 bits), IEEE float (32, 64 bits) and their WAVE_FORMAT_EXTENSIBLE
// forms, 1 to 8 channels. A data chunk that claims more bytes than the file holds counts only
// the bytes that are there.
struct WavInfo {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    std::uint64_t frameCount = 0;

    double length() const {
        return sampleRate > 0 ? static_cast<double>(frameCount) / static_cast<double>(sampleRate) : 0.0;
    }

    // Reads `size` bytes of WAVE data from `in` (positioned at the "RIFF" tag). Empty, with the
    // reason in `error`, when the data is not a WAVE file this layer can play.
    static std::optional<WavInfo> Read(std::istream& in, std::uint64_t size, std::string& error);
    static std::optional<WavInfo> ReadFile(const std::filesystem::path& path, std::string& error);
};

}  // namespace engine
