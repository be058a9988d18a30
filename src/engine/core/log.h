#pragma once

// The engine's debug log: one line per event, for people. Game and services log through these
// macros-free helpers, which forward to spdlog's default logger. Process-wide by nature: the log is
// the program's (standard error), shared by every world and thread; spdlog's logger is thread-safe.
#include <spdlog/spdlog.h>

namespace engine::log {

template <typename... Args>
void Debug(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    spdlog::debug(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void Info(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    spdlog::info(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void Warn(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    spdlog::warn(fmt, std::forward<Args>(args)...);
}
template <typename... Args>
void Error(spdlog::format_string_t<Args...> fmt, Args&&... args) {
    spdlog::error(fmt, std::forward<Args>(args)...);
}

// Sets the level by name ("debug", "info", "warn", "error", "off"); unknown names keep info.
void SetLevel(const std::string& level);

}  // namespace engine::log
