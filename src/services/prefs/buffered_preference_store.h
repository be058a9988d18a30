#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/prefs/pref_value.h"
#include "services/prefs/preference_store.h"

namespace services {

// The part every preference store shares: the committed values in memory, the pending writes on
// top of them, and the read rules. A store only says how a batch of pending writes is committed.
//
// Reads look at the pending writes first (a value, a deletion, or everything deleted), then at the
// committed values; they never touch permanent storage. Saving a key written before reuses its
// write slot, so a steady save of values already stored allocates nothing here; a key reserved
// before play (Reserve) has its slot and its committed entry already, so its first save does not
// allocate either.
class BufferedPreferenceStore : public PreferenceStore {
  public:
    // Room a string value is given when it first grows (see SetString).
    static constexpr std::size_t kStringRoom = 64;

    void SetInt(std::string_view key, int32_t value) override;
    int32_t GetInt(std::string_view key, int32_t default_value = 0) const override;

    void SetString(std::string_view key, std::string_view value) override;
    std::string GetString(std::string_view key, std::string_view default_value = "") const override;
    std::string_view GetStringView(std::string_view key, std::string_view default_value = "") const override;

    void SetFloat(std::string_view key, float value) override;
    float GetFloat(std::string_view key, float default_value = 0.f) const override;

    bool HasKey(std::string_view key) const override;
    // The key's write slot (a string's with kStringRoom), and its committed entry while it is not
    // stored; a write already pending keeps its value.
    void Reserve(std::string_view key, Kind kind) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;

    // Commits the pending writes; on success they join the committed values and are cleared, on
    // failure they are all kept. Nothing pending: true without committing anything.
    bool Save() override;

    // Number of keys written or deleted since the last successful save.
    std::size_t PendingCount() const { return pending_keys_ + (pending_clears_all_ ? 1 : 0); }

  protected:
    BufferedPreferenceStore() = default;

    // Writes the batch to permanent storage as one unit: first, when `clears_all`, the removal of
    // every stored key, then each slot of `writes` marked pending (its value, or std::nullopt to
    // delete the key); slots not marked pending are not part of the batch. Returns false, having
    // logged why, when nothing of it was stored.
    virtual bool Commit(bool clears_all, const PendingPrefMap& writes) = 0;

    const PrefMap& Committed() const { return committed_; }
    void ReplaceCommitted(PrefMap values);

  private:
    const PrefValue* Find(std::string_view key) const;
    // The key's write slot, made if it has none yet.
    PendingPref& SlotOf(std::string_view key);
    // The key's write slot, marked pending.
    PendingPref& Slot(std::string_view key);

    PrefMap committed_;
    // Write slots of every key written so far; those marked pending make up the next batch.
    PendingPrefMap pending_;
    std::size_t pending_keys_ = 0;
    bool pending_clears_all_ = false;
};

}  // namespace services
