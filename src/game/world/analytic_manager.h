#pragma once

// The one gateway of the game to the analytics and attribution services: every site reports what
// the player did through it, by event name. Events go to the services of GameServices; without a
// service (tests, a missing event file) they are only written to the debug log.
//
// Attribution events are sent by the callers through GetAttributionClient(), connected once when
// the manager is first enabled and looked at again whenever the application comes back.
#include <array>
#include <string_view>

#include "engine/scene/world.h"
#include "services/analytics/event_sink.h"

namespace services {
class AttributionClient;
}

namespace game {

class AnalyticManager : public engine::Component, public engine::Singleton<AnalyticManager> {
  public:
    // Room for an event name or text value put together in play.
    static constexpr std::size_t kEventNameRoom = 96;

    // The attribution client has been connected in this run.
    bool isAttributionInitialised = false;

    AnalyticManager();

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    // The application goes to the background (true) or comes back (false).
    void OnApplicationPause(bool pauseStatus);

    // Connects the attribution client once per run (Google Play store); later calls do nothing.
    void ConnectAttribution();
    // The attribution client, or null when the program gave none.
    services::AttributionClient* GetAttributionClient() const;

    // Analytics event `_type`, no parameters.
    void LogEvent(std::string_view _type);
    // Analytics event `_type` + "_" + (`_factId` + 1).
    void LogEventForFactoryID(std::string_view _type, int _factId);
    // Analytics event "upgrade_" + `_index` + "_unlocked_factory_" + `_factId` (callers pass the
    // factory index plus 1).
    void LogUpgradeFeature(int _index, int _factId);
    // Analytics event "upgrade_feature" with "unlock_type" = `_type` and "factory_id" =
    // `_factoryId` (the index from 0). The level is not sent.
    void UnlockedUnit(std::string_view _type, int _factoryId, int _level);
    // Analytics event "played_consecutive_days" with "days" = `_consecDays`.
    void LogConsecDaysPlayed(int _consecDays);

    // The attribution event of buying factory `index` ("unlock_watch_factory" for 1 ... 5); empty
    // for the first factory and out of range.
    static std::string_view FactoryUnlockAttribution(int index);

    // Sends attribution event `name` (held by the client until it is connected); an empty name
    // sends nothing.
    void SendAttribution(std::string_view name);

    // The same through the scene's manager, from anywhere; nothing is sent when the scene has none.
    static void Event(std::string_view _type) {
        if (AnalyticManager* a = instance()) {
            a->LogEvent(_type);
        }
    }
    static void Attribution(std::string_view name) {
        if (AnalyticManager* a = instance()) {
            a->SendAttribution(name);
        }
    }

  private:
    // "upgrade_feature"'s parameters, kept so that reporting a purchase allocates nothing.
    std::array<services::EventParameter, 2> m_unlockParameters;
};

}  // namespace game
