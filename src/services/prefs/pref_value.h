#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace services {

// One stored preference: a 32-bit integer, a string or a float.
using PrefValue = std::variant<int32_t, std::string, float>;

// Preferences by key. The transparent comparator lets lookups take a std::string_view.
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

// Writes not yet flushed, by key: a value, or std::nullopt for a deletion.
using PendingPrefMap = std::map<std::string, std::optional<PrefValue>, std::less<>>;

}  // namespace services
