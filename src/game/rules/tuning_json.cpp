/*
 * Turns the JSON text of a tuning record into checked C++ fields. The constructor parses the text
 * once and keeps the object; each later read looks its key up there, checks the type, then the
 * range where one is given, and only then writes the field. Every rejected value ends in Fail,
 * which throws, so a field keeps its old value when its own read fails, though fields read earlier
 * keep their new ones. The range and size overloads build on the plain ones.
 */
#include "game/rules/tuning_json.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include "game/rules/big_integer.h"

namespace game {

namespace {

// Longest part of an offending value quoted back in an error message.
constexpr std::size_t kMaxQuotedValue = 40;

// The value is cut after 40 bytes of its JSON text, so a huge array can't flood the message;
// strings appear with their quotes.
std::string Quote(const nlohmann::json& value) {
    std::string text = value.dump();
    if (text.size() > kMaxQuotedValue) {
        text.resize(kMaxQuotedValue);
        text += "...";
    }
    return text;
}

// The value as a 32-bit signed integer, or nothing when it is not a JSON integer in that range.
std::optional<int> ToInt(const nlohmann::json& value) {
    // The unsigned test comes first because the library also reports unsigned values as integers,
    // and it stores non-negative ones such as 3000000000 as unsigned. That number is compared in
    // 64 bits, found above 2147483647 and refused before any narrowing.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
            return std::nullopt;
        }
        return static_cast<int>(number);
    }
    // Floating-point values end here, even whole ones: 2.0 is not taken as 2.
    return std::nullopt;
}

}  // namespace

// recordName_ is set before the body runs, so both errors below can name the record.
TuningJson::TuningJson(std::string_view text, std::string_view recordName) : recordName_(recordName) {
    try {
        object_ = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        throw std::invalid_argument(recordName_ + ": the text is not valid JSON (" + error.what() + ")");
    }
    // A bare number or an array is valid JSON too, but Find needs an object to look keys up in.
    if (!object_.is_object()) {
        throw std::invalid_argument(recordName_ + ": the text must be a JSON object, not " +
                                    std::string(object_.type_name()));
    }
}

