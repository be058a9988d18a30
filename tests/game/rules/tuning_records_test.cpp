// The four tuning records: defaults, key names, money validation, wrong types, and the packaged and
// remote-sample texts under assets/config.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/rules/big_integer.h"
#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/game_data.h"
#include "game/rules/game_settings.h"
#include "game/rules/tuning_json.h"

namespace game {
namespace {

using nlohmann::json;

// Chooses the wrong values a field is tried with and whether the money tests apply to it. Text and
// Money are both JSON strings; they are separate because Money also has its content checked.
enum class Kind { Bool, Int, Float, Double, Text, Money, IntArray, MoneyArray };

// One row per member of a record. Values are held as json so that booleans, numbers, strings and
// arrays fit one table and compare with a plain ==, and the typed tests can walk any record's rows
// without knowing its members.
template <typename Record>
struct FieldCase {
    const char* key;
    Kind kind;
    json defaultValue;
    json otherValue;  // a valid value different from the default
    std::function<json(const Record&)> get;
};

// The record's member must carry the key's exact name.
#define FIELD(Record, name, kind, def, other)                                                   \
    FieldCase<Record> {                                                                         \
#name, Kind::kind, json(def), json(other), [](const Record& r) { return json(r.name); } \
    }

const json kNone = json("");
// An empty array rather than null: the getter turns an empty vector into [], and json does not
// treat null and [] as equal.
const json kNoArray = json::array();

// Floats survive the trip through text exactly: json widens 0.105f to a double, writes enough
// digits to read that double back, and narrowing it returns the same float. The other values must
// also pass the range checks, so a FeatureImpact that is refused from 1.0 on gets something like
// 0.125f here. A new member needs its own row, otherwise the key check on the config files reports
// its key as unknown.
std::vector<FieldCase<GameData>> GameDataFields() {
    return {
        FIELD(GameData, UseSmartData, Bool, false, true),
        FIELD(GameData, StartPlayerCredit, Money, "", "1500"),
        FIELD(GameData, ProductUnit_StartVal, Int, 0, 1),
        FIELD(GameData, WorkerCount_StartVal, Int, 0, 2),
        FIELD(GameData, WorkerSpeed_CostImpact, Float, 0.105f, 0.5f),
        FIELD(GameData, WorkerSpeed_FeatureImpact, Float, 0.1f, 0.25f),
        FIELD(GameData, WorkerSpeed_Count, Int, 10, 11),
        FIELD(GameData, WorkerSpeed_StartVal, Int, 20, 6),
        FIELD(GameData, FactorySpeed_CostImpact, Float, 0.105f, 0.75f),
        FIELD(GameData, FactorySpeed_FeatureImpact, Float, 0.1f, 0.125f),
        FIELD(GameData, FactorySpeed_Count, Int, 10, 12),
        FIELD(GameData, FactorySpeed_StartVal, Int, 30, 7),
        FIELD(GameData, Product_CostImpact, Float, 0.105f, 1.5f),
        FIELD(GameData, Product_FeatureImpact, Float, 0.1f, 0.375f),
        FIELD(GameData, Product_Count, Int, 10, 13),
        FIELD(GameData, TruckCap_CostImpact, Float, 0.105f, 2.5f),
        FIELD(GameData, TruckCap_FeatureImpact, Int, 1, 3),
        FIELD(GameData, TruckCap_Count, Int, 10, 14),
        FIELD(GameData, TruckCap_StartVal, Int, 6, 8),
        FIELD(GameData, TruckCount_CostImpact, Float, 0.105f, 3.5f),
        FIELD(GameData, TruckCount_FeatureImpact, Int, 1, 4),
        FIELD(GameData, TruckCount_Count, Int, 10, 15),
        FIELD(GameData, TruckCount_StartVal, Int, 1, 5),
        FIELD(GameData, TruckLoad_CostImpact, Float, 0.105f, 4.5f),
        FIELD(GameData, TruckLoad_FeatureImpact, Float, 0.1f, 0.0625f),
        FIELD(GameData, TruckLoad_Count, Int, 10, 16),
        FIELD(GameData, TruckLoad_StartVal, Int, 8, 9),
        FIELD(GameData, WorkerCapacity_CostImpact, Float, 0.105f, 5.5f),
        FIELD(GameData, WorkerCapacity_Count, Int, 10, 17),
        FIELD(GameData, WorkerCapacity_StartVal, Int, 5, 1),
        FIELD(GameData, Worker_Tap_Speed, Float, 10.0f, 15.5f),
        FIELD(GameData, VIPTruck_Interval, Int, 2, 30),
        FIELD(GameData, VIPTruck_Loading_Time, Float, 5.0f, 6.5f),
        FIELD(GameData, VIPTruck_Waiting_Time, Float, 20.0f, 21.5f),
        FIELD(GameData, VIPTruck_SecondOffer_Timer, Float, 0.25f, 0.5f),
        FIELD(GameData, HireSecurity_Duration, Int, 120, 90),
        FIELD(GameData, RateUsPopUpDelay, Int, 0, 300),
        FIELD(GameData, SuperWorker_Count, Int, 4, 6),
        FIELD(GameData, Factory_Upgrade_Tutorial_Delay, Int, 4, 3),
        FIELD(GameData, Thief_Entry_Tutorial_Delay, Int, 4, 5),
        FIELD(GameData, offline_earnings_rate, Float, 20.0f, 35.0f),
        FIELD(GameData, vip_truck_offer, Text, "", "VIP!"),
        FIELD(GameData, production_speed_offer, Text, "", "Faster!"),
        FIELD(GameData, hire_employees_offer, Text, "", "More hands!"),
        FIELD(GameData, vip_customer_price_multiplier, Int, 2, 3),
    };
}

// The key is the member's name letter for letter, including the spelling of rvAndrodMax. Changing
// it in the record alone would turn the key in the packaged file into an unknown one, which is
// ignored when read.
std::vector<FieldCase<GameSettings>> GameSettingsFields() {
    return {
        FIELD(GameSettings, first_inter, Int, 200, 180),
        FIELD(GameSettings, minInterDelay_factory_1, Int, 120, 100),
        FIELD(GameSettings, minInterDelay_factory_2to6, Int, 30, 45),
        FIELD(GameSettings, rvAndrodMax, Text, "", "rv-a"),
        FIELD(GameSettings, rvIosMax, Text, "", "rv-i"),
        FIELD(GameSettings, interAndroidMax, Text, "", "inter-a"),
        FIELD(GameSettings, interIosMax, Text, "", "inter-i"),
        FIELD(GameSettings, bannerAndroidMax, Text, "", "banner-a"),
        FIELD(GameSettings, bannerIosMax, Text, "", "banner-i"),
        FIELD(GameSettings, allow_bannerinter, Int, 1, 0),
        FIELD(GameSettings, sendNotificationAt, Int, 17, 9),
        FIELD(GameSettings, notificationTitle, Text, "", "Title"),
        FIELD(GameSettings, notificationBody, Text, "", "Body"),
        FIELD(GameSettings, cheat_mode, Int, 1, 0),
    };
}

// The vector values stand in parentheses because the preprocessor splits macro arguments at commas
// that are only inside braces.
std::vector<FieldCase<FactorySmartData>> FactorySmartDataFields() {
    return {
        FIELD(FactorySmartData, UnlockCost, Money, "", "25000"),
        FIELD(FactorySmartData, Product_StartVal, Double, 0.0, 12.5),
        FIELD(FactorySmartData, Product_BaseCost, Int, 0, 40),
        FIELD(FactorySmartData, ProductUnit, IntArray, kNoArray, (std::vector<int>{0, 100, 250})),
        FIELD(FactorySmartData, FactorySpeed_BaseCost, Int, 0, 41),
        FIELD(FactorySmartData, WorkerUnit, IntArray, kNoArray, (std::vector<int>{0, 60})),
        FIELD(FactorySmartData, WorkerLoading_BaseCost, Int, 0, 42),
        FIELD(FactorySmartData, WorkerCapacity_BaseCost, Int, 0, 43),
        FIELD(FactorySmartData, TruckCap_BaseCost, Int, 0, 44),
        FIELD(FactorySmartData, TruckCount_BaseCost, Int, 0, 45),
        FIELD(FactorySmartData, TruckLoad_BaseCost, Int, 0, 46),
    };
}

std::vector<FieldCase<FactoryUpgradeData>> FactoryUpgradeDataFields() {
    // The negative entry is deliberate: a sign is part of well-formed money text, so a price table
    // holding "-5" must be read and kept.
    const std::vector<std::string> table{"10", "20", "-5"};
    return {
        FIELD(FactoryUpgradeData, FactoryNo, Int, 0, 3),
        FIELD(FactoryUpgradeData, UnlockCost, Money, "", "900000"),
        FIELD(FactoryUpgradeData, BaseCost, Int, 0, 8),
        FIELD(FactoryUpgradeData, ProdCostMult, IntArray, kNoArray, (std::vector<int>{1, 2, 4})),
        FIELD(FactoryUpgradeData, ProdUpgrade, MoneyArray, kNoArray, table),
        FIELD(FactoryUpgradeData, UnitUnlock, MoneyArray, kNoArray, table),
        FIELD(FactoryUpgradeData, UnitUpgrade, MoneyArray, kNoArray, table),
        FIELD(FactoryUpgradeData, WorkerCount, MoneyArray, kNoArray, table),
        FIELD(FactoryUpgradeData, WorkerSpeed, MoneyArray, kNoArray, table),
        FIELD(FactoryUpgradeData, WorkerCapacity, MoneyArray, kNoArray, table),
        FIELD(FactoryUpgradeData, TruckCount, MoneyArray, kNoArray, table),
        FIELD(FactoryUpgradeData, TruckLoading, MoneyArray, kNoArray, table),
        FIELD(FactoryUpgradeData, TruckCapacity, MoneyArray, kNoArray, table),
    };
}

#undef FIELD

// Values of the wrong type (or out of range) for a field of the given kind.
std::vector<json> WrongValues(Kind kind) {
    switch (kind) {
        case Kind::Bool:
            return {json(1), json("true"), json(nullptr), json::array()};
        case Kind::Int:
            // The last two numbers lie one step outside the 32-bit range, 2147483647 + 1 and
            // -2147483648 - 1. They must be refused, not wrapped or cut to fit.
            return {json("3"),          json(2.5),           json(true),    json(nullptr),
                    json(2147483648LL), json(-2147483649LL), json::object()};
        case Kind::Float:
            // 1e300 is a valid double but far above the largest float, about 3.4e38. That is why
            // it is listed here and not under Double.
            return {json("0.5"), json(true), json(nullptr), json(1e300), json::array()};
        case Kind::Double:
            return {json("0.5"), json(false), json(nullptr), json::object()};
        case Kind::Text:
            // Null is left out here and in the Money and array lists, because for those kinds a
            // null counts as an absent key. The number and boolean kinds do list it as wrong.
            return {json(5), json(true), json::array({"a"}), json::object()};
        case Kind::Money:
            return {json(100), json(true), json::array({"100"})};
        case Kind::IntArray:
            // A null entry inside an array is wrong even though a null in place of the whole array
            // is allowed. Mixed lists such as {1, "2"} show that entries after the first are
            // checked as well.
            return {json(5),
                    json("1,2"),
                    json::object(),
                    json::array({1, "2"}),
                    json::array({1, 2.5}),
                    json::array({nullptr})};
        case Kind::MoneyArray:
            return {json("100"), json(100), json::object(), json::array({"1", 2}), json::array({nullptr})};
    }
    return {};
}

// Money texts that are not plain decimal text.
const std::vector<std::string> kMalformedMoney{"",    " ",    "12a",  "1,000", "1.5", "1e5", "--1",
                                               "+-2", "0x10", "１２", "12 3",  "-",   "∞"};

// Keys a record cannot do without (a factory's price), with the value the cases give them when the
// key is not the one under test.
template <typename Record>
json RequiredKeys() {
    // The choice is made per record type at compile time. Both factory records need UnlockCost;
    // the two others get an empty object, so loops over their required keys run zero times.
    if constexpr (std::is_same_v<Record, FactorySmartData> || std::is_same_v<Record, FactoryUpgradeData>) {
        return json{{"UnlockCost", "0"}};
    } else {
        return json::object();
    }
}

// The object's text with the required keys it does not set itself.
template <typename Record>
std::string WithRequired(json object) {
    // The object is taken by value, so the caller's copy stays as it was. A key that is already
    // set is kept, which lets a test put a bad UnlockCost in and still use this helper.
    const json required = RequiredKeys<Record>();
    for (const auto& [key, value] : required.items()) {
        if (!object.contains(key)) {
            object[key] = value;
        }
    }
    return object.dump();
}

// What a field reads when the object leaves it out: its default, or the required key's given value.
template <typename Record>
json Unset(const FieldCase<Record>& field) {
    const json required = RequiredKeys<Record>();
    // The contains check must come first: indexing a const json with a key it lacks is undefined.
    // After reading a minimal text UnlockCost is therefore expected to be "0", not the default of
    // a freshly constructed record.
    return required.contains(field.key) ? required[field.key] : field.defaultValue;
}

template <typename Record>
json ObjectWithAllOtherValues(const std::vector<FieldCase<Record>>& fields) {
    // UnlockCost has a row in both factory tables, so the result already holds the required keys
    // and can be read without WithRequired.
    json object = json::object();
    for (const auto& field : fields) {
        object[field.key] = field.otherValue;
    }
    return object;
}

// Expects FromJson to throw std::invalid_argument whose message names `key`, and TryFromJson to
// report the same without touching its output.
// `detail` is a further text the message must hold (the entry of a table), or empty.
template <typename Record>
void ExpectRejected(const std::string& text, const std::string& key, const std::string& detail = "") {
    SCOPED_TRACE(text);
    try {
        (void)Record::FromJson(text);
        // Reached when nothing was thrown. ADD_FAILURE does not leave the function, so the
        // TryFromJson half below is still checked. An exception of another type is not caught here
        // and fails the whole test.
        ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
        // The key is searched with its quotes, so that "WorkerCount" is not found inside a message
        // about "WorkerCount_StartVal".
        EXPECT_NE(std::string(e.what()).find("\"" + key + "\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(detail), std::string::npos) << e.what();
    }
    Record out;
    std::string error;
    EXPECT_FALSE(Record::TryFromJson(text, out, error));
    EXPECT_NE(error.find("\"" + key + "\""), std::string::npos) << error;
}

// An empty fixture: it exists to carry the record type, which the tests below receive as
// TypeParam.
template <typename Record>
class TuningRecordTest : public ::testing::Test {};

// Declared without a general definition. A record type added to RecordTypes without its own
// specialization fails to link instead of running with no fields.
template <typename Record>
std::vector<FieldCase<Record>> FieldsOf();
template <>
std::vector<FieldCase<GameData>> FieldsOf<GameData>() {
    return GameDataFields();
}
template <>
std::vector<FieldCase<GameSettings>> FieldsOf<GameSettings>() {
    return GameSettingsFields();
}
template <>
std::vector<FieldCase<FactorySmartData>> FieldsOf<FactorySmartData>() {
    return FactorySmartDataFields();
}
template <>
std::vector<FieldCase<FactoryUpgradeData>> FieldsOf<FactoryUpgradeData>() {
    return FactoryUpgradeDataFields();
}

using RecordTypes = ::testing::Types<GameData, GameSettings, FactorySmartData, FactoryUpgradeData>;
// ctest names these by their type: TuningRecordTest.MissingKeysKeepTheDefaults<game::GameData>.
TYPED_TEST_SUITE(TuningRecordTest, RecordTypes);

TYPED_TEST(TuningRecordTest, MissingKeysKeepTheDefaults) {
    const TypeParam fromEmpty = TypeParam::FromJson(WithRequired<TypeParam>(json::object()));
    const TypeParam constructed;
    for (const auto& field : FieldsOf<TypeParam>()) {
        // The two records can differ: the read one holds the required key's "0", while the
        // constructed one holds the plain default. That is why the two checks use different
        // expectations.
        EXPECT_EQ(field.get(fromEmpty), Unset(field)) << field.key;
        EXPECT_EQ(field.get(constructed), field.defaultValue) << field.key;
    }
}

// A factory's price has no default: a record without it would make the factory free.
TYPED_TEST(TuningRecordTest, RequiredKeysMissingOrNullAreRejected) {
    // For GameData and GameSettings this object is empty, so the loop has nothing to check and the
    // test passes at once.
    const json required = RequiredKeys<TypeParam>();
    for (const auto& [key, value] : required.items()) {
        ExpectRejected<TypeParam>("{}", key, "missing");
        // A null price is reported as missing, not as a wrong type, so both ways of leaving the
        // price out give the same message.
        ExpectRejected<TypeParam>(json{{key, nullptr}}.dump(), key, "missing");
    }
}

TYPED_TEST(TuningRecordTest, EveryKeyFillsTheFieldOfItsName) {
    const auto fields = FieldsOf<TypeParam>();
    const TypeParam record = TypeParam::FromJson(ObjectWithAllOtherValues(fields).dump());
    for (const auto& field : fields) {
        // If the other value equalled the default, a key that is not read at all would pass the
        // next check. The assertion guards the tables themselves.
        ASSERT_NE(field.otherValue, field.defaultValue) << field.key;
        EXPECT_EQ(field.get(record), field.otherValue) << field.key;
    }
}

TYPED_TEST(TuningRecordTest, EachKeyAloneChangesOnlyItsField) {
    // Kept in one local vector because the inner loop compares addresses to recognise the row
    // under test; a second call to FieldsOf would give different addresses.
    const auto fields = FieldsOf<TypeParam>();
    for (const auto& field : fields) {
        const TypeParam record =
            TypeParam::FromJson(WithRequired<TypeParam>(json{{field.key, field.otherValue}}));
        // Reading back every field after setting a single key finds a key that fills the wrong
        // member or two members at once. With 25000 set for UnlockCost, for example, that row must
        // show 25000 and the others their unset values.
        for (const auto& other : fields) {
            const json expected = &other == &field ? field.otherValue : Unset(other);
            EXPECT_EQ(other.get(record), expected) << "set " << field.key << ", read " << other.key;
        }
    }
}

TYPED_TEST(TuningRecordTest, UnknownKeysAreIgnored) {
    const auto fields = FieldsOf<TypeParam>();
    json object = ObjectWithAllOtherValues(fields);
    object["NotAField"] = json::array({1, "two", nullptr});
    // A known name inside a nested object must not count, since fields are read from the top
    // level. Its value would also be the wrong type for UseSmartData, so a search that went deeper
    // would show up as a refusal.
    object["nested"] = json{{"UseSmartData", "not this one"}};
    // Shares its whole beginning with a real key, which catches matching by prefix.
    object[std::string(fields.front().key) + "_extra"] = "x";
    object["usesmartdata"] = 5;  // keys are case-sensitive
    const TypeParam record = TypeParam::FromJson(object.dump());
    for (const auto& field : fields) {
        EXPECT_EQ(field.get(record), field.otherValue) << field.key;
    }
}

TYPED_TEST(TuningRecordTest, WrongTypesAreRejectedNamingTheKey) {
    // Each wrong value is tried in a text of its own, with the required price filled in, so the
    // error can come from no other key than the one expected.
    for (const auto& field : FieldsOf<TypeParam>()) {
        for (const json& wrong : WrongValues(field.kind)) {
            ExpectRejected<TypeParam>(WithRequired<TypeParam>(json{{field.key, wrong}}), field.key);
        }
    }
}

TYPED_TEST(TuningRecordTest, TextThatIsNotAJsonObjectIsRejected) {
    // Two sorts of text: broken JSON, such as a trailing comma or a second object after the first,
    // and valid JSON whose outermost value is not an object. Both must end in
    // std::invalid_argument, so callers have one exception type to handle.
    for (const char* text : {"", "{", "[]", "42", "\"GameData\"", "null", "{\"a\":1,}", "{} {}"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW((void)TypeParam::FromJson(text), std::invalid_argument);
        TypeParam out;
        std::string error;
        EXPECT_FALSE(TypeParam::TryFromJson(text, out, error));
        EXPECT_FALSE(error.empty());
    }
}

TYPED_TEST(TuningRecordTest, NullTextAndArrayFieldsCountAsAbsent) {
    const auto fields = FieldsOf<TypeParam>();
    json object = json::object();
    for (const auto& field : fields) {
        // Numbers and booleans are skipped because a null there is a wrong type, and a required
        // key because its null counts as missing. What remains may be null and must read as if the
        // key were not there.
        if ((field.kind == Kind::Text || field.kind == Kind::Money || field.kind == Kind::IntArray ||
             field.kind == Kind::MoneyArray) &&
            !RequiredKeys<TypeParam>().contains(field.key)) {
            object[field.key] = nullptr;
        }
    }
    const TypeParam record = TypeParam::FromJson(WithRequired<TypeParam>(object));
    for (const auto& field : fields) {
        EXPECT_EQ(field.get(record), Unset(field)) << field.key;
    }
}

TYPED_TEST(TuningRecordTest, MalformedMoneyIsRejectedNamingTheKey) {
    for (const auto& field : FieldsOf<TypeParam>()) {
        for (const std::string& bad : kMalformedMoney) {
            if (field.kind == Kind::Money) {
                ExpectRejected<TypeParam>(WithRequired<TypeParam>(json{{field.key, bad}}), field.key);
            } else if (field.kind == Kind::MoneyArray) {
                // The bad text sits between two good ones, and entries are counted from 0, so the
                // message has to say entry [1]. This shows that the whole table is checked and
                // that the position is reported.
                ExpectRejected<TypeParam>(WithRequired<TypeParam>(json{{field.key, {"10", bad, "30"}}}),
                                          field.key, "entry [1]");
            }
        }
    }
}

TYPED_TEST(TuningRecordTest, WellFormedMoneyIsKeptAsWritten) {
    // The text is checked but not normalised: the plus sign, leading zeros and surrounding white
    // space stay in the record, so code that uses an amount has to cope with them. The last number
    // has 60 digits, far more than 64 bits can hold.
    const std::vector<std::string> good{"0",
                                        "-250",
                                        "+7",
                                        " 42 ",
                                        "\t9\n",
                                        "000123",
                                        "123456789012345678901234567890123456789012345678901234567890"};
    for (const auto& field : FieldsOf<TypeParam>()) {
        for (const std::string& amount : good) {
            if (field.kind == Kind::Money) {
                EXPECT_EQ(field.get(TypeParam::FromJson(WithRequired<TypeParam>(json{{field.key, amount}}))),
                          json(amount));
            } else if (field.kind == Kind::MoneyArray) {
                // Two strings in braces become an array here; json makes an object from a braced
                // list only when its elements are themselves pairs.
                const json table = {amount, "1"};
                EXPECT_EQ(field.get(TypeParam::FromJson(WithRequired<TypeParam>(json{{field.key, table}}))),
                          table);
            }
        }
    }
}

TEST(TuningRecords, FailedTryFromJsonLeavesTheRecordUnchanged) {
    GameData data = GameData::FromJson(R"({"UseSmartData": true, "Product_Count": 12})");
    std::string error;
    // Product_Count 3 is valid and UseSmartData is absent, so filling the record in place would
    // leave 3 or false behind before the bad credit is noticed. The checks for 12 and true show
    // that the record changes as a whole or not at all.
    EXPECT_FALSE(GameData::TryFromJson(R"({"Product_Count": 3, "StartPlayerCredit": "lots"})", data, error));
    EXPECT_NE(error.find("\"StartPlayerCredit\""), std::string::npos) << error;
    EXPECT_TRUE(data.UseSmartData);
    EXPECT_EQ(data.Product_Count, 12);

    FactoryUpgradeData table;
    // The error string from the failed read is passed in again. Success is told by the return
    // value, not by an empty error text.
    ASSERT_TRUE(
        FactoryUpgradeData::TryFromJson(R"({"UnlockCost": "0", "UnitUnlock": ["5", "8"]})", table, error));
    EXPECT_EQ(table.UnitUnlock, (std::vector<std::string>{"5", "8"}));
}

// Values that cannot be priced or played are refused like values of the wrong type, so that the
// loader takes the packaged record instead: level counts and start values that would make a
// start-up loop run billions of times, rates that make prices shrink or intervals vanish, price
// tables or money texts far longer than any real one.
TEST(TuningRecords, ValuesThatCannotBePricedAreRejectedNamingTheKey) {
    // The function hides which record is read, so cases for three record types fit in one list. It
    // returns what TryFromJson returned and leaves the message in its argument.
    struct Case {
        std::function<bool(std::string&)> read;
        const char* key;
    };
    const auto game = [](json object) {
        // Captured by copy: the closure is stored in the list and runs later, when the parameter
        // of the outer lambda is gone.
        return [object](std::string& error) {
            GameData out;
            return GameData::TryFromJson(object.dump(), out, error);
        };
    };
    const auto smart = [](json object) {
        // Keeps the price a case sets itself and otherwise puts "0" there. Without a price the
        // read would be refused for UnlockCost and the key under test would not be named.
        object["UnlockCost"] = object.value("UnlockCost", json("0"));
        return [object](std::string& error) {
            FactorySmartData out;
            return FactorySmartData::TryFromJson(object.dump(), out, error);
        };
    };
    const auto table = [](json object) {
        object["UnlockCost"] = object.value("UnlockCost", json("0"));
        return [object](std::string& error) {
            FactoryUpgradeData out;
            return FactoryUpgradeData::TryFromJson(object.dump(), out, error);
        };
    };
    // These values have the right type, so it is the range checks that must refuse them:
    // 2147483647 fits an int and 3e38 fits a float. A rate of exactly 1.0 for
    // FactorySpeed_FeatureImpact is refused too, so its accepted range ends below 1. The lists of
    // 1001 entries are refused for their length, as their entries are ordinary.
    const std::vector<Case> cases = {
        {game({{"TruckCount_StartVal", 2147483647}}), "TruckCount_StartVal"},
        {game({{"WorkerCapacity_StartVal", 2147483647}}), "WorkerCapacity_StartVal"},
        {game({{"TruckCap_Count", 5000}}), "TruckCap_Count"},
        {game({{"FactorySpeed_Count", -1}}), "FactorySpeed_Count"},
        {game({{"Product_CostImpact", -0.5}}), "Product_CostImpact"},
        {game({{"TruckCap_CostImpact", 3e38}}), "TruckCap_CostImpact"},
        {game({{"FactorySpeed_FeatureImpact", 1.0}}), "FactorySpeed_FeatureImpact"},
        {game({{"TruckLoad_FeatureImpact", 1.5}}), "TruckLoad_FeatureImpact"},
        {game({{"offline_earnings_rate", -20}}), "offline_earnings_rate"},
        {smart({{"UnlockCost", std::string(4'100'000, '9')}}), "UnlockCost"},
        {smart({{"Product_BaseCost", -1}}), "Product_BaseCost"},
        {smart({{"Product_StartVal", -3.0}}), "Product_StartVal"},
        {smart({{"WorkerUnit", std::vector<int>(1001, 5)}}), "WorkerUnit"},
        {smart({{"ProductUnit", {1, -2}}}), "ProductUnit"},
        {table({{"BaseCost", -7}}), "BaseCost"},
        {table({{"TruckCount", std::vector<std::string>(1001, "5")}}), "TruckCount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::string error;
        EXPECT_FALSE(c.read(error));
        EXPECT_NE(error.find(std::string("\"") + c.key + "\""), std::string::npos) << error;
    }
    // The largest values that can be priced still read.
    std::string error;
    // The limits are inclusive: the maximum itself must read. The constants are used instead of
    // numbers, so this check follows when a limit is changed, whereas the refused values above
    // stay fixed and may then need a new look.
    EXPECT_TRUE(game({{"TruckCount_StartVal", TuningJson::kMaxLevels},
                      {"TruckCap_Count", TuningJson::kMaxLevels},
                      {"Product_CostImpact", TuningJson::kMaxRate}})(error))
        << error;
    // The length limit is the one BigInteger sets for text from outside, so a price accepted here
    // is not too long for that limit later.
    EXPECT_TRUE(smart({{"UnlockCost", std::string(BigInteger::kMaxOutsideTextBytes, '9')}})(error)) << error;
}

TEST(TuningRecords, ErrorMessageNamesTheRecord) {
    // The message must hold the record's name besides the key, since UnlockCost exists in two
    // record types and the key alone would not tell them apart. Entries count from 0, so the
    // string "3" in third place is entry [2].
    try {
        (void)FactorySmartData::FromJson(R"({"UnlockCost": "0", "WorkerUnit": [1, 2, "3"]})");
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("FactorySmartData"), std::string::npos) << message;
        EXPECT_NE(message.find("\"WorkerUnit\" entry [2]"), std::string::npos) << message;
    }
}

// ---- Packaged fallback texts and the remote sample ------------------------------------------------

const std::filesystem::path kConfigDir = std::filesystem::path(BELTBAY_SOURCE_ASSETS) / "config";
// Must stay below kConfigDir: objects at namespace scope in one source file are initialised in the
// order they are defined, and this one is built from the other.
const std::filesystem::path kRemoteDir = kConfigDir / "remote-sample";

// Binary mode passes the bytes to the parser without line-end translation. A file that cannot be
// opened records a failure but does not stop here; the empty text then fails to parse in the
// caller.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every key of the file is a field of the record: a misspelt key would be silently ignored.
template <typename Record>
void ExpectOnlyKnownKeys(const std::filesystem::path& path) {
    std::set<std::string> known;
    for (const auto& field : FieldsOf<Record>()) {
        known.insert(field.key);
    }
    const json object = json::parse(ReadFile(path));
    // ASSERT leaves this helper only, not the function that called it. Load goes on to FromJson,
    // which throws for a text that is not an object.
    ASSERT_TRUE(object.is_object()) << path;
    for (const auto& [key, value] : object.items()) {
        EXPECT_TRUE(known.count(key)) << path << ": unknown key " << key;
    }
}

template <typename Record>
Record Load(const std::filesystem::path& path) {
    // Must run separately, because FromJson ignores keys it does not know. A misspelt key would
    // leave the default in place and the file would still read without an error.
    ExpectOnlyKnownKeys<Record>(path);
    return Record::FromJson(ReadFile(path));
}

std::set<std::string> JsonFilesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    // The iterator does not go into subdirectories, so the files of remote-sample are not mixed
    // into the packaged set. The order of entries is unspecified; collecting names in a set makes
    // the comparison independent of it.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

TEST(PackagedConfig, HoldsTheFormulaModeFallback) {
    const std::set<std::string> expected{"GameSettings.json",       "GameData.json",
                                         "FactorySmartData_1.json", "FactorySmartData_2.json",
                                         "FactorySmartData_3.json", "FactorySmartData_4.json",
                                         "FactorySmartData_5.json", "FactorySmartData_6.json"};
    // Comparing complete sets finds a file that is left over as well as one that is absent.
    std::set<std::string> found = JsonFilesIn(kConfigDir);
    found.erase("settings.json");  // the game's own settings, not a tuning record
    EXPECT_EQ(found, expected);

    const GameSettings settings = Load<GameSettings>(kConfigDir / "GameSettings.json");
    // The record's own default is 1, so the file has to contain this key with 0. Dropping the key
    // would switch the mode on without a read error.
    EXPECT_EQ(settings.cheat_mode, 0);
    EXPECT_FALSE(settings.rvAndrodMax.empty());
    EXPECT_FALSE(settings.interAndroidMax.empty());
    EXPECT_FALSE(settings.bannerAndroidMax.empty());
    EXPECT_FALSE(settings.notificationTitle.empty());
    EXPECT_GE(settings.sendNotificationAt, 0);
    EXPECT_LE(settings.sendNotificationAt, 23);

    const GameData data = Load<GameData>(kConfigDir / "GameData.json");
    // The default is false, so this key too has to be written in the file; without it the game
    // would look for price tables instead of the FactorySmartData records packaged here.
    EXPECT_TRUE(data.UseSmartData);
    EXPECT_FALSE(data.StartPlayerCredit.empty());
    // A new game can earn from the start: a line, a worker and a truck.
    EXPECT_GE(data.ProductUnit_StartVal, 1);
    EXPECT_GE(data.WorkerCount_StartVal, 1);
    EXPECT_GE(data.TruckCount_StartVal, 1);
    EXPECT_GE(data.WorkerCapacity_StartVal, 1);
    EXPECT_GT(data.FactorySpeed_StartVal, 0);
    EXPECT_LE(data.FactorySpeed_StartVal, 60);
    // Truck capacity starts at TruckCap_StartVal + 1 and must leave levels to buy.
    EXPECT_LT(data.TruckCap_StartVal + 1, data.TruckCap_Count);
    EXPECT_LT(data.WorkerCapacity_StartVal, data.WorkerCapacity_Count);
    EXPECT_FALSE(data.vip_truck_offer.empty());
    EXPECT_FALSE(data.production_speed_offer.empty());
    EXPECT_FALSE(data.hire_employees_offer.empty());

    // Starting from 0 also requires the first factory's product to be worth more than nothing.
    double previousValue = 0.0;
    std::string previousCost;
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const auto factory =
            Load<FactorySmartData>(kConfigDir / ("FactorySmartData_" + std::to_string(n) + ".json"));
        EXPECT_FALSE(factory.UnlockCost.empty());
        EXPECT_GT(factory.Product_StartVal, previousValue);  // each factory's product is worth more
        previousValue = factory.Product_StartVal;
        // Amounts can exceed 64 bits, so they are compared as text. The longer one is larger, as
        // with 1000 after 900, and for equal lengths alphabetical order is numerical order. This
        // holds for bare digits; a sign, white space or leading zeros would read without error but
        // upset the comparison, so the packaged prices must do without them.
        if (n > 1) {
            // Each factory costs more than the one before (compare as decimal digit strings).
            EXPECT_TRUE(
                factory.UnlockCost.size() > previousCost.size() ||
                (factory.UnlockCost.size() == previousCost.size() && factory.UnlockCost > previousCost))
                << factory.UnlockCost << " after " << previousCost;
        }
        previousCost = factory.UnlockCost;
        // At most six process lines (three conveyors of two); lines and workers beyond the start
        // values have a price.
        EXPECT_LE(factory.ProductUnit.size(), 6u);
        EXPECT_GT(factory.ProductUnit.size(), 2u);
        EXPECT_GT(factory.WorkerUnit.size(), 3u);
        // An omitted base cost reads as 0 and is accepted by FromJson, so an upgrade without a
        // price would show up here and not when the file is read.
        for (int price :
             {factory.Product_BaseCost, factory.FactorySpeed_BaseCost, factory.WorkerLoading_BaseCost,
              factory.WorkerCapacity_BaseCost, factory.TruckCap_BaseCost, factory.TruckCount_BaseCost,
              factory.TruckLoad_BaseCost}) {
            EXPECT_GT(price, 0);
        }
    }
}

TEST(RemoteSample, HoldsACompleteTableModeSetUnderTheRemoteKeys) {
    // The names differ from the packaged ones: gameSetting.json without the final s, and
    // factory1_data.json in place of FactorySmartData_1.json. They have to match exactly.
    std::set<std::string> expected{"gameSetting.json", "GameData.json"};
    for (int n = 1; n <= 6; ++n) {
        expected.insert("factory" + std::to_string(n) + "_data.json");
    }
    EXPECT_EQ(JsonFilesIn(kRemoteDir), expected);

    const GameSettings settings = Load<GameSettings>(kRemoteDir / "gameSetting.json");
    EXPECT_EQ(settings.cheat_mode, 0);
    const GameData data = Load<GameData>(kRemoteDir / "GameData.json");
    // False selects the price tables, so the factory files beside it are read as
    // FactoryUpgradeData, not as FactorySmartData.
    EXPECT_FALSE(data.UseSmartData);
    EXPECT_GE(data.ProductUnit_StartVal, 1);
    EXPECT_GE(data.WorkerCount_StartVal, 1);
    EXPECT_GE(data.TruckCount_StartVal, 1);

    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const auto table =
            Load<FactoryUpgradeData>(kRemoteDir / ("factory" + std::to_string(n) + "_data.json"));
        // The number inside the file must match the one in its name, which finds a table copied
        // from another factory and not adjusted.
        EXPECT_EQ(table.FactoryNo, n);
        EXPECT_FALSE(table.UnlockCost.empty());
        EXPECT_GT(table.BaseCost, 0);
        // The package value reads ProdCostMult[p + 1] for every product level p up to 9, and the
        // product sub-step price reads ProdUpgrade[p + 1] for every level with a price.
        EXPECT_GE(table.ProdCostMult.size(), 11u);
        EXPECT_GE(table.ProdUpgrade.size(), table.ProdCostMult.size());
        // Starts at 1 because each multiplier is compared with the one before it. They must grow
        // strictly; two equal neighbours would make a product upgrade that costs money and adds no
        // value.
        for (std::size_t i = 1; i < table.ProdCostMult.size(); ++i) {
            EXPECT_GT(table.ProdCostMult[i], table.ProdCostMult[i - 1]) << i;
        }
        // Product prices are also read as signed 64-bit integers.
        for (const std::string& price : table.ProdUpgrade) {
            // The largest 18-digit number is just under 10^18, while a signed 64-bit integer
            // reaches about 9.2 x 10^18. With 19 digits some prices would fit and others would
            // not, so the limit stays one digit lower.
            EXPECT_LE(price.size(), 18u) << price;
        }
        EXPECT_LE(table.UnitUnlock.size(), 6u);
        // The two product arrays are missing here because their lengths are checked above. In
        // table mode an upgrade's highest level follows from the length of its table, so an empty
        // one would leave nothing to buy.
        for (const auto* kind :
             {&table.UnitUnlock, &table.UnitUpgrade, &table.WorkerCount, &table.WorkerSpeed,
              &table.WorkerCapacity, &table.TruckCount, &table.TruckLoading, &table.TruckCapacity}) {
            EXPECT_FALSE(kind->empty());
        }
    }
}

}  // namespace
}  // namespace game
