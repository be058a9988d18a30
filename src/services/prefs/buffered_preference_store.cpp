#include "services/prefs/buffered_preference_store.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace services {

namespace {

// The kind's place among PrefValue's alternatives: Kind is declared in their order.
constexpr std::size_t IndexOf(PreferenceStore::Kind kind) {
    return static_cast<std::size_t>(kind);
}
static_assert(
    std::is_same_v<std::variant_alternative_t<IndexOf(PreferenceStore::Kind::kInt), PrefValue>, int32_t>);
static_assert(std::is_same_v<std::variant_alternative_t<IndexOf(PreferenceStore::Kind::kString), PrefValue>,
                             std::string>);
static_assert(
    std::is_same_v<std::variant_alternative_t<IndexOf(PreferenceStore::Kind::kFloat), PrefValue>, float>);

// A value of the kind with nothing in it; a string has the room of SetString.
PrefValue Blank(PreferenceStore::Kind kind) {
    switch (kind) {
        case PreferenceStore::Kind::kString: {
            std::string text;
            text.reserve(BufferedPreferenceStore::kStringRoom);
            return PrefValue(std::move(text));
        }
        case PreferenceStore::Kind::kFloat:
            return PrefValue(0.f);
        case PreferenceStore::Kind::kInt:
            break;
    }
    return PrefValue(int32_t{0});
}

}  // namespace

const PrefValue* BufferedPreferenceStore::Find(std::string_view key) const {
    if (auto it = pending_.find(key); it != pending_.end() && it->second.pending) {
        return it->second.value ? &*it->second.value : nullptr;
    }
    if (pending_clears_all_) {
        return nullptr;
    }
    auto it = committed_.find(key);
    return it != committed_.end() ? &it->second : nullptr;
}

PendingPref& BufferedPreferenceStore::SlotOf(std::string_view key) {
    auto it = pending_.find(key);
    if (it == pending_.end()) {
        it = pending_.emplace(std::string(key), PendingPref{}).first;
    }
    return it->second;
}

PendingPref& BufferedPreferenceStore::Slot(std::string_view key) {
    PendingPref& slot = SlotOf(key);
    if (!slot.pending) {
        slot.pending = true;
        ++pending_keys_;
    }
    return slot;
}

void BufferedPreferenceStore::Reserve(std::string_view key, Kind kind) {
    PendingPref& slot = SlotOf(key);
    // A pending write keeps its value; a slot that holds the kind already keeps its room.
    if (!slot.pending && (!slot.value || slot.value->index() != IndexOf(kind))) {
        slot.value = Blank(kind);
    }
    if (slot.entry.empty() && committed_.find(key) == committed_.end()) {
        PrefMap made;
        made.emplace(std::string(key), Blank(kind));
        slot.entry = made.extract(made.begin());
    }
}

void BufferedPreferenceStore::SetInt(std::string_view key, int32_t value) {
    Slot(key).value = PrefValue(value);
}

void BufferedPreferenceStore::SetString(std::string_view key, std::string_view value) {
    PendingPref& slot = Slot(key);
    if (!slot.value || !std::holds_alternative<std::string>(*slot.value)) {
        slot.value.emplace(std::in_place_type<std::string>);
    }
    // The string keeps its room, which is kStringRoom at least and grows with room to spare: a
    // value rewritten as it lengthens (the credit, a digit at a time) then allocates seldom.
    std::string& text = std::get<std::string>(*slot.value);
    if (text.capacity() < std::max(kStringRoom, value.size())) {
        text.reserve(std::max(kStringRoom, 2 * value.size()));
    }
    text.assign(value);
}

void BufferedPreferenceStore::SetFloat(std::string_view key, float value) {
    Slot(key).value = PrefValue(value);
}

int32_t BufferedPreferenceStore::GetInt(std::string_view key, int32_t default_value) const {
    const PrefValue* value = Find(key);
    const int32_t* typed = value != nullptr ? std::get_if<int32_t>(value) : nullptr;
    return typed != nullptr ? *typed : default_value;
}

std::string BufferedPreferenceStore::GetString(std::string_view key, std::string_view default_value) const {
    return std::string(GetStringView(key, default_value));
}

std::string_view BufferedPreferenceStore::GetStringView(std::string_view key,
                                                        std::string_view default_value) const {
    const PrefValue* value = Find(key);
    const std::string* typed = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return typed != nullptr ? std::string_view(*typed) : default_value;
}

float BufferedPreferenceStore::GetFloat(std::string_view key, float default_value) const {
    const PrefValue* value = Find(key);
    const float* typed = value != nullptr ? std::get_if<float>(value) : nullptr;
    return typed != nullptr ? *typed : default_value;
}

bool BufferedPreferenceStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

void BufferedPreferenceStore::DeleteKey(std::string_view key) {
    if (pending_clears_all_) {
        // Everything committed is going anyway; only a pending write of this key is left to drop.
        if (auto it = pending_.find(key); it != pending_.end() && it->second.pending) {
            it->second.pending = false;
            --pending_keys_;
        }
        return;
    }
    Slot(key).value.reset();
}

void BufferedPreferenceStore::DeleteAll() {
    for (auto& [key, slot] : pending_) {
        slot.pending = false;
    }
    pending_keys_ = 0;
    pending_clears_all_ = true;
}

void BufferedPreferenceStore::ReplaceCommitted(PrefMap values) {
    committed_ = std::move(values);
    // Texts read from the file have only their own length; a write swaps its string with the
    // committed one (see Save), so both get the room of SetString now rather than in play.
    for (auto& [key, value] : committed_) {
        if (std::string* text = std::get_if<std::string>(&value); text != nullptr) {
            text->reserve(std::max(kStringRoom, text->size()));
        }
    }
}

bool BufferedPreferenceStore::Save() {
    if (pending_keys_ == 0 && !pending_clears_all_) {
        return true;
    }
    if (!Commit(pending_clears_all_, pending_)) {
        return false;
    }
    if (pending_clears_all_) {
        committed_.clear();
    }
    for (auto& [key, slot] : pending_) {
        if (!slot.pending) {
            continue;
        }
        slot.pending = false;
        auto it = committed_.find(key);
        if (!slot.value) {
            if (it != committed_.end()) {
                // Kept for the key's next write.
                slot.entry = committed_.extract(it);
            }
        } else if (it != committed_.end()) {
            // A swap, not a copy: the slot keeps the old value's room for the next write.
            std::swap(it->second, *slot.value);
        } else if (!slot.entry.empty()) {
            // The entry made ahead takes the value; the slot gets its room back.
            std::swap(slot.entry.mapped(), *slot.value);
            committed_.insert(std::move(slot.entry));
        } else {
            committed_.emplace(key, std::move(*slot.value));
            // The moved-from string lost its room: it gets it back now, for the writes to come.
            if (std::string* text = std::get_if<std::string>(&*slot.value); text != nullptr) {
                text->reserve(kStringRoom);
            }
        }
    }
    pending_keys_ = 0;
    pending_clears_all_ = false;
    return true;
}

}  // namespace services
