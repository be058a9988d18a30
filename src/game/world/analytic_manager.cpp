#include "game/world/analytic_manager.h"

#include <string>

#include "engine/core/log.h"
#include "game/world/game_services.h"
#include "services/analytics/analytics_client.h"
#include "services/analytics/attribution_client.h"

namespace game {

void AnalyticManager::Awake() {
    RegisterInstance(this);
}

void AnalyticManager::OnEnable() {
    ConnectAttribution();
}

void AnalyticManager::OnDestroy() {
    UnregisterInstance(this);
}

services::AttributionClient* AnalyticManager::GetAttributionClient() const {
    return GameServices::Get().attribution;
}

void AnalyticManager::ConnectAttribution() {
    if (isAttributionInitialised) {
        return;
    }
    services::AttributionClient* client = GetAttributionClient();
    if (client == nullptr) {
        return;
    }
    client->SetAppStore(services::AppStore::GooglePlay);
    isAttributionInitialised = client->IsConnected() || client->Connect();
}

void AnalyticManager::LogEvent(std::string_view _type) {
    engine::log::Debug("analytics event {}", _type);
    if (services::AnalyticsClient* analytics = GameServices::Get().analytics) {
        analytics->LogEvent(_type);
    }
}

void AnalyticManager::LogEventForFactoryID(std::string_view _type, int _factId) {
    std::string name(_type);
    name += '_';
    name += std::to_string(_factId + 1);
    LogEvent(name);
}

void AnalyticManager::LogUpgradeFeature(int _index, int _factId) {
    LogEvent("upgrade_" + std::to_string(_index) + "_unlocked_factory_" + std::to_string(_factId));
}

void AnalyticManager::UnlockedUnit(std::string_view _type, int _factoryId, int _level) {
    engine::log::Debug("analytics event upgrade_feature unlock_type={} factory_id={} (level {})", _type,
                       _factoryId, _level);
    if (services::AnalyticsClient* analytics = GameServices::Get().analytics) {
        analytics->LogEvent("upgrade_feature",
                            {services::EventParameter::String("unlock_type", std::string(_type)),
                             services::EventParameter::Int("factory_id", _factoryId)});
    }
}

void AnalyticManager::SendAttribution(std::string_view name) {
    engine::log::Debug("attribution event {}", name);
    if (services::AttributionClient* client = GetAttributionClient()) {
        client->SendEvent(name);
    }
}

}  // namespace game
