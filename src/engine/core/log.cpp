/*
 * Maps a level name to spdlog's global level.
 */
#include "engine/core/log.h"

namespace engine::log {

void SetLevel(const std::string& level) {
    // from_str answers off for a name it does not know, so off counts only when the caller wrote
    // "off".
    const auto parsed = spdlog::level::from_str(level);
    spdlog::set_level(parsed == spdlog::level::off && level != "off" ? spdlog::level::info : parsed);
}

}  // namespace engine::log
