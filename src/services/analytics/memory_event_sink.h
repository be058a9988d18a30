#pragma once

#include <string>
#include <vector>

#include "services/analytics/event_sink.h"

namespace services {

// Test double: keeps every event in memory, in order.
class MemoryEventSink final : public EventSink {
  public:
    struct RecordedEvent {
        EventService service;
        std::string name;
        std::vector<EventParameter> parameters;
    };

    void Record(EventService service, std::string_view name,
                std::span<const EventParameter> parameters) override;

    const std::vector<RecordedEvent>& Events() const { return m_events; }
    // Names of the events of one service, in order.
    std::vector<std::string> Names(EventService service) const;
    int Count(EventService service, std::string_view name) const;
    void Clear() { m_events.clear(); }

  private:
    std::vector<RecordedEvent> m_events;
};

}  // namespace services
