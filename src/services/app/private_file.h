#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace services {

// Small file helpers for the game's own files in the data folder. Every file they create is
// readable and writable by its owner only (0600), whatever the process umask.

// Replaces the file's content as one step: writes a private temporary file beside it, flushes it
// to disk and renames it over the old one, so a crash leaves either the old or the new content.
// Returns false, with a log line, when any step fails (the old file is then left as it was).
bool WritePrivateFileAtomically(const std::filesystem::path& file, std::string_view content);

// The whole content of a file, or no value when it does not exist or cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Opens the file for appending (created 0600 when missing; an existing file is set to 0600).
// Returns the descriptor, or -1 with a log line.
int OpenPrivateAppend(const std::filesystem::path& file);

// Writes all bytes to a descriptor, retrying short writes and interrupted calls.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace services
