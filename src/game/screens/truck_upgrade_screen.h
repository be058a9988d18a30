#pragma once

// The popup in which the player buys a factory's distribution upgrades: another truck on its road,
// faster truck loading and larger trucks. The rows work as in the production popup (price on the
// buy button, enabled only while affordable, a watch-ad button instead when unaffordable and a
// video is ready, "MAX" at the last level); each row also writes its row text.
//
// Scene fields, besides the screen's: "titleText", "truckCountText", "yesTruckCount",
// "truckLoadSpeedText", "yesTruckLoadSpeed", "truckCapacityText", "yesTruckCapacity". The two bars
// are found beside their buy buttons ("FillBg").
#include <array>
#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "game/screens/ad_reward_targets.h"
#include "game/screens/screen_base.h"
#include "game/screens/upgrade_row.h"

namespace engine {
class UiButton;
class UiImage;
class UiText;
}  // namespace engine

namespace game {

class FactoryBase;

class TruckUpgradeScreen : public ScreenBase,
                           public DistributionAdTarget,
                           public engine::Singleton<TruckUpgradeScreen> {
  public:
    engine::UiText* titleText = nullptr;
    // The title's bar, coloured with the factory's own colour (by factory index).
    engine::UiImage* titleBar = nullptr;
    std::vector<engine::Vec3> factoryColours;
    engine::UiText* truckCountText = nullptr;
    engine::UiButton* yesTruckCount = nullptr;
    engine::UiText* truckLoadSpeedText = nullptr;
    engine::UiButton* yesTruckLoadSpeed = nullptr;
    engine::UiText* truckCapacityText = nullptr;
    engine::UiButton* yesTruckCapacity = nullptr;
    engine::UiImage* fillTruckCount = nullptr;
    engine::UiImage* fillTruckLoadSpeed = nullptr;
    FactoryBase* m_currBase = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    void InitTruckUpgradeScreen(FactoryBase* _base);
    void RefreshScreenData() override;
    void OnYesTruckCount() override;
    void OnYesTruckLoadSpeed() override;
    void OnYesTruckCapacity() override;

    using ScreenBase::InitScreen;
    void InitScreen() override;
    void ButtonClick(engine::UiButton* _button) override;
    void UpdateInput() override;
    void ExitScreen() override;

    const UpgradeRow& row(std::size_t index) const { return m_rows[index]; }

  protected:
    void OnAfterDelayedExit() override;

  private:
    // The factory shown; the current factory when the screen has not been opened yet.
    FactoryBase* Base();
    // Runs one of the factory's upgrade handlers, then refreshes the markers and the rows.
    void Upgrade(void (FactoryBase::*handler)());

    std::array<UpgradeRow, 3> m_rows;
    std::string m_countText;
    std::string m_loadText;
    std::string m_capacityText;
};

}  // namespace game
