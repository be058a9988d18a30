#pragma once

// The screens a finished rewarded video reports back to. The ads manager (at the top of the
// game) finds the scene's screen that implements each of these when a video ends and calls it;
// a scene without that screen simply skips the call.
//
// HUD (general entry point): ViewAdComplete(n) whenever a video of numeric purpose n ends, earned
// or not; OnCancelVipTruckAd() when a VIP-truck video ("0") ends without its reward;
// ShowExpeditLoadingGO() and ShowExpeditProductionGO() after a VIP truck was earned.
// Production screen (entry point 1) and distribution screen (entry point 2): the free upgrade of
// the purpose on the factory the screen shows, charging nothing; RefreshScreenData() when the
// video ended without its reward.
namespace game {

class HudAdTarget {
  public:
    virtual ~HudAdTarget() = default;
    virtual void ViewAdComplete(int offer) = 0;
    virtual void OnCancelVipTruckAd() = 0;
    virtual void ShowExpeditLoadingGO() = 0;
    virtual void ShowExpeditProductionGO() = 0;
};

class ProductionAdTarget {
  public:
    virtual ~ProductionAdTarget() = default;
    virtual void RefreshScreenData() = 0;
    virtual void OnYesProduct() = 0;
    virtual void OnYesProcessLine() = 0;
    virtual void OnYesProcessLineUpgrade() = 0;
    virtual void OnYesWorkerCountUpgrade() = 0;
    virtual void OnYesWorkerSpeedUpgrade() = 0;
    virtual void OnYesWorkerCapacityUpgrade() = 0;
};

class DistributionAdTarget {
  public:
    virtual ~DistributionAdTarget() = default;
    virtual void RefreshScreenData() = 0;
    virtual void OnYesTruckCount() = 0;
    virtual void OnYesTruckLoadSpeed() = 0;
    virtual void OnYesTruckCapacity() = 0;
};

// The 2x boost screen's video ("2XBoost").
class BoostAdTarget {
  public:
    virtual ~BoostAdTarget() = default;
    virtual void OnWatchBoostVideoComplete() = 0;
};

}  // namespace game
