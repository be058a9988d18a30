#pragma once

#include <filesystem>
#include <optional>

namespace services {

// The folder that holds the player's save and the game's own files: the --data-dir override when
// given, else $XDG_DATA_HOME/beltbay, else ~/.local/share/beltbay.
std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& override_dir);

// Creates the folder (and its parents) when missing, readable by its owner only. Returns false,
// with a log line, when it cannot be created.
bool EnsurePrivateDir(const std::filesystem::path& dir);

// Restricts an existing file to its owner (read and write).
void MakeOwnerOnly(const std::filesystem::path& file);

}  // namespace services
