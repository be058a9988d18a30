#include "services/prefs/buffered_preference_store.h"

#include <utility>

namespace services {

const PrefValue* BufferedPreferenceStore::Find(std::string_view key) const {
    if (auto it = pending_.find(key); it != pending_.end()) {
        return it->second ? &*it->second : nullptr;
    }
    if (pending_clears_all_) {
        return nullptr;
    }
    auto it = committed_.find(key);
    return it != committed_.end() ? &it->second : nullptr;
}

void BufferedPreferenceStore::Put(std::string_view key, PrefValue value) {
    if (auto it = pending_.find(key); it != pending_.end()) {
        it->second = std::move(value);
    } else {
        pending_.emplace(std::string(key), std::move(value));
    }
}

void BufferedPreferenceStore::SetInt(std::string_view key, int32_t value) {
    Put(key, PrefValue(value));
}

void BufferedPreferenceStore::SetString(std::string_view key, std::string_view value) {
    Put(key, PrefValue(std::in_place_type<std::string>, value));
}

void BufferedPreferenceStore::SetFloat(std::string_view key, float value) {
    Put(key, PrefValue(value));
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
        if (auto it = pending_.find(key); it != pending_.end()) {
            pending_.erase(it);
        }
        return;
    }
    if (auto it = pending_.find(key); it != pending_.end()) {
        it->second.reset();
    } else {
        pending_.emplace(std::string(key), std::nullopt);
    }
}

void BufferedPreferenceStore::DeleteAll() {
    pending_.clear();
    pending_clears_all_ = true;
}

bool BufferedPreferenceStore::Save() {
    if (pending_.empty() && !pending_clears_all_) {
        return true;
    }
    if (!Commit(pending_clears_all_, pending_)) {
        return false;
    }
    if (pending_clears_all_) {
        committed_.clear();
    }
    for (auto& [key, value] : pending_) {
        if (value) {
            committed_.insert_or_assign(key, std::move(*value));
        } else {
            committed_.erase(key);
        }
    }
    pending_.clear();
    pending_clears_all_ = false;
    return true;
}

}  // namespace services
