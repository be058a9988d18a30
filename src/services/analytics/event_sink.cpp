/*
 * Gives the text names for event services and for the types a parameter value can hold.
 */
#include "services/analytics/event_sink.h"

namespace services {

const char* EventServiceName(EventService service) {
    switch (service) {
        case EventService::Analytics:
            return "analytics";
        case EventService::Attribution:
            return "attribution";
        case EventService::Crash:
            return "crash";
    }
    return "unknown";
}

const char* EventValueTypeName(const EventValue& value) {
    // The index follows the order of the alternatives in EventValue, so reordering them there
    // means changing the cases here.
    switch (value.index()) {
        case 0:
            return "string";
        case 1:
            return "int";
        default:
            return "double";
    }
}

}  // namespace services
