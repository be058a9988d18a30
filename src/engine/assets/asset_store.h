#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// Reads the game's data files from the assets folder. Paths are relative to that folder and may
// not leave it. Parsed JSON files are kept, so a prefab read once is not parsed again.
class AssetStore {
  public:
    explicit AssetStore(std::filesystem::path root);

    const std::filesystem::path& root() const { return m_root; }
    // The full path of an asset; empty when the relative path is absolute or leaves the folder.
    std::filesystem::path Resolve(const std::string& relative) const;
    std::optional<std::string> ReadText(const std::string& relative) const;
    // Throws nlohmann::json::parse_error on malformed text; null when the file is missing.
    const nlohmann::json* LoadJson(const std::string& relative);

    // The assets folder of a run: $BELTBAY_ASSETS, else `assets` beside the executable's
    // folder tree, else the source tree's.
    static std::filesystem::path LocateDefaultRoot(const std::filesystem::path& executable);

  private:
    std::filesystem::path m_root;
    std::map<std::string, std::unique_ptr<nlohmann::json>, std::less<>> m_json;
};

}  // namespace engine
