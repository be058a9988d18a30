#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace services {

// Which outside service an event belongs to.
enum class EventService { Analytics, Attribution, Crash };

const char* EventServiceName(EventService service);

// A parameter value keeps its type: the services tell strings, integers and doubles apart.
using EventValue = std::variant<std::string, std::int64_t, double>;

struct EventParameter {
    std::string name;
    EventValue value;

    static EventParameter String(std::string name, std::string value) {
        return {std::move(name), std::move(value)};
    }
    static EventParameter Int(std::string name, std::int64_t value) { return {std::move(name), value}; }
    static EventParameter Double(std::string name, double value) { return {std::move(name), value}; }
};

const char* EventValueTypeName(const EventValue& value);

// Where the analytics, attribution and crash clients put their events. Main thread only.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void Record(EventService service, std::string_view name,
                        std::span<const EventParameter> parameters) = 0;
    // Whether events can be kept at all (the event file could be opened).
    virtual bool IsAvailable() const { return true; }
};

}  // namespace services
