/*
 * Finds the sample format and length of a WAVE stream by walking its chunks, without reading the
 * samples. Read() checks the 12-byte RIFF header, takes the format from its chunk, skips the
 * chunks it does not know and ends at the data chunk, where it works out the frame count. The
 * format must come first, since that count divides by its block size. `offset` mirrors the stream
 * position, so each read or seek must move both alike. ReadFile() supplies the file's size as the
 * bound for the walk.
 */
#include "engine/audio/wav_info.h"

#include <array>
#include <cstring>
#include <fstream>

namespace engine {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// WAVE numbers are little-endian; building them byte by byte works on any host. The bytes 0x44
// 0xAC give 0xAC44, which is 44100.
std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t U32(const unsigned char* p) {
    // Each byte is widened to unsigned first, since a promoted signed int could overflow when
    // shifted by 24.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

bool ReadBytes(std::istream& in, unsigned char* out, std::size_t n) {
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n));
    return in.gcount() == static_cast<std::streamsize>(n);
}

}  // namespace

std::optional<WavInfo> WavInfo::Read(std::istream& in, std::uint64_t size, std::string& error) {
    std::array<unsigned char, 12> riff{};
    if (size < riff.size() || !ReadBytes(in, riff.data(), riff.size())) {
        error = "too short for a WAVE file";
        return std::nullopt;
    }
    if (std::memcmp(riff.data(), "RIFF", 4) != 0 || std::memcmp(riff.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return std::nullopt;
    }

    WavInfo info;
    bool haveFormat = false;
    std::uint16_t blockAlign = 0;
    std::uint64_t offset = riff.size();
    // A chunk header takes 8 bytes, so a shorter tail ends the walk. The test also keeps `size -
    // offset` below from wrapping around.
    while (offset + 8 <= size) {
        std::array<unsigned char, 8> head{};
        if (!ReadBytes(in, head.data(), head.size())) {
            break;
        }
        offset += 8;
        const std::uint64_t chunkSize = U32(head.data() + 4);
        const std::uint64_t available = size - offset;

        if (std::memcmp(head.data(), "fmt ", 4) == 0) {
            // The fields read below reach up to byte 15, so 16 bytes are the least that will do.
            if (chunkSize < 16 || chunkSize > available) {
                error = "format chunk of a wrong size";
                return std::nullopt;
            }
            // 40 bytes hold the extensible form, whose sub-format GUID fills bytes 24 to 39. What
            // a longer chunk has beyond that is skipped further down.
            std::array<unsigned char, 40> fmt{};
            const std::size_t take =
                chunkSize < fmt.size() ? static_cast<std::size_t>(chunkSize) : fmt.size();
            if (!ReadBytes(in, fmt.data(), take)) {
                error = "format chunk cut short";
                return std::nullopt;
            }
            std::uint16_t tag = U16(fmt.data());
            info.channels = U16(fmt.data() + 2);
            const std::uint32_t rate = U32(fmt.data() + 4);
            blockAlign = U16(fmt.data() + 12);
            info.bitsPerSample = U16(fmt.data() + 14);
            if (tag == kFormatExtensible) {
                if (take < 40) {
                    error = "extensible format chunk cut short";
                    return std::nullopt;
                }
                tag = U16(fmt.data() + 24);  // the first two bytes of the sub-format GUID
            }
            if (tag == kFormatPcm) {
                info.isFloat = false;
                if (info.bitsPerSample != 8 && info.bitsPerSample != 16 && info.bitsPerSample != 24 &&
                    info.bitsPerSample != 32) {
                    error = "PCM samples of " + std::to_string(info.bitsPerSample) + " bits";
                    return std::nullopt;
                }
            } else if (tag == kFormatFloat) {
                info.isFloat = true;
                if (info.bitsPerSample != 32 && info.bitsPerSample != 64) {
                    error = "float samples of " + std::to_string(info.bitsPerSample) + " bits";
                    return std::nullopt;
                }
            } else {
                error = "sample encoding " + std::to_string(tag) + " (only PCM and float are read)";
                return std::nullopt;
            }
            if (info.channels < 1 || info.channels > 8) {
                error = std::to_string(info.channels) + " channels";
                return std::nullopt;
            }
            if (rate < 1000 || rate > 384000) {
                error = "a sample rate of " + std::to_string(rate) + " Hz";
                return std::nullopt;
            }
            info.sampleRate = static_cast<int>(rate);
            // Two channels of 16 bits must give 4 bytes. With the checks above, a match also
            // proves that blockAlign is not zero, which the division in the data branch relies on.
            if (blockAlign != info.channels * info.bitsPerSample / 8) {
                error = "a block size that does not match the channels and sample size";
                return std::nullopt;
            }
            haveFormat = true;
            offset += take;
            // Chunks are padded to an even length, and the pad byte is not part of chunkSize. A
            // chunk of 41 bytes leaves 1 unread byte and 1 pad byte, so 2 are skipped.
            const std::uint64_t rest = chunkSize - take + (chunkSize & 1U);
            if (rest > 0) {
                in.seekg(static_cast<std::streamoff>(rest), std::ios::cur);
                offset += rest;
            }
        } else if (std::memcmp(head.data(), "data", 4) == 0) {
            if (!haveFormat) {
                error = "sample data before the format chunk";
                return std::nullopt;
            }
            const std::uint64_t bytes = chunkSize < available ? chunkSize : available;
            // Whole frames only: 1002 bytes in blocks of 4 make 250 frames, and the last 2 bytes
            // are ignored.
            info.frameCount = bytes / blockAlign;
            return info;
        } else {
            // Another chunk (LIST, fact, cue ...): skip it, with its pad byte.
            const std::uint64_t skip = chunkSize + (chunkSize & 1U);
            // A chunk reaching past the end leaves no room for sample data after it, so the walk
            // ends with one of the errors below.
            if (skip > available) {
                break;
            }
            in.seekg(static_cast<std::streamoff>(skip), std::ios::cur);
            offset += skip;
        }
        if (!in) {
            break;
        }
    }
    error = haveFormat ? "no sample data" : "no format chunk";
    return std::nullopt;
}

std::optional<WavInfo> WavInfo::ReadFile(const std::filesystem::path& path, std::string& error) {
    std::error_code ec;
    // The error_code form reports a missing file here instead of throwing.
    const std::uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        error = "cannot read the file";
        return std::nullopt;
    }
    // Binary mode keeps stream positions equal to byte offsets in the file.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the file";
        return std::nullopt;
    }
    return Read(in, size, error);
}

}  // namespace engine
