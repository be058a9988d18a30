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
    // A money amount: a string holding plain decimal text.
    void ReadMoney(std::string_view key, std::string& field) const;
    // An array of money amounts, each a string holding plain decimal text.
    void ReadMoneyArray(std::string_view key, std::vector<std::string>& field) const;

    // True when `text` is plain decimal money text: optional white space, an optional sign, one or
    // more decimal digits, optional white space.
    static bool IsPlainDecimal(std::string_view text);

  private:
    // The value under `key`, or nullptr when the key is absent.
    const nlohmann::json* Find(std::string_view key) const;
    [[noreturn]] void Fail(std::string_view key, std::string_view problem) const;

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
