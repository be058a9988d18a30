#include "services/prefs/memory_preference_store.h"

#include <utility>

#include "engine/core/log.h"

namespace services {

MemoryPreferenceStore::MemoryPreferenceStore(PrefMap flushed) {
    ReplaceCommitted(std::move(flushed));
}

bool MemoryPreferenceStore::Save() {
    ++save_count_;
    if (fail_next_save_) {
        fail_next_save_ = false;
        engine::log::Error("preference store: saving failed (simulated failure); {} pending writes kept",
                           PendingCount());
        return false;
    }
    return BufferedPreferenceStore::Save();
}

bool MemoryPreferenceStore::Commit(bool /*clears_all*/, const PendingPrefMap& /*writes*/) {
    // The committed values in memory are the flushed state; the base class moves the batch there.
    return true;
}

}  // namespace services
