// The remote configuration's answer: the document body, and the Retry-After header of a throttled
// answer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "services/remote_config/config_document.h"
#include "services/remote_config/retry_after.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto values = services::ParseConfigDocument(text)) {
        // What reads writes back to a document that reads the same.
        const auto again = services::ParseConfigDocument(services::SerializeConfigDocument(*values));
        if (!again || again->size() != values->size()) {
            std::abort();
        }
    }
    const auto now = std::chrono::system_clock::time_point{} + std::chrono::hours(24 * 365 * 60);
    if (const auto end = services::ParseRetryAfter(text, now)) {
        if (*end < now || *end > now + services::kMaxThrottlePeriod) {
            std::abort();
        }
    }
    return 0;
}
