// The rules every preference store follows, checked on the real store and on the test double alike.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "services/prefs/memory_preference_store.h"
#include "services/prefs/pref_value.h"
#include "services/prefs/preference_store.h"
#include "services/prefs/sqlite_preference_store.h"
#include "services/support/prefs_test_util.h"

namespace {

using services::MemoryPreferenceStore;
using services::PreferenceStore;
using services::PrefValue;
using services::SqlitePreferenceStore;

// How a test opens a store and opens it again as the next launch of the game would, while the
// first one is still alive (so that its unflushed writes are still unflushed).
template <typename Store>
struct Launcher;

// The memory store has no disk, so a relaunch is imitated by seeding a new store with the flushed
// snapshot. The new store is a separate copy: later saves in the running one don't reach it, and a
// test must reopen again to see them.
template <>
struct Launcher<MemoryPreferenceStore> {
    std::unique_ptr<PreferenceStore> Open() { return std::make_unique<MemoryPreferenceStore>(); }
    // The downcast holds because the fixture passes in the store that this same launcher's Open
    // made.
    std::unique_ptr<PreferenceStore> Reopen(const PreferenceStore& running) {
        return std::make_unique<MemoryPreferenceStore>(
            static_cast<const MemoryPreferenceStore&>(running).FlushedSnapshot());
    }
};

// Both stores share the directory, so reopening needs nothing from the running store: a second
// store on the same path sees what was saved there, while the first stays open with its unsaved
// writes.
template <>
struct Launcher<SqlitePreferenceStore> {
    prefs_test::TempDir dir;
    std::unique_ptr<PreferenceStore> Open() { return std::make_unique<SqlitePreferenceStore>(dir.path()); }
    std::unique_ptr<PreferenceStore> Reopen(const PreferenceStore& /*running*/) { return Open(); }
};

// Runs each test body once per store kind. The bodies use only the PreferenceStore interface, so a
// rule added here binds the real store and the double together. Reopen can be called repeatedly,
// and each call shows the saved state of that moment.
template <typename Store>
class PreferenceStoreSemantics : public ::testing::Test {
  protected:
    std::unique_ptr<PreferenceStore> Reopen() { return launcher_.Reopen(*store_); }

