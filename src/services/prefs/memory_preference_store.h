#pragma once

#include <string_view>

#include "services/prefs/buffered_preference_store.h"
#include "services/prefs/pref_value.h"

namespace services {

// The preference store of tests: the same rules as the real one, kept in memory, with a view of
// what has been flushed, a count of Save() calls and a switch that makes the next Save() fail.
class MemoryPreferenceStore final : public BufferedPreferenceStore {
  public:
    // `flushed` is what the store holds as if it had been saved before (a "reopened" store).
    explicit MemoryPreferenceStore(PrefMap flushed = {});

    // Counts the call; fails, keeping the pending writes, when FailNextSave() was called before.
    bool Save() override;

    // Every value as of the last successful Save() (pending writes not included).
    const PrefMap& FlushedSnapshot() const { return Committed(); }

    // Calls of Save(), successful or not.
    int SaveCount() const { return save_count_; }

    // Makes the next Save() call fail as a full disk would, once (even with nothing pending).
    void FailNextSave() { fail_next_save_ = true; }

  private:
    bool Commit(bool clears_all, const PendingPrefMap& writes) override;

    int save_count_ = 0;
    bool fail_next_save_ = false;
};

}  // namespace services
