#pragma once

// The popup in which the player buys a factory's production upgrades: the product's value,
// another process line, faster lines, another worker, faster workers and larger worker loads.
// Each row shows its price on its buy button (enabled only while affordable), a progress bar on
// four of the rows, a watch-ad button instead when the row is unaffordable and a video is ready,
// and "MAX" at the last level. The picture of the factory's current product sits at the top.
//
// Scene fields, besides the screen's: "titleText", "productImageArray/0" ... "productImageArray/5"
// (sprite names by product level, one list per factory), "currentProductImage", the six buy
// buttons ("yesProduct", "yesProcessLine", "yesProcessLineUpgrade", "yesWorkerCountUpgrade",
// "yesWorkerSpeedUpgrade", "yesWorkerCapacityUpgrade"), "currProductValue", "currWorkerCount",
// "currCapacityCount". The bars are found beside the buy buttons ("FillBg").
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/world.h"
#include "game/screens/ad_reward_targets.h"
#include "game/screens/product_images.h"
#include "game/screens/screen_base.h"
#include "game/screens/upgrade_row.h"

namespace engine {
class UiButton;
class UiImage;
class UiText;
}  // namespace engine

namespace game {

class FactoryBase;

class ProductionUpgradeScreen : public ScreenBase,
                                public ProductionAdTarget,
                                public engine::Singleton<ProductionUpgradeScreen> {
  public:
    // Factory titles by factory index.
    static constexpr std::array<std::string_view, 6> kTitles = {"CANDY", "WATCH", "MOBILE",
                                                                "TEDDY", "SODA",  "CHEESE"};

    // The worker-speed row (the tutorial's step 5 buys it).
    static constexpr std::size_t kWorkerSpeedRow = 4;

    engine::UiText* titleText = nullptr;
    // The title's bar, coloured with the factory's own colour (by factory index).
    engine::UiImage* titleBar = nullptr;
    std::vector<engine::Vec3> factoryColours;
    std::vector<ProductImages> productImageArray;
    engine::UiImage* currentProductImage = nullptr;
    engine::UiButton* yesProduct = nullptr;
    engine::UiButton* yesProcessLine = nullptr;
    engine::UiButton* yesProcessLineUpgrade = nullptr;
    engine::UiButton* yesWorkerCountUpgrade = nullptr;
    engine::UiButton* yesWorkerSpeedUpgrade = nullptr;
    engine::UiButton* yesWorkerCapacityUpgrade = nullptr;
    engine::UiText* currProductValue = nullptr;
    engine::UiText* currWorkerCount = nullptr;
    engine::UiText* currCapacityCount = nullptr;
    engine::UiImage* fillProduct = nullptr;
    engine::UiImage* fillProcessLine = nullptr;
    engine::UiImage* fillProcessLineSpeed = nullptr;
    engine::UiImage* fillWorkerSpeed = nullptr;
    FactoryBase* m_currBase = nullptr;

    ProductionUpgradeScreen();
    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    // Opens the popup for a factory.
    void InitFactoryUpgradeScreen(FactoryBase* _base);
    // Fills every row from the factory.
    void RefreshScreenData() override;

    // Apply one row's upgrade without charging (after a purchase, or a video's reward).
    void OnYesProduct() override;
    void OnYesProcessLine() override;
    void OnYesProcessLineUpgrade() override;
    void OnYesWorkerCountUpgrade() override;
    void OnYesWorkerSpeedUpgrade() override;
    void OnYesWorkerCapacityUpgrade() override;

    using ScreenBase::InitScreen;
    void InitScreen() override;
    void ButtonClick(engine::UiButton* _button) override;
    void UpdateInput() override;
    void ExitScreen() override;

    // The row of a buy button (the six in row order: 0 product ... 5 worker capacity).
    const UpgradeRow& row(std::size_t index) const { return m_rows[index]; }

  protected:
    void OnAfterDelayedExit() override;

  private:
    // The factory shown; the current factory when the screen has not been opened yet.
    FactoryBase* Base();
    // Runs one of the factory's upgrade handlers, then refreshes the markers and the rows.
    void Upgrade(void (FactoryBase::*handler)());
    // Charges the row's price and applies it.
    void Buy(std::size_t row);

    std::array<UpgradeRow, 6> m_rows;
    std::string m_productValueText;
    std::string m_numberText;
};

}  // namespace game
