/*
 * Records attribution events by name, holding them in memory until Connect() succeeds and then
 * writing them out in the order they were sent. Later events go straight to the sink.
 */
#include "services/analytics/attribution_client.h"

#include "engine/core/log.h"

namespace services {

AttributionClient::AttributionClient(EventSink& sink, std::string apiKey)
    : m_sink(sink), m_apiKey(std::move(apiKey)) {}

bool AttributionClient::Connect() {
    if (m_connected) {
        return true;
    }
    // The key comes only from the constructor, so a client built with an empty one fails on each
    // call and keeps its held events.
    if (m_apiKey.empty()) {
        engine::log::Error("attribution API key is not set; attribution events are held back");
        return false;
    }
    m_connected = true;
    engine::log::Info("attribution connected (store: {})",
                      m_store == AppStore::GooglePlay ? "google play" : "apple app store");
    for (const auto& name : m_pending) {
        m_sink.Record(EventService::Attribution, name, {});
    }
    m_pending.clear();
    return true;
}

void AttributionClient::SendEvent(std::string_view name) {
    if (name.empty()) {
        engine::log::Warn("attribution event without a name ignored");
        return;
    }
    if (m_connected) {
        m_sink.Record(EventService::Attribution, name, {});
        return;
    }
    // The oldest events are kept: the first 256 stay and the 257th is dropped, with one warning
    // for the client's lifetime.
    if (m_pending.size() >= kPendingLimit) {
        if (!m_droppingLogged) {
            m_droppingLogged = true;
            engine::log::Warn("attribution is not connected; further events are dropped");
        }
        return;
    }
    // Copied into a string, since the caller's view may not outlive this call.
    m_pending.emplace_back(name);
}

}  // namespace services
