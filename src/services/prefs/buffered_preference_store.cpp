#include "services/prefs/buffered_preference_store.h"

#include <algorithm>
#include <utility>

namespace services {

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

PendingPref& BufferedPreferenceStore::Slot(std::string_view key) {
    auto it = pending_.find(key);
    if (it == pending_.end()) {
        it = pending_.emplace(std::string(key), PendingPref{}).first;
    }
    PendingPref& slot = it->second;
    if (!slot.pending) {
        slot.pending = true;
        ++pending_keys_;
    }
    return slot;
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
    const PrefValue* value = Find(key);
    const std::string* typed = value != nullptr ? std::get_if<std::string>(value) : nullptr;
    return typed != nullptr ? *typed : std::string(default_value);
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
        if (!slot.value) {
            committed_.erase(key);
        } else if (auto it = committed_.find(key); it != committed_.end()) {
            // A swap, not a copy: the slot keeps the old value's room for the next write.
            std::swap(it->second, *slot.value);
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
