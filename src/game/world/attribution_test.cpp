/*
 * Passes a list of codes to AnalyticManager once, after a delay. Enabling the component only
 * schedules SendTestEvents; the analytics manager is looked up when the delay has run out, so it
 * has to exist by then.
 */
#include "game/world/attribution_test.h"

#include <algorithm>

#include "engine/core/log.h"
#include "game/world/analytic_manager.h"

namespace game {

void AttributionTest::Reflect(engine::FieldVisitor& v) {
    v.Field("eventCodes", eventCodes);
}

void AttributionTest::OnEnable() {
    // Nothing clears this flag, so enabling the component again queues no second send.
    if (m_scheduled) {
        return;
    }
    m_scheduled = true;
    Invoke("SendTestEvents", kDelaySeconds, [this] { SendTestEvents(); });
}

bool AttributionTest::IsTestCode(std::string_view code) {
    // The length is tested first because all_of is true for an empty range and would accept an
    // empty entry.
    return code.size() == 6 && std::all_of(code.begin(), code.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
}

void AttributionTest::SendTestEvents() {
    engine::log::Debug("attribution test: sending {} test events", eventCodes.size());
    AnalyticManager* analytics = AnalyticManager::instance();
    if (analytics == nullptr) {
        engine::log::Warn("attribution test: no analytics manager in the scene; nothing sent");
        return;
    }
    for (std::size_t i = 0; i < eventCodes.size(); ++i) {
        if (!IsTestCode(eventCodes[i])) {
            // The entry itself is not repeated: whatever was put there stays out of the log.
            engine::log::Warn("attribution test: entry {} is not a test code; skipped", i);
            continue;
        }
        analytics->SendAttribution(eventCodes[i]);
    }
}

}  // namespace game