// The pointer leads into object_, which no method changes after construction. A key holding null
// gives a non-null pointer to a null value, so each reader decides what null means.
const nlohmann::json* TuningJson::Find(std::string_view key) const {
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

// Callers rely on this not returning: the int reader, for one, dereferences its optional right
// after the check.
void TuningJson::Fail(std::string_view key, std::string_view problem) const {
    throw std::invalid_argument(recordName_ + ": key \"" + std::string(key) + "\" " + std::string(problem));
}

void TuningJson::Read(std::string_view key, bool& field) const {
    const nlohmann::json* value = Find(key);
    if (value == nullptr) {
        return;
    }
    // Numbers are not converted: 0 and 1 are errors here.
    if (!value->is_boolean()) {
        Fail(key, "must be true or false, got " + Quote(*value));
    }
    field = value->get<bool>();
}

void TuningJson::Read(std::string_view key, int& field) const {
    const nlohmann::json* value = Find(key);
    if (value == nullptr) {
        return;
    }
    const std::optional<int> number = ToInt(*value);
    if (!number) {
        Fail(key, "must be a whole number in 32-bit range, got " + Quote(*value));
    }
    field = *number;
}

void TuningJson::Read(std::string_view key, float& field) const {
    const nlohmann::json* value = Find(key);
    if (value == nullptr) {
        return;
    }
    // Integers pass as well, so 2 can be written for 2.0.
    if (!value->is_number()) {
        Fail(key, "must be a number, got " + Quote(*value));
    }
    // The range is checked while the value is still a double, since converting one beyond float's
    // range, such as 1e39, is undefined.
    const double wide = value->get<double>();
    if (!std::isfinite(wide) || std::fabs(wide) > std::numeric_limits<float>::max()) {
        Fail(key, "must be a number in single-precision range, got " + Quote(*value));
    }
    field = static_cast<float>(wide);
}

void TuningJson::Read(std::string_view key, double& field) const {
    const nlohmann::json* value = Find(key);
    if (value == nullptr) {
        return;
    }
    if (!value->is_number()) {
        Fail(key, "must be a number, got " + Quote(*value));
    }
    const double wide = value->get<double>();
    if (!std::isfinite(wide)) {
        Fail(key, "must be a finite number, got " + Quote(*value));
    }
    field = wide;
}

void TuningJson::Read(std::string_view key, std::string& field) const {
    const nlohmann::json* value = Find(key);
    if (value == nullptr || value->is_null()) {
        return;
    }
    if (!value->is_string()) {
        Fail(key, "must be a string, got " + Quote(*value));
    }
    field = value->get<std::string>();
}

void TuningJson::Read(std::string_view key, std::vector<int>& field) const {
    const nlohmann::json* value = Find(key);
    if (value == nullptr || value->is_null()) {
        return;
    }
    if (!value->is_array()) {
        Fail(key, "must be an array of whole numbers, got " + Quote(*value));
    }
    // Entries gather in a local list, so a bad one late in the array leaves the field as it was:
    // [1, 2, "x"] fails at entry [2] without storing 1 and 2. An empty array is valid and replaces
    // the default with an empty list.
    std::vector<int> numbers;
    numbers.reserve(value->size());
    for (std::size_t i = 0; i < value->size(); ++i) {
        const std::optional<int> number = ToInt((*value)[i]);
        if (!number) {
            Fail(key, "entry [" + std::to_string(i) + "] must be a whole number in 32-bit range, got " +
                          Quote((*value)[i]));
        }
        numbers.push_back(*number);
    }
    field = std::move(numbers);
}

void TuningJson::ReadMoney(std::string_view key, std::string& field) const {
    const nlohmann::json* value = Find(key);
    if (value == nullptr || value->is_null()) {
        return;
    }
    // The string test must come first, because get_ref throws the library's own type error on any
    // other kind of value. The text is stored as written, with its sign and white space.
    if (!value->is_string() || !IsPlainDecimal(value->get_ref<const std::string&>())) {
        Fail(key, "must be a string of plain decimal money text, got " + Quote(*value));
    }
    field = value->get<std::string>();
}

void TuningJson::ReadMoneyArray(std::string_view key, std::vector<std::string>& field) const {
    const nlohmann::json* value = Find(key);
    if (value == nullptr || value->is_null()) {
        return;
    }
    if (!value->is_array()) {
        Fail(key, "must be an array of plain decimal money strings, got " + Quote(*value));
    }
    // As with the int list, the field is replaced only after the last entry has passed.
    std::vector<std::string> amounts;
    amounts.reserve(value->size());
    for (std::size_t i = 0; i < value->size(); ++i) {
        const nlohmann::json& element = (*value)[i];
        if (!element.is_string() || !IsPlainDecimal(element.get_ref<const std::string&>())) {
            Fail(key, "entry [" + std::to_string(i) + "] must be a string of plain decimal money text, got " +
                          Quote(element));
        }
        amounts.push_back(element.get<std::string>());
    }
    field = std::move(amounts);
}

namespace {

// Floating-point bounds go through the JSON writer because to_string prints six fixed decimals,
// which would show 0.0000001 as 0.000000.
template <typename T>
std::string Range(T lowest, T highest) {
    const auto text = [](T v) {
        if constexpr (std::is_floating_point_v<T>) {
            return nlohmann::json(v).dump();
        } else {
            return std::to_string(v);
        }
    };
    return text(lowest) + " to " + text(highest);
}

}  // namespace

// Reads into a copy, so a value of the right type but outside the range never reaches the field.
// The two-argument Read picks the type check from T. A default is not checked against the range
// when the key is absent.
template <typename T>
void TuningJson::ReadInRange(std::string_view key, T& field, T lowest, T highest) const {
    T value = field;
    Read(key, value);
    // Written so that a NaN is out of every range.
    if (Find(key) != nullptr && !(value >= lowest && value <= highest)) {
        Fail(key, "must be from " + Range(lowest, highest) + ", got " + Quote(*Find(key)));
    }
    field = value;
}

void TuningJson::Read(std::string_view key, int& field, int lowest, int highest) const {
    ReadInRange(key, field, lowest, highest);
}

void TuningJson::Read(std::string_view key, float& field, float lowest, float highest) const {
    ReadInRange(key, field, lowest, highest);
}

void TuningJson::Read(std::string_view key, double& field, double lowest, double highest) const {
    ReadInRange(key, field, lowest, highest);
}

void TuningJson::Read(std::string_view key, std::vector<int>& field, std::size_t maxSize, int lowest,
                      int highest) const {
    // The size is checked before any entry is converted, so an oversized array is refused without
    // being copied. A value that isn't an array passes through to the plain Read, which reports
    // the wrong type.
    if (const nlohmann::json* value = Find(key);
        value != nullptr && value->is_array() && value->size() > maxSize) {
        Fail(key, "must have at most " + std::to_string(maxSize) + " entries, got " +
                      std::to_string(value->size()));
    }
    // Starting from the field's current list keeps it when the key is absent or null. The loop
    // below then checks those existing entries against the range too.
    std::vector<int> numbers = field;
    Read(key, numbers);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (numbers[i] < lowest || numbers[i] > highest) {
            Fail(key, "entry [" + std::to_string(i) + "] must be from " + Range(lowest, highest) + ", got " +
                          std::to_string(numbers[i]));
        }
    }
    field = std::move(numbers);
}

void TuningJson::ReadRequiredMoney(std::string_view key, std::string& field) const {
    const nlohmann::json* value = Find(key);
    // ReadMoney returns silently for both of these cases, so they have to be refused before it is
    // called.
    if (value == nullptr || value->is_null()) {
        Fail(key, "is missing: the record has no default for it");
    }
    ReadMoney(key, field);
}

void TuningJson::ReadMoneyArray(std::string_view key, std::vector<std::string>& field,
                                std::size_t maxSize) const {
    // Checked here first for the same reason as in the int list; null and wrong types are left to
    // the two-argument overload.
    if (const nlohmann::json* value = Find(key);
        value != nullptr && value->is_array() && value->size() > maxSize) {
        Fail(key, "must have at most " + std::to_string(maxSize) + " entries, got " +
                      std::to_string(value->size()));
    }
    ReadMoneyArray(key, field);
}

bool TuningJson::IsPlainDecimal(std::string_view text) {
    // Testing the length first bounds the scans below, however long the text is.
    if (text.size() > BigInteger::kMaxOutsideTextBytes) {
        return false;
    }
    // The same form the money type reads: white space is space, tab, line feed, vertical tab, form
    // feed and carriage return.
    const auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(text[begin])) {
        ++begin;
    }
    // The end > begin test stops the scan on text that is all white space, leaving an empty range
    // for the check below.
    while (end > begin && isSpace(text[end - 1])) {
        --end;
    }
    // At most one sign is skipped, so "+-5" fails in the digit loop.
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        ++begin;
    }
    // Catches empty text, white space alone and a lone sign.
    if (begin == end) {
        return false;
    }
    // " -120 " has been narrowed to "120" by now and passes; "1.5", "1e6" and "1 2" each fail on a
    // character that is not a digit.
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace game
