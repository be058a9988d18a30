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

// A key's slot for writes not yet flushed. Only a `pending` slot is part of the next batch: a
// value, or std::nullopt for a deletion. A slot stays after its batch is flushed, so that writing
// the key again (the credit, every few seconds) reuses the slot and the room of its string.
struct PendingPref {
    std::optional<PrefValue> value;
    bool pending = false;
    // The entry the key takes among the committed values when a save stores it while it is not
    // stored: made ahead of play (BufferedPreferenceStore::Reserve) or kept from the key's
    // deletion. Empty otherwise.
    PrefMap::node_type entry;
};

// The write slots by key.
using PendingPrefMap = std::map<std::string, PendingPref, std::less<>>;

}  // namespace services