    // Must be declared before store_, whose initializer calls Open on it. Members are destroyed in
    // reverse order, so the temporary directory also outlives the store that uses it.
    Launcher<Store> launcher_;
    std::unique_ptr<PreferenceStore> store_ = launcher_.Open();
};

using StoreKinds = ::testing::Types<MemoryPreferenceStore, SqlitePreferenceStore>;

// No name generator: ctest names typed tests by their type (...<services::SqlitePreferenceStore>),
// which a generated name would garble.
TYPED_TEST_SUITE(PreferenceStoreSemantics, StoreKinds);

// Defaults that no test writes as a value, so getting one back means that the key is absent or
// holds another kind. The float one has an exact binary form and can be compared with plain
// equality.
constexpr int32_t kIntSentinel = -777;
constexpr float kFloatSentinel = -777.5f;
const char* const kStringSentinel = "<absent>";

// Picks the setter from the kind held by the variant. The last branch takes whatever is left as a
// float, and std::get would throw if a further kind were added without a branch of its own.
void Write(PreferenceStore& store, const std::string& key, const PrefValue& value) {
    if (const auto* number = std::get_if<int32_t>(&value)) {
        store.SetInt(key, *number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
        store.SetString(key, *text);
    } else {
        store.SetFloat(key, std::get<float>(value));
    }
}

// NaN compares unequal even to itself, so two NaNs are matched by kind, whatever their bits.
// Everything else is compared bit by bit, since == would accept -0 for +0.
bool SameFloat(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) {
        return std::isnan(a) && std::isnan(b);
    }
    return std::memcmp(&a, &b, sizeof a) == 0;  // tells -0 from +0
}

// The key holds exactly `value`: read as its own kind it gives the value, read as another kind
// the caller's default.
void ExpectHolds(const PreferenceStore& store, const std::string& key, const PrefValue& value) {
    // Keys can be 10,000 bytes long or contain a NUL, so the trace gives the length and at most
    // the first 40 bytes.
    SCOPED_TRACE("key of " + std::to_string(key.size()) + " bytes: " + key.substr(0, 40));
    EXPECT_TRUE(store.HasKey(key));
    // All three getters run whatever the kind, so the checks below also catch a store that
    // converts, such as one that reads the integer 42 as the text "42".
    const int32_t as_int = store.GetInt(key, kIntSentinel);
    const std::string as_string = store.GetString(key, kStringSentinel);
    const float as_float = store.GetFloat(key, kFloatSentinel);
    if (const auto* number = std::get_if<int32_t>(&value)) {
        EXPECT_EQ(as_int, *number);
    } else {
        EXPECT_EQ(as_int, kIntSentinel);
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        EXPECT_EQ(as_string.size(), text->size());
        // Compared inside EXPECT_TRUE so that a mismatch in the text of a million bytes isn't
        // printed in full. The size check above still gives a hint of what differs.
        EXPECT_TRUE(as_string == *text);
    } else {
        EXPECT_EQ(as_string, kStringSentinel);
    }
    if (const auto* real = std::get_if<float>(&value)) {
        EXPECT_TRUE(SameFloat(as_float, *real)) << as_float << " vs " << *real;
    } else {
        EXPECT_EQ(as_float, kFloatSentinel);
    }
}

// HasKey alone wouldn't be enough: each getter must also return the caller's default, so a
// leftover value of any kind is noticed.
void ExpectAbsent(const PreferenceStore& store, const std::string& key) {
    SCOPED_TRACE("key " + key);
    EXPECT_FALSE(store.HasKey(key));
    EXPECT_EQ(store.GetInt(key, kIntSentinel), kIntSentinel);
    EXPECT_EQ(store.GetString(key, kStringSentinel), kStringSentinel);
    EXPECT_EQ(store.GetFloat(key, kFloatSentinel), kFloatSentinel);
}

struct Case {
    std::string key;
    PrefValue value;
};

// Keys and values that break a store which pastes them into SQL, treats them as parameters or
// format strings, or stops at a NUL. Keys must stay distinct, because the test writes the whole
// list before it reads any of it back.
std::vector<Case> AwkwardCases() {
    const std::string long_key(10'000, 'k');
    std::string long_text;
    // Appends whole lines until the size reaches 1,000,000 bytes, so the text ends slightly above
    // that, with quotes, semicolons and multi-byte characters all the way through.
    for (int i = 0; long_text.size() < 1'000'000; ++i) {
        long_text += "line " + std::to_string(i) + " 'quoted'; \"double\" ünï\n";
    }
    // The strings with a NUL inside need their length spelled out: 3 + 1 + 6 = 10 for the key and
    // 4 + 1 + 4 = 9 for the value. Built from the literal alone they would end at the NUL.
    return {
        {"plain", PrefValue(int32_t{42})},
        {"zero", PrefValue(int32_t{0})},
        {"min", PrefValue(std::numeric_limits<int32_t>::min())},
        {"max", PrefValue(std::numeric_limits<int32_t>::max())},
        {"it's", PrefValue(std::string("value with 'single' quotes"))},
        {"say \"hi\"", PrefValue(std::string("\"double\" quotes"))},
        {"a;b;c", PrefValue(std::string("x; y; z;"))},
        {"'; DROP TABLE prefs; --", PrefValue(std::string("'); DELETE FROM prefs; --"))},
        {"x' OR '1'='1", PrefValue(int32_t{-1})},
        {"Robert'); DELETE FROM prefs WHERE ('1'='1", PrefValue(1.5f)},
        {"?1", PrefValue(std::string(":value @p $q ?"))},
        {"%s%n%x", PrefValue(std::string("{} {0} %s"))},
        {"NULL", PrefValue(std::string("NULL"))},
        {"prefs", PrefValue(std::string(""))},
        {"", PrefValue(std::string("the empty key"))},
        {"ключ 键 🔑", PrefValue(std::string("значение 值 🔒"))},
        {std::string("nul\0inside", 10), PrefValue(std::string("also\0here", 9))},
        {long_key, PrefValue(long_text)},
        {"float tenth", PrefValue(0.1f)},
        {"float negative zero", PrefValue(-0.0f)},
        {"float infinity", PrefValue(std::numeric_limits<float>::infinity())},
        {"float minus infinity", PrefValue(-std::numeric_limits<float>::infinity())},
        {"float nan", PrefValue(std::numeric_limits<float>::quiet_NaN())},
        {"string NaN", PrefValue(std::string("NaN"))},
        {"float tiny", PrefValue(std::numeric_limits<float>::denorm_min())},
        {"float max", PrefValue(std::numeric_limits<float>::max())},
    };
}

TYPED_TEST(PreferenceStoreSemantics, AwkwardKeysAndValuesAreStoredLiterally) {
    const std::vector<Case> cases = AwkwardCases();
    for (const Case& c : cases) {
        Write(*this->store_, c.key, c.value);
    }
    // Reading starts only after every write is done, so a key that overwrote or disturbed another
    // one shows up here.
    for (const Case& c : cases) {
        ExpectHolds(*this->store_, c.key, c.value);
    }
    ASSERT_TRUE(this->store_->Save());
    auto reopened = this->Reopen();
    for (const Case& c : cases) {
        ExpectHolds(*reopened, c.key, c.value);
    }
    ExpectAbsent(*reopened, "nul");  // the key with a NUL byte is not cut at it
    // Likewise, the key that starts with x and a quote must not be cut at the quote.
    ExpectAbsent(*reopened, "x");
}

TYPED_TEST(PreferenceStoreSemantics, WritesAreVisibleAtOnceAndDurableOnlyAfterSave) {
    PreferenceStore& store = *this->store_;
    ExpectAbsent(store, "credit");
    store.SetString("credit", "100");
    store.SetInt("level", 1);
    ExpectHolds(store, "credit", std::string("100"));
    ASSERT_TRUE(store.Save());

    store.SetString("credit", "250");
    store.SetInt("level", 2);
    store.SetFloat("volume", 0.5f);
    ExpectHolds(store, "credit", std::string("250"));
    ExpectHolds(store, "level", int32_t{2});
    ExpectHolds(store, "volume", 0.5f);

    // Opened while the second round of writes is still pending, so it must show the first save:
    // credit 100, level 1 and no volume.
    auto before_save = this->Reopen();
    ExpectHolds(*before_save, "credit", std::string("100"));
    ExpectHolds(*before_save, "level", int32_t{1});
    ExpectAbsent(*before_save, "volume");

    ASSERT_TRUE(store.Save());
    auto after_save = this->Reopen();
    ExpectHolds(*after_save, "credit", std::string("250"));
    ExpectHolds(*after_save, "level", int32_t{2});
    ExpectHolds(*after_save, "volume", 0.5f);
}

// A key has one value whatever its kind. The integer 2 is saved before the text replaces it, and
// the text before the float, so each change of kind must also remove the older saved value;
// ExpectHolds would find it through the other getters.
TYPED_TEST(PreferenceStoreSemantics, LastWriteOfAKeyWinsAndMayChangeItsKind) {
    PreferenceStore& store = *this->store_;
    store.SetInt("key", 1);
    store.SetInt("key", 2);
    ASSERT_TRUE(store.Save());
    store.SetString("key", "two");
    ExpectHolds(store, "key", std::string("two"));
    ASSERT_TRUE(store.Save());
    ExpectHolds(*this->Reopen(), "key", std::string("two"));
    store.SetFloat("key", 2.f);
    ASSERT_TRUE(store.Save());
    ExpectHolds(*this->Reopen(), "key", 2.f);
}

TYPED_TEST(PreferenceStoreSemantics, DeleteKeyHidesAtOnceAndRemovesOnSave) {
    PreferenceStore& store = *this->store_;
    store.SetInt("gone", 7);
    store.SetInt("kept", 8);
    ASSERT_TRUE(store.Save());

    store.DeleteKey("gone");
    // Deleting an unknown key must be harmless and must not make the next save fail.
    store.DeleteKey("never written");
    ExpectAbsent(store, "gone");
    ExpectHolds(store, "kept", int32_t{8});
    // The deletion is still pending, so a relaunch at this point finds the old value 7.
    ExpectHolds(*this->Reopen(), "gone", int32_t{7});

    ASSERT_TRUE(store.Save());
    auto reopened = this->Reopen();
    ExpectAbsent(*reopened, "gone");
    ExpectHolds(*reopened, "kept", int32_t{8});

    // Deleted, then written again before the save: the write stands.
    store.DeleteKey("kept");
    store.SetString("kept", "again");
    ASSERT_TRUE(store.Save());
    ExpectHolds(*this->Reopen(), "kept", std::string("again"));
}

TYPED_TEST(PreferenceStoreSemantics, DeleteAllForgetsEverythingWrittenBeforeIt) {
    PreferenceStore& store = *this->store_;
    store.SetInt("a", 1);
    store.SetString("b", "two");
    ASSERT_TRUE(store.Save());
    store.SetFloat("pending", 3.f);

    // Has to cover the two saved keys and the float that was never saved. Order counts: writes
    // made after this call survive it, unless they are deleted in their turn.
    store.DeleteAll();
    store.SetInt("after", 4);
    store.SetInt("after then deleted", 5);
    store.DeleteKey("after then deleted");
    for (const char* key : {"a", "b", "pending", "after then deleted"}) {
        ExpectAbsent(store, key);
    }
    ExpectHolds(store, "after", int32_t{4});

    // DeleteAll waits for Save like any other write, so the saved keys are still there for a
    // relaunch and the new one isn't.
    auto before_save = this->Reopen();
    ExpectHolds(*before_save, "a", int32_t{1});
    ExpectHolds(*before_save, "b", std::string("two"));
    ExpectAbsent(*before_save, "after");

    ASSERT_TRUE(store.Save());
    auto after_save = this->Reopen();
    for (const char* key : {"a", "b", "pending", "after then deleted"}) {
        ExpectAbsent(*after_save, key);
    }
    ExpectHolds(*after_save, "after", int32_t{4});
}

TYPED_TEST(PreferenceStoreSemantics, KeysWrittenAgainAfterEverySaveKeepOnlyTheirLatestValue) {
    PreferenceStore& store = *this->store_;
    store.SetString("credit", "1000");
    store.SetInt("level", 1);
    ASSERT_TRUE(store.Save());
    // The credit is written again for every save, longer and shorter, beside a counter.
    const std::vector<std::string> credits = {"1001", "99", "123456789012345678901234567890", "7", ""};
    // The lengths go up and down, from four digits to two, then thirty, then one, so a remnant of
    // a longer earlier value would be noticed. "level" is never rewritten in the loop and must
    // come through each save untouched.
    for (std::size_t i = 0; i < credits.size(); ++i) {
        SCOPED_TRACE("save " + std::to_string(i));
        store.SetString("credit", credits[i]);
        store.SetInt("round", static_cast<int32_t>(i));
        EXPECT_EQ(store.HasKey("level"), true);
        ASSERT_TRUE(store.Save());
        auto reopened = this->Reopen();
        ExpectHolds(*reopened, "credit", credits[i]);
        ExpectHolds(*reopened, "level", int32_t{1});
        ExpectHolds(*reopened, "round", static_cast<int32_t>(i));
    }
    // A save without the credit leaves its last saved value alone.
    store.SetInt("round", 99);
    ASSERT_TRUE(store.Save());
    ExpectHolds(store, "credit", credits.back());
    ExpectHolds(*this->Reopen(), "credit", credits.back());

    // A saved key deleted in one save and written again in a later one.
    store.DeleteKey("level");
    ASSERT_TRUE(store.Save());
    ExpectAbsent(*this->Reopen(), "level");
    // The key was removed by an earlier save, so this write has to create it again and not merely
    // update a stored value.
    store.SetInt("level", 3);
    ASSERT_TRUE(store.Save());
    ExpectHolds(*this->Reopen(), "level", int32_t{3});

    // Everything deleted after keys were saved and written again: none of them comes back.
    store.SetString("credit", "5");
    // Credit has a saved value and a newer pending one here; neither may survive the clearing.
    store.DeleteAll();
    ASSERT_TRUE(store.Save());
    auto cleared = this->Reopen();
    for (const char* key : {"credit", "level", "round"}) {
        ExpectAbsent(*cleared, key);
        ExpectAbsent(store, key);
    }
    // Writing after the clearing brings back this key alone; "level" must stay gone.
    store.SetString("credit", "6");
    ASSERT_TRUE(store.Save());
    auto rewritten = this->Reopen();
    ExpectHolds(*rewritten, "credit", std::string("6"));
    ExpectAbsent(*rewritten, "level");
}

TYPED_TEST(PreferenceStoreSemantics, StringViewsReadAsStringsDo) {
    PreferenceStore& store = *this->store_;
    store.SetString("saved", "2030-03-14T09:07:05Z");
    store.SetInt("number", 4);
    ASSERT_TRUE(store.Save());
    store.SetString("pending", "not saved yet");
    struct Case {
        const char* key;
        const char* expected;
    };
    // Covers a saved text, a pending text, a key of another kind and a missing key. The last two
    // give the default, and the view getter must agree with the string getter in all four.
    for (const Case& c : {Case{"saved", "2030-03-14T09:07:05Z"}, Case{"pending", "not saved yet"},
                          Case{"number", "default"}, Case{"absent", "default"}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store.GetStringView(c.key, "default"), c.expected);
        EXPECT_EQ(store.GetString(c.key, "default"), c.expected);
    }
    // The reopened store is a temporary that lives until the whole comparison is finished, so a
    // view into it can still be read here. Keeping the view in a variable would outlast the store.
    EXPECT_EQ(this->Reopen()->GetStringView("saved"), "2030-03-14T09:07:05Z");
}

// Reserve may prepare a key but must not be observable: no value appears, none is hidden or
// converted, and the kind given doesn't bind later writes.
TYPED_TEST(PreferenceStoreSemantics, ReservingAKeyWritesAndHidesNothing) {
    using Kind = PreferenceStore::Kind;
    PreferenceStore& store = *this->store_;
    store.SetInt("stored", 1);
    ASSERT_TRUE(store.Save());
    store.SetInt("pending", 5);
    // Stored, pending, never written; reserved as their own kind or another.
    store.Reserve("stored", Kind::kString);
    store.Reserve("pending", Kind::kString);
    store.Reserve("absent", Kind::kInt);
    store.Reserve("absent text", Kind::kString);
    store.Reserve("absent", Kind::kInt);  // twice: the same
    // Both keys were reserved as text but hold integers, and they must still read as integers,
    // before the save and after it.
    ExpectHolds(store, "stored", int32_t{1});
    ExpectHolds(store, "pending", int32_t{5});
    ExpectAbsent(store, "absent");
    ExpectAbsent(store, "absent text");
    ASSERT_TRUE(store.Save());
    auto reopened = this->Reopen();
    ExpectHolds(*reopened, "stored", int32_t{1});
    ExpectHolds(*reopened, "pending", int32_t{5});
    ExpectAbsent(*reopened, "absent");
    ExpectAbsent(*reopened, "absent text");

    // Written later, as the kind reserved or another, deleted and written again: as if never reserved.
    store.SetInt("absent", 2);
    // Reserved as text and written as a float, while "stored" above changes from an integer to
    // text: the kind of the write decides, not the kind reserved.
    store.SetFloat("absent text", 0.25f);
    store.SetString("stored", "one");
    ASSERT_TRUE(store.Save());
    reopened = this->Reopen();
    ExpectHolds(*reopened, "absent", int32_t{2});
    ExpectHolds(*reopened, "absent text", 0.25f);
    ExpectHolds(*reopened, "stored", std::string("one"));
    // Takes a reserved key through the full cycle of delete, save, write and save, checking the
    // live store and a relaunch after each save.
    store.DeleteKey("absent");
    ASSERT_TRUE(store.Save());
    ExpectAbsent(store, "absent");
    ExpectAbsent(*this->Reopen(), "absent");
    store.SetInt("absent", 3);
    ASSERT_TRUE(store.Save());
    ExpectHolds(store, "absent", int32_t{3});
    ExpectHolds(*this->Reopen(), "absent", int32_t{3});
}

TYPED_TEST(PreferenceStoreSemantics, SavingWithNothingPendingSucceedsAndChangesNothing) {
    PreferenceStore& store = *this->store_;
    // A new store has nothing to write, yet this must report success; callers can save without
    // first asking whether anything changed.
    EXPECT_TRUE(store.Save());
    store.SetInt("a", 1);
    ASSERT_TRUE(store.Save());
    EXPECT_TRUE(store.Save());
    ExpectHolds(*this->Reopen(), "a", int32_t{1});
}

}  // namespace
