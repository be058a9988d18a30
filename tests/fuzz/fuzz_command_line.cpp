// Command-line values read by the game's own code: the --screenshot-at form and the address of
// --config-url.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/sdl/screenshot_schedule.h"
#include "services/remote_config/config_address.h"

// Feeds the same bytes to two independent parsers and aborts only when one accepts the text but
// yields out-of-range values; a refusal by either is a normal result.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    engine::ScreenshotSchedule schedule;
    std::string error;
    if (schedule.Add(text, error)) {
        const auto& shot = schedule.shots().front();
        // NaN < 0.0 is false, so the sign test alone would let NaN through.
        if (!std::isfinite(shot.time) || shot.time < 0.0 || shot.file.size() < 5) {
            std::abort();
        }
    }
    if (const auto address = services::ParseConfigAddress(text)) {
        // Ports 1 and 65535 pass; 0 and 65536 abort.
        if (address->host.empty() || address->port <= 0 || address->port > 65535) {
            std::abort();
        }
    }
    return 0;
}
