#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "services/analytics/event_sink.h"

namespace services {

// Writes the JSON line of one event into a buffer it keeps, piece by piece, so that recording an
// event in play allocates nothing once the buffer has grown to the longest line:
//   {"name":"...","parameters":[{"name":"...","type":"int","value":3}],"service":"...","time":"..."}
// The text is byte for byte what dumping the event's JSON object gives (keys in order, invalid
// UTF-8 replaced by U+FFFD, numbers in the JSON library's form): the same serializer writes it.
class EventLineWriter {
  public:
    EventLineWriter();

    // Starts a line, dropping the one before.
    void Begin(std::string_view name);
    // A parameter of each type ("string", "int", "double").
    void AddText(std::string_view name, std::string_view value);
    void AddNumber(std::string_view name, std::int64_t value);
    void AddNumber(std::string_view name, double value);
    // Ends the line and gives it with its newline; the view is valid until the next Begin.
    std::string_view End(EventService service, std::string_view time);

  private:
    void WriteString(std::string_view text);
    void StartParameter(std::string_view name, const char* type);

    std::string m_line;
    bool m_firstParameter = true;
    nlohmann::json m_text;    // a string value whose room is reused
    nlohmann::json m_number;  // a number value
    std::unique_ptr<nlohmann::detail::serializer<nlohmann::json>> m_serializer;
};

}  // namespace services
