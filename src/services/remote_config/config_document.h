#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "services/remote_config/remote_config.h"

namespace services {

// The largest configuration document the client accepts; anything bigger is refused as invalid.
inline constexpr std::size_t kMaxConfigDocumentBytes = 4 * 1024 * 1024;

// Reads a configuration document: a JSON object whose values are all strings. Anything else
// (not JSON, another JSON type, nested values, numbers, truncated text, bad UTF-8, more than
// kMaxConfigDocumentBytes) gives nullopt. A repeated key keeps its last value.
std::optional<ConfigMap> ParseConfigDocument(std::string_view body);

// Writes `values` as a configuration document. Bytes that are not UTF-8 become U+FFFD.
std::string SerializeConfigDocument(const ConfigMap& values);

}  // namespace services
