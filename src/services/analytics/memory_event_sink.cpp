/*
 * Stores events in memory in the order recorded and answers simple queries by scanning the list.
 */
#include "services/analytics/memory_event_sink.h"

namespace services {

void MemoryEventSink::Record(EventService service, std::string_view name,
                             std::span<const EventParameter> parameters) {
    // Name and parameters are copied, since the caller's views need not outlive the call.
    m_events.push_back(RecordedEvent{service, std::string(name), {parameters.begin(), parameters.end()}});
}

std::vector<std::string> MemoryEventSink::Names(EventService service) const {
    std::vector<std::string> names;
    for (const auto& event : m_events) {
        if (event.service == service) {
            // Repeated names are kept, one entry per event.
            names.push_back(event.name);
        }
    }
    return names;
}

int MemoryEventSink::Count(EventService service, std::string_view name) const {
    int count = 0;
    for (const auto& event : m_events) {
        count += (event.service == service && event.name == name) ? 1 : 0;
    }
    return count;
}

}  // namespace services
