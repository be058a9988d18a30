/*
 * Builds one JSON line in a reused string: fixed punctuation is appended directly, while names,
 * texts and numbers go through a JSON serializer that appends to the same string. The calls must
 * come in order: Begin, then the parameters, then End.
 */
#include "services/analytics/event_line_writer.h"

namespace services {

namespace {

constexpr std::size_t kLineRoom = 1024;
constexpr std::size_t kTextRoom = 256;

}  // namespace

// m_text starts as a JSON string because get_ref<std::string&> throws on another type. The
// serializer's adapter refers to this object's m_line, so the writer must stay where it was built.
EventLineWriter::EventLineWriter() : m_text(std::string()) {
    m_line.reserve(kLineRoom);
    m_text.get_ref<std::string&>().reserve(kTextRoom);
    // The serializer's output goes straight to the line.
    m_serializer = std::make_unique<nlohmann::detail::serializer<nlohmann::json>>(
        std::make_shared<nlohmann::detail::output_string_adapter<char>>(m_line), ' ',
        nlohmann::json::error_handler_t::replace);
}

void EventLineWriter::WriteString(std::string_view text) {
    // Assigning into the held string reuses its room; dump then adds the quotes and escapes.
    m_text.get_ref<std::string&>().assign(text);
    m_serializer->dump(m_text, false, false, 0);
}

void EventLineWriter::Begin(std::string_view name) {
    m_line.clear();
    m_line += R"({"name":)";
    WriteString(name);
    m_line += R"(,"parameters":[)";
    m_firstParameter = true;
}

void EventLineWriter::StartParameter(std::string_view name, const char* type) {
    // Only the first parameter goes without a leading comma. The type is appended unescaped, so it
    // must be plain text.
    m_line += m_firstParameter ? R"({"name":)" : R"(,{"name":)";
    m_firstParameter = false;
    WriteString(name);
    m_line += R"(,"type":")";
    m_line += type;
    m_line += R"(","value":)";
}

void EventLineWriter::AddText(std::string_view name, std::string_view value) {
    StartParameter(name, "string");
    WriteString(value);
    m_line += '}';
}

void EventLineWriter::AddNumber(std::string_view name, std::int64_t value) {
    StartParameter(name, "int");
    m_number = value;
    m_serializer->dump(m_number, false, false, 0);
    m_line += '}';
}

void EventLineWriter::AddNumber(std::string_view name, double value) {
    StartParameter(name, "double");
    // A double keeps its decimal form, so 3.0 is written as 3.0 and not 3; NaN and infinities
    // become null.
    m_number = value;
    m_serializer->dump(m_number, false, false, 0);
    m_line += '}';
}

std::string_view EventLineWriter::End(EventService service, std::string_view time) {
    m_line += R"(],"service":)";
    WriteString(EventServiceName(service));
    m_line += R"(,"time":)";
    WriteString(time);
    m_line += "}\n";
    return m_line;
}

}  // namespace services
