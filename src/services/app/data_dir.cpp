/*
 * Picks the folder for the game's files from an ordered list of sources, and gives a new folder
 * owner-only access. ResolveDataDir only works out a path; EnsurePrivateDir is the step that makes
 * it exist.
 */
#include "services/app/data_dir.h"

#include <cstdlib>
#include <system_error>

#include "engine/core/log.h"

namespace services {

namespace fs = std::filesystem;

fs::path ResolveDataDir(const std::optional<fs::path>& override_dir) {
    if (override_dir && !override_dir->empty()) {
        return *override_dir;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg != '\0') {
        return fs::path(xdg) / "beltbay";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return fs::path(home) / ".local" / "share" / "beltbay";
    }
    // With neither variable set, the result depends on the working directory at the moment of the
    // call.
    return fs::current_path() / "beltbay-data";
}

bool EnsurePrivateDir(const fs::path& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        fs::create_directories(dir, ec);
        if (ec) {
            engine::log::Error("cannot create data folder {}: {}", dir.string(), ec.message());
            return false;
        }
        // Only a folder created here has its mode set; one that was already there keeps its own.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    // This also turns down a path that exists but is not a directory.
    return fs::is_directory(dir, ec);
}

void MakeOwnerOnly(const fs::path& file) {
    std::error_code ec;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace, ec);
}

}  // namespace services
