/*
 * Maps relative names to files under one root folder and reads them as text or JSON. LoadJson
 * calls ReadText, which calls Resolve, so a refused path and a file that does not open both reach
 * the caller as an empty result. Only parsed JSON is kept; plain text is read from disk on each
 * call.
 */
#include "engine/assets/asset_store.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

namespace fs = std::filesystem;

AssetStore::AssetStore(fs::path root) : m_root(std::move(root)) {}

fs::path AssetStore::Resolve(const std::string& relative) const {
    const fs::path rel(relative);
    if (rel.empty() || rel.is_absolute()) {
        return {};
    }
    // Compares whole path parts: "a/../b" is refused even though it stays inside the root, while
    // "a..b" passes.
    for (const auto& part : rel) {
        if (part == "..") {
            return {};
        }
    }
    return m_root / rel;
}

std::optional<std::string> AssetStore::ReadText(const std::string& relative) const {
    const fs::path path = Resolve(relative);
    if (path.empty()) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

const nlohmann::json* AssetStore::LoadJson(const std::string& relative) {
    if (auto it = m_json.find(relative); it != m_json.end()) {
        return it->second.get();
    }
    const auto text = ReadText(relative);
    if (!text) {
        return nullptr;
    }
    // A parse error throws before the emplace, so malformed text leaves no entry behind.
    auto parsed = std::make_unique<nlohmann::json>(nlohmann::json::parse(*text));
    // Taken before the move; the map owns the heap object, whose address stays the same as entries
    // are added.
    const nlohmann::json* raw = parsed.get();
    m_json.emplace(relative, std::move(parsed));
    return raw;
}

fs::path AssetStore::LocateDefaultRoot(const fs::path& executable) {
    if (const char* env = std::getenv("BELTBAY_ASSETS"); env != nullptr && *env != '\0') {
        return fs::path(env);
    }
    std::error_code ec;
    fs::path dir = fs::absolute(executable, ec).parent_path();
    // The parent of the filesystem root is the root itself, so the count is what ends the climb.
    for (int i = 0; i < 5 && !dir.empty(); ++i) {
        if (fs::is_directory(dir / "assets" / "scenes", ec)) {
            return dir / "assets";
        }
        dir = dir.parent_path();
    }
#ifdef BELTBAY_SOURCE_ASSETS
    return fs::path(BELTBAY_SOURCE_ASSETS);
#else
    return fs::path("assets");
#endif
}

}  // namespace engine
