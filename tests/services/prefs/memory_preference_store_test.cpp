// The test double's own tools: the flushed view, the count of saves and the failing save.

#include "services/prefs/memory_preference_store.h"

#include <gtest/gtest.h>

#include <string>

#include "services/prefs/pref_value.h"

namespace {

using services::MemoryPreferenceStore;
using services::PrefMap;
using services::PrefValue;

// The snapshot follows the last successful Save, not the live values: it is empty at first, keeps
// credit 500 and the factory key through the later write and delete, and shows 600 alone after the
// second Save.
TEST(MemoryPreferenceStore, SnapshotShowsOnlyWhatWasFlushed) {
    MemoryPreferenceStore store;
    store.SetInt("FactoryUnlocked", 2);
    store.SetString("PlayerCredit", "500");
    EXPECT_TRUE(store.FlushedSnapshot().empty());
    ASSERT_TRUE(store.Save());
    store.SetString("PlayerCredit", "600");
    store.DeleteKey("FactoryUnlocked");

    const PrefMap expected{{"FactoryUnlocked", PrefValue(int32_t{2})},
                           {"PlayerCredit", PrefValue(std::string("500"))}};
    EXPECT_EQ(store.FlushedSnapshot(), expected);
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(store.FlushedSnapshot(), (PrefMap{{"PlayerCredit", PrefValue(std::string("600"))}}));
}

// Failed saves count too: two that succeed and one told to fail make 3.
TEST(MemoryPreferenceStore, CountsEverySaveCall) {
    MemoryPreferenceStore store;
    EXPECT_EQ(store.SaveCount(), 0);
    store.Save();
    store.SetInt("a", 1);
    store.Save();
    store.FailNextSave();
    store.Save();
    EXPECT_EQ(store.SaveCount(), 3);
}

TEST(MemoryPreferenceStore, FailedSaveKeepsPendingWritesForTheNextSave) {
    // A map given to the constructor counts as already flushed, which is why "old" is still in the
    // snapshot after the failed save.
    MemoryPreferenceStore store(PrefMap{{"old", PrefValue(1.f)}});
    store.DeleteAll();
    store.SetInt("TutorialState", 4);
    store.FailNextSave();

    EXPECT_FALSE(store.Save());
    EXPECT_EQ(store.FlushedSnapshot(), (PrefMap{{"old", PrefValue(1.f)}}));
    // The failure must not roll back the live view: the new value is readable and the deleted key
    // stays hidden, ready for the retry.
    EXPECT_EQ(store.GetInt("TutorialState"), 4);
    EXPECT_FALSE(store.HasKey("old"));

    EXPECT_TRUE(store.Save());
    EXPECT_EQ(store.FlushedSnapshot(), (PrefMap{{"TutorialState", PrefValue(int32_t{4})}}));
}

// The armed failure is used up by the next Save even when there is nothing to write, so it can't
// leak into a later one.
TEST(MemoryPreferenceStore, FailNextSaveFailsOnlyOnceEvenWithNothingPending) {
    MemoryPreferenceStore store;
    store.FailNextSave();
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(store.Save());
}

}  // namespace
