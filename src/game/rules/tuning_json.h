#pragma once

// The field mapper of the tuning records: fills a record's fields by key name from one JSON object.
// A key that is missing leaves the field at its default, keys that match no field are ignored, and a
// present key whose value does not fit the field's type is an error that names the record and the key.
// Money values are JSON strings holding plain decimal text (digits with an optional leading sign and
// optional surrounding white space); anything else there is an error too.
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace game {

class TuningJson {
  public:
    // Most levels of one upgrade kind (its count, its start value, the entries of its price
    // table): far above any real tuning, low enough that a loop over the levels stays short.
    static constexpr int kMaxLevels = 1000;
    // Largest growth rate or effect of one level; the real ones are below 2.
    static constexpr float kMaxRate = 100.f;

    // Parses `text` as one JSON object. Throws std::invalid_argument, naming `recordName`, when the
    // text is not valid JSON or its top level is not an object.
    TuningJson(std::string_view text, std::string_view recordName);

    // Each Read leaves `field` untouched when `key` is absent; it throws std::invalid_argument with the
    // record and key in the message when the value has the wrong type or does not fit the field.
    // A JSON null counts as absent for text and array fields (their default is "none") and as the
    // wrong type for numbers and booleans.
    void Read(std::string_view key, bool& field) const;
    void Read(std::string_view key, int& field) const;
    void Read(std::string_view key, float& field) const;
    void Read(std::string_view key, double& field) const;
    void Read(std::string_view key, std::string& field) const;
    void Read(std::string_view key, std::vector<int>& field) const;
    // The same with a range: a value outside lowest..highest cannot be priced or played, and is an
    // error like a value of the wrong type.
    void Read(std::string_view key, int& field, int lowest, int highest) const;
    void Read(std::string_view key, float& field, float lowest, float highest) const;
    void Read(std::string_view key, double& field, double lowest, double highest) const;
    // At most maxSize entries, each within lowest..highest.
    void Read(std::string_view key, std::vector<int>& field, std::size_t maxSize, int lowest,
              int highest) const;
    // A money amount: a string holding plain decimal text.
    void ReadMoney(std::string_view key, std::string& field) const;
    // A money amount the record cannot do without: a missing key (or null) is an error too.
    void ReadRequiredMoney(std::string_view key, std::string& field) const;
    // An array of money amounts, each a string holding plain decimal text.
    void ReadMoneyArray(std::string_view key, std::vector<std::string>& field) const;
    // The same, of at most maxSize entries.
    void ReadMoneyArray(std::string_view key, std::vector<std::string>& field, std::size_t maxSize) const;

    // True when `text` is plain decimal money text: optional white space, an optional sign, one or
    // more decimal digits, optional white space; at most BigInteger::kMaxOutsideTextBytes long.
    static bool IsPlainDecimal(std::string_view text);

  private:
    // The value under `key`, or nullptr when the key is absent.
    const nlohmann::json* Find(std::string_view key) const;
    [[noreturn]] void Fail(std::string_view key, std::string_view problem) const;
    // A number that must lie in [lowest, highest] when the record gives it.
    template <typename T>
    void ReadInRange(std::string_view key, T& field, T lowest, T highest) const;

    nlohmann::json object_;
    std::string recordName_;
};

// The TryFromJson of every record: FromJson, with the error as text instead of an exception; `out`
// is left unchanged on failure.
template <typename Record>
bool TryRecordFromJson(std::string_view text, Record& out, std::string& error) {
    try {
        out = Record::FromJson(text);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace game
