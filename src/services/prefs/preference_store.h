#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace services {

// The game's key-value preference store, the stand-in for a phone's: named 32-bit integers,
// strings and floats.
//
// - A write is visible to every later read at once, before it is flushed.
// - Save() flushes: every write since the last successful Save() becomes durable together, in one
//   commit, or none of them does. On failure it returns false and keeps the writes, so the next
//   Save() tries them again.
// - A key holds one value of one kind. Reading it as another kind returns the caller's default, as a
//   phone's store does (GetInt on a string key yields the default, never a conversion); HasKey is
//   true whatever the kind, and writing a key with another kind replaces its value and its kind.
// - DeleteAll() forgets every key, flushed or not; writes after it are kept.
class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;

    virtual void SetInt(std::string_view key, int32_t value) = 0;
    virtual int32_t GetInt(std::string_view key, int32_t default_value = 0) const = 0;

    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual std::string GetString(std::string_view key, std::string_view default_value = "") const = 0;
    // GetString without a copy: the text stays as read until the store is next written or saved.
    virtual std::string_view GetStringView(std::string_view key,
                                           std::string_view default_value = "") const = 0;

    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual float GetFloat(std::string_view key, float default_value = 0.f) const = 0;

    virtual bool HasKey(std::string_view key) const = 0;

    // The kinds of value a key holds.
    enum class Kind { kInt, kString, kFloat };
    // Makes room ahead of play for a key the game will write as `kind`, so that its first write
    // and save take nothing from the heap. Nothing is written: a key not stored stays absent (read
    // as its default, left out of the next save) until it is set.
    virtual void Reserve(std::string_view key, Kind kind) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;

    // Flushes the pending writes; true when they are all durable (or there were none).
    virtual bool Save() = 0;

  protected:
    PreferenceStore() = default;
    PreferenceStore(const PreferenceStore&) = default;
    PreferenceStore& operator=(const PreferenceStore&) = default;
};

}  // namespace services
