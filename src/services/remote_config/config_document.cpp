#include "services/remote_config/config_document.h"

#include <nlohmann/json.hpp>

namespace services {

namespace {

// Accepts exactly one flat object of strings and stops at the first thing that is not, so a
// hostile body never builds a deep tree in memory.
class FlatStringObjectReader final : public nlohmann::json_sax<nlohmann::json> {
  public:
    explicit FlatStringObjectReader(ConfigMap& out) : m_out(out) {}

    bool null() override { return false; }
    bool boolean(bool /*value*/) override { return false; }
    bool number_integer(number_integer_t /*value*/) override { return false; }
    bool number_unsigned(number_unsigned_t /*value*/) override { return false; }
    bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return false; }
    bool binary(binary_t& /*value*/) override { return false; }
    bool start_array(std::size_t /*elements*/) override { return false; }
    bool end_array() override { return false; }

    bool start_object(std::size_t /*elements*/) override {
        if (m_seen_object) {
            return false;
        }
        m_seen_object = true;
        return true;
    }
    bool end_object() override {
        m_complete = true;
        return true;
    }
    bool key(string_t& key) override {
        m_key = std::move(key);
        return true;
    }
    bool string(string_t& value) override {
        if (!m_seen_object) {
            return false;
        }
        m_out.insert_or_assign(std::move(m_key), std::move(value));
        m_key.clear();
        return true;
    }
    bool parse_error(std::size_t /*position*/, const std::string& /*last_token*/,
                     const nlohmann::detail::exception& /*error*/) override {
        return false;
    }

    bool complete() const { return m_complete; }

  private:
    ConfigMap& m_out;
    std::string m_key;
    bool m_seen_object = false;
    bool m_complete = false;
};

}  // namespace

std::optional<ConfigMap> ParseConfigDocument(std::string_view body) {
    // The JSON reader takes a NUL byte for the end of the text; JSON never has a raw one.
    if (body.size() > kMaxConfigDocumentBytes || body.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    ConfigMap values;
    FlatStringObjectReader reader(values);
    const bool ok = nlohmann::json::sax_parse(body.begin(), body.end(), &reader,
                                              nlohmann::json::input_format_t::json, /*strict=*/true);
    if (!ok || !reader.complete()) {
        return std::nullopt;
    }
    return values;
}

std::string SerializeConfigDocument(const ConfigMap& values) {
    nlohmann::json document = nlohmann::json::object();
    for (const auto& [key, value] : values) {
        document[key] = value;
    }
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace services
