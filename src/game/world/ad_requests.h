#pragma once

// What the sites and screens below the ads policy may ask of it: whether a rewarded video is
// ready, and the three ways to start one. The ads manager (at the top of the game) is the one
// implementation; the lower floors reach it through this, the manager of the current world.
//
// Purposes of the general entry point: "manager", "welcome", "0" (VIP truck), "2" (guard),
// "3" (extra workers), "4" (production speed), "2XBoost". Production screen: "WatchAdYesProduct",
// "WatchAdYesProcessLine", "WatchAdYesProcessLineUpgrade", "WatchAdYesWorkerCount",
// "WatchAdYesWorkerSpeed", "WatchAdYesWorkerCapacity". Distribution screen:
// "WatchAdYesTruckCount", "WatchAdYesTruckLoadingSpeed", "WatchAdYesTruckCapacity".
#include <string>

#include "engine/core/state_table.h"

namespace game {

class AdRequests;
class FactoryBase;

// The registered ads manager of one world.
struct AdRequestsOfWorld {
    AdRequests* instance = nullptr;
};

class AdRequests {
  public:
    virtual ~AdRequests() = default;

    // Whether a rewarded video is loaded: the video buttons are shown only then.
    virtual bool IsRVAdsReady() const = 0;
    // A rewarded video for `_callSource`, whose reward applies to `_currFactory` (entry point 0).
    virtual void ShowRewardVideo(const std::string& _callSource, FactoryBase* _currFactory) = 0;
    // A free production upgrade (entry point 1) and a free distribution upgrade (entry point 2).
    virtual void OnSupplyScreenUpgrade(const std::string& _supplyScreenID) = 0;
    virtual void OnDemandScreenUpgrade(const std::string& _demandScreenID) = 0;

    // The ads manager of the current world, or null when the scene has none.
    static AdRequests* instance();

  protected:
    // The manager registers itself when created and leaves when destroyed.
    static void RegisterRequests(AdRequests* self) { s_instance = self; }
    static void UnregisterRequests(AdRequests* self) {
        if (s_instance == self) {
            s_instance = nullptr;
        }
    }

  private:
    // Of the world of this thread.
    static constexpr auto s_instance = engine::FieldOf(&AdRequestsOfWorld::instance);
};

}  // namespace game
