/*
 * Builds event names and parameters and hands them to the clients GameServices holds at that
 * moment. Clients are looked up on each call and not kept, so one that is absent just means
 * nothing is sent. Analytics events need no preparation, while the attribution client is connected
 * on enabling and checked again on each return from the background.
 */
#include "game/world/analytic_manager.h"

#include <iterator>
#include <string>

#include "engine/core/fixed_text.h"
#include "engine/core/log.h"
#include "game/world/game_services.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/attribution_client.h"

namespace game {

// The order is fixed: UnlockedUnit writes the type into slot 0 and the factory into slot 1, and
// std::get throws if slot 0 holds anything but a string.
AnalyticManager::AnalyticManager()
    : m_unlockParameters{services::EventParameter::String("unlock_type", std::string()),
                         services::EventParameter::Int("factory_id", 0)} {
    // Types of up to 96 characters then reuse this buffer; a longer one would make the string
    // allocate.
    std::get<std::string>(m_unlockParameters[0].value).reserve(kEventNameRoom);
}

void AnalyticManager::Awake() {
    RegisterInstance(this);
}

void AnalyticManager::OnEnable() {
    ConnectAttribution();
}

void AnalyticManager::OnDestroy() {
    UnregisterInstance(this);
}

void AnalyticManager::OnApplicationPause(bool pauseStatus) {
    if (!pauseStatus) {
        ConnectAttribution();
    }
}

services::AttributionClient* AnalyticManager::GetAttributionClient() const {
    return GameServices::Get().attribution;
}

void AnalyticManager::ConnectAttribution() {
    services::AttributionClient* client = GetAttributionClient();
    if (client == nullptr) {
        isAttributionInitialised = false;  // none was given, or it has gone
        return;
    }
    // Both tests are needed: the flag alone would stay true for a client that has since lost its
    // connection.
    if (isAttributionInitialised && client->IsConnected()) {
        return;
    }
    client->SetAppStore(services::AppStore::GooglePlay);
    // A client already connected is not asked to connect again. A failed Connect leaves the flag
    // false, so the next enable or return to the application tries again.
    isAttributionInitialised = client->IsConnected() || client->Connect();
}

void AnalyticManager::LogEvent(std::string_view _type) {
    engine::log::Debug("analytics event {}", _type);
    if (services::AnalyticsClient* analytics = GameServices::Get().analytics) {
        analytics->LogEvent(_type);
    }
}

void AnalyticManager::LogEventForFactoryID(std::string_view _type, int _factId) {
    engine::FixedText<kEventNameRoom> name;
    // The addition binds tighter than <<, so type "open" with factory 2 gives "open_3".
    name << _type << '_' << _factId + 1;
    LogEvent(name);
}

void AnalyticManager::LogUpgradeFeature(int _index, int _factId) {
    engine::FixedText<kEventNameRoom> name;
    // The factory number is written as passed, unlike in LogEventForFactoryID: index 4 and factory
    // 2 give "upgrade_4_unlocked_factory_2".
    name << "upgrade_" << _index << "_unlocked_factory_" << _factId;
    LogEvent(name);
}

void AnalyticManager::UnlockedUnit(std::string_view _type, int _factoryId, int _level) {
    engine::log::Debug("analytics event upgrade_feature unlock_type={} factory_id={} (level {})", _type,
                       _factoryId, _level);
    if (services::AnalyticsClient* analytics = GameServices::Get().analytics) {
        // The parameters are kept with their room: only their values change.
        std::get<std::string>(m_unlockParameters[0].value).assign(_type);
        m_unlockParameters[1].value = std::int64_t{_factoryId};
        analytics->LogEvent("upgrade_feature", m_unlockParameters);
    }
}

void AnalyticManager::LogConsecDaysPlayed(int _consecDays) {
    engine::log::Debug("analytics event played_consecutive_days days={}", _consecDays);
    if (services::AnalyticsClient* analytics = GameServices::Get().analytics) {
        analytics->LogEvent("played_consecutive_days", {services::EventParameter::Int("days", _consecDays)});
    }
}

std::string_view AnalyticManager::FactoryUnlockAttribution(int index) {
    static constexpr std::string_view kNames[] = {"",
                                                  "unlock_watch_factory",
                                                  "unlock_mobile_factory_3",
                                                  "unlock_teddy_factory_4",
                                                  "unlock_cola_factory_5",
                                                  "unlock_cheese_factory_6"};
    // Index 0 passes this check but its entry is empty, so it ends like 6 or -1: SendAttribution
    // drops the name. Index 2 gives "unlock_mobile_factory_3".
    if (index < 0 || index >= static_cast<int>(std::size(kNames))) {
        return {};
    }
    return kNames[index];
}

void AnalyticManager::SendAttribution(std::string_view name) {
    // Returns before the log line, so an empty name leaves no trace there either.
    if (name.empty()) {
        return;
    }
    engine::log::Debug("attribution event {}", name);
    if (services::AttributionClient* client = GetAttributionClient()) {
        client->SendEvent(name);
    }
}

}  // namespace game
