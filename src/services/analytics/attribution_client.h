#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "services/analytics/event_sink.h"

namespace services {

enum class AppStore { GooglePlay, AppleAppStore };

// The attribution service: events by name, sent once the client is connected with its API key.
// Events sent before Connect() are held (up to kPendingLimit) and go out when it connects. The
// key is kept only in memory: it is never logged nor written with the events.
class AttributionClient {
  public:
    static constexpr std::size_t kPendingLimit = 256;

    AttributionClient(EventSink& sink, std::string apiKey);

    void SetAppStore(AppStore store) { m_store = store; }
    AppStore Store() const { return m_store; }

    // Fails, with a log line, when no API key is configured.
    bool Connect();
    bool IsConnected() const { return m_connected; }

    void SendEvent(std::string_view name);

  private:
    EventSink& m_sink;
    std::string m_apiKey;
    AppStore m_store = AppStore::GooglePlay;
    bool m_connected = false;
    bool m_droppingLogged = false;
    std::vector<std::string> m_pending;
};

}  // namespace services
