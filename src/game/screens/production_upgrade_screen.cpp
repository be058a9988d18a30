/*
 * Opens the upgrade popup for one factory, fills its six rows and turns button clicks into
 * purchases, ad requests or a close. The row number, 0 to 5, ties the arrays here together:
 * buttons, bars, log names and prices share one order. A purchase charges first and then goes
 * through the same OnYes methods that apply a video's reward, and each of those ends by refreshing
 * the rows. Closing is delayed to the end of the frame by ScreenBase, after which the HUD's bottom
 * buttons come back.
 */
#include "game/screens/production_upgrade_screen.h"

#include <charconv>

#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/upgrade_cost.h"
#include "game/rules/number_handler.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/upgrade_screen_text.h"
#include "game/world/ad_requests.h"
#include "game/world/global_class.h"
#include "game/world/tutorial_events.h"

namespace game {

namespace {

// The scene names of the six product picture lists, by factory index.
constexpr std::array<std::string_view, 6> kImageFields = {"productImageArray/0", "productImageArray/1",
                                                          "productImageArray/2", "productImageArray/3",
                                                          "productImageArray/4", "productImageArray/5"};

// The rows as the log names them.
constexpr std::array<std::string_view, 6> kRowNames = {"product value", "a process line", "line speed",
                                                       "a worker",      "worker speed",   "worker capacity"};

// The watch-ad buttons' names, in row order.
constexpr std::array<std::string_view, 6> kWatchAdNames = {
    "WatchAdYesProduct",     "WatchAdYesProcessLine", "WatchAdYesProcessLineUpgrade",
    "WatchAdYesWorkerCount", "WatchAdYesWorkerSpeed", "WatchAdYesWorkerCapacity"};

}  // namespace

ProductionUpgradeScreen::ProductionUpgradeScreen() {
    // Gives every factory index from 0 to 5 an entry, so RefreshScreenData can index the list even
    // when no pictures were loaded.
    productImageArray.resize(kImageFields.size());
}

void ProductionUpgradeScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
    // The order here defines the row numbers. Buy's price array and switch, kRowNames and
    // kWorkerSpeedRow depend on it, so moving one button means moving all of them. The pointers
    // are copied, so the scene references must be set before Awake.
    const std::array<engine::UiButton*, 6> buttons = {yesProduct,
                                                      yesProcessLine,
                                                      yesProcessLineUpgrade,
                                                      yesWorkerCountUpgrade,
                                                      yesWorkerSpeedUpgrade,
                                                      yesWorkerCapacityUpgrade};
    // Rows 0, 1, 2 and 4 have bars.
    constexpr std::array<bool, 6> hasBar = {true, true, true, false, true, false};
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i].Bind(buttons[i], hasBar[i]);
    }
    // Read only after Bind has run for the rows. Rows 3 and 5 have no bar and so no field here.
    fillProduct = m_rows[0].bar();
    fillProcessLine = m_rows[1].bar();
    fillProcessLineSpeed = m_rows[2].bar();
    fillWorkerSpeed = m_rows[4].bar();
    // Both strings are reused by each refresh, so reserving once spares repeated allocation. The
    // label "PRODUCT VALUE: " takes 15 of the 40 characters, leaving room for a 24-character
    // number.
    m_productValueText.reserve(40);
    m_numberText.reserve(24);
}

void ProductionUpgradeScreen::OnDestroy() {
    UnregisterInstance(this);
}

void ProductionUpgradeScreen::InitFactoryUpgradeScreen(FactoryBase* _base) {
    // Stays set until the delayed close clears it. If a close is still waiting from this same
    // frame, InitScreen below cancels it, so it cannot clear the switch again under the reopened
    // popup.
    SetPopupPresent(true);
    // An index outside the title table leaves the previous title in place.
    if (_base != nullptr && _base->factoryindex >= 0 &&
        _base->factoryindex < static_cast<int>(kTitles.size()) && titleText != nullptr) {
        titleText->SetText(kTitles[static_cast<std::size_t>(_base->factoryindex)]);
    }
    if (_base != nullptr) {
        UpgradeScreenText::TintTitleBar(titleBar, titleText, factoryColours, _base->factoryindex);
    }
    // Must come before the refresh, which reads the factory from this member and not from an
    // argument.
    m_currBase = _base;
    RefreshScreenData();
    InitScreen();
}

void ProductionUpgradeScreen::InitScreen() {
    ScreenBase::InitScreen();
    // Starts the 0.1 s arming delay; without it the popup would show but its clicks would be
    // dropped by the gate in ButtonClick.
    OnScreenLoadComplete();
}

void ProductionUpgradeScreen::RefreshScreenData() {
    FactoryBase* f = m_currBase;
    const GameplayManager* manager = GameplayManager::instance();
    // With no factory, costs or manager there is nothing to price, so the rows keep what they last
    // showed.
    if (f == nullptr || f->thisUpgrades == nullptr || manager == nullptr) {
        return;
    }
    const UpgradeCost& cost = *f->thisUpgrades;
    const GameData& data = manager->gameData;
    const AdRequests* ads = AdRequests::instance();
    const bool videoReady = ads != nullptr && ads->IsRVAdsReady();
    // Affordability is worked out per price, while video readiness is read once above, so all six
    // rows agree on it within a refresh.
    auto fill = [&](std::size_t row, const BigInteger& price, float bar) {
        m_rows[row].Fill(price, bar, manager->CheckForSufficientCredit(price), videoReady);
    };

    // The factory picks the list and the current product picks the sprite name in it. Either index
    // out of range keeps the earlier picture.
    if (currentProductImage != nullptr && f->factoryindex >= 0 &&
        f->factoryindex < static_cast<int>(productImageArray.size())) {
        const auto& images = productImageArray[static_cast<std::size_t>(f->factoryindex)].imageArray;
        if (f->currProductIndex >= 0 && f->currProductIndex < static_cast<int>(images.size())) {
            currentProductImage->sprite = images[static_cast<std::size_t>(f->currProductIndex)];
        }
    }
    m_productValueText.assign("PRODUCT VALUE: ");
    // m_numberText is a scratch buffer that the worker and capacity labels below use again, so its
    // text is appended to the product label at once.
    NumberHandler::GetString(BigInteger(f->currProductCost), m_numberText);
    m_productValueText.append(m_numberText);
    if (currProductValue != nullptr) {
        currProductValue->SetText(m_productValueText);
    }

    // The level totals that scale the bars come from different places in the two data modes. With
    // smart data the line slots come from the factory's own costs but both speed totals come from
    // the shared game data; otherwise all three are sizes of the factory's upgrade lists.
    const bool smart = GlobalClass::isSmartData;
    const int lineSlots =
        static_cast<int>(smart ? cost.smartData.ProductUnit.size() : cost.upgradeData.UnitUnlock.size());
    const int lineSpeedLevels =
        smart ? data.FactorySpeed_Count : static_cast<int>(cost.upgradeData.UnitUpgrade.size());
    const int workerSpeedLevels =
        smart ? data.WorkerSpeed_Count : static_cast<int>(cost.upgradeData.WorkerSpeed.size());

    // Each sub-step is a quarter of the bar: an index of 3 gives 0.75.
    fill(0, cost.m_nextSubProductCost, static_cast<float>(f->currCostSubIndex) * 0.25f);
    fill(1, cost.m_nextProcessLineUnlockCost, UpgradeScreenText::Share(f->currProcessLines, lineSlots));
    fill(2, cost.m_nextProcessLineUpgradeCost,
         UpgradeScreenText::Share(f->currProcessLineSpeedUpgradeIndex, lineSpeedLevels));
    UpgradeScreenText::LabelAndNumber(currWorkerCount, m_numberText, "Workers : ", f->currWorkerCountUpgrade);
    // This row has no bar, so 0 is only a filler; its progress is the worker count written above.
    // Row 5 works the same way with the capacity text.
    fill(3, cost.m_nextWorkerUnlockCost, 0.f);
    fill(4, cost.m_nextWorkerSpeedUpgradeCost,
         UpgradeScreenText::Share(f->currWorkerSpeedUpgrade, workerSpeedLevels));
    UpgradeScreenText::LabelAndNumber(currCapacityCount, m_numberText,
                                      "CAPACITY : ", f->currWorkerCapacityUpgrade);
    fill(5, cost.m_nextWorkerCapacityUpgradeCost, 0.f);
}

// Keeps the factory it finds in m_currBase, so the refresh at the end of Upgrade has one to show.
FactoryBase* ProductionUpgradeScreen::Base() {
    // A video's reward can arrive for a screen never opened yet: it goes to the factory on screen.
    if (m_currBase == nullptr) {
        if (const GameplayManager* manager = GameplayManager::instance()) {
            m_currBase = manager->currFactory;
        }
    }
    return m_currBase;
}

// Charges nothing; Buy does that beforehand. The handler runs first so that the notification check
// and the refreshed rows see the factory's new state.
void ProductionUpgradeScreen::Upgrade(void (FactoryBase::*handler)()) {
    if (FactoryBase* base = Base()) {
        (base->*handler)();
    }
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->CheckForUpdateNotif(true);
    }
    RefreshScreenData();
}

void ProductionUpgradeScreen::OnYesProduct() {
    Upgrade(&FactoryBase::OnProductUpgrade);
}

void ProductionUpgradeScreen::OnYesProcessLine() {
    Upgrade(&FactoryBase::OnProcessLinePurchase);
}

void ProductionUpgradeScreen::OnYesProcessLineUpgrade() {
    Upgrade(&FactoryBase::OnProcessLineSpeedUpgrade);
}

void ProductionUpgradeScreen::OnYesWorkerCountUpgrade() {
    Upgrade(&FactoryBase::OnWorkerCountPurchase);
}

void ProductionUpgradeScreen::OnYesWorkerSpeedUpgrade() {
    Upgrade(&FactoryBase::OnWorkerSpeedPurchase);
}

void ProductionUpgradeScreen::OnYesWorkerCapacityUpgrade() {
    Upgrade(&FactoryBase::OnWorkerCapacityPurchase);
}

void ProductionUpgradeScreen::Buy(std::size_t row) {
    GameplayManager* manager = GameplayManager::instance();
    if (manager == nullptr || m_currBase == nullptr || m_currBase->thisUpgrades == nullptr) {
        return;
    }
    const UpgradeCost& cost = *m_currBase->thisUpgrades;
    // These point into the factory's live costs and are not copies. The price is therefore logged
    // and charged before the handler runs, since the handler may change it. The order must match
    // the rows.
    const std::array<const BigInteger*, 6> prices = {
        &cost.m_nextSubProductCost,         &cost.m_nextProcessLineUnlockCost,
        &cost.m_nextProcessLineUpgradeCost, &cost.m_nextWorkerUnlockCost,
        &cost.m_nextWorkerSpeedUpgradeCost, &cost.m_nextWorkerCapacityUpgradeCost};
    UpgradeRow::LogPurchase(m_currBase->factoryId, kRowNames[row], *prices[row]);
    // The credit call takes a change, not a total: a price of 500 is passed as -500.
    manager->OnSetCredit(-*prices[row]);
    switch (row) {
        case 0:
            OnYesProduct();
            break;
        case 1:
            OnYesProcessLine();
            break;
        case 2:
            OnYesProcessLineUpgrade();
            break;
        case 3:
            OnYesWorkerCountUpgrade();
            break;
        case 4:
            OnYesWorkerSpeedUpgrade();
            break;
        default:
            OnYesWorkerCapacityUpgrade();
            break;
    }
}

void ProductionUpgradeScreen::ButtonClick(engine::UiButton* _button) {
    // Returns before the base method, so clicks on an unarmed screen are not logged here.
    if (!isUpdateInput || _button == nullptr) {
        return;
    }
    ScreenBase::ButtonClick(_button);
    GameplayManager::OnButtonClick();
    // The tutorial's worker-speed step: the purchase ends the step and the popup.
    const bool workerSpeedStep =
        GlobalClass::isTutorialActive && GlobalClass::tutorialStep == tutorial_step::kWorkerSpeedPurchase;
    // Buy buttons are matched by identity and the others by name further down. The tutorial step
    // was read before this loop because the purchase or SetNextTut may move it on.
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (_button == m_rows[i].button()) {
            Buy(i);
            if (i == kWorkerSpeedRow && workerSpeedStep) {
                if (TutorialEvents* tutorial = TutorialEvents::instance()) {
                    tutorial->SetNextTut();
                }
                // Only schedules the close, so the HUD's main buttons are switched on below before
                // the popup actually goes away.
                ExitScreen();
                if (const GamePlayScreen* hud = GamePlayScreen::instance();
                    hud != nullptr && hud->mainButtonBase) {
                    hud->mainButtonBase->SetActive(true);
                }
            }
            return;
        }
    }
    const std::string& name = _button->name();
    if (name == "Back") {
        // A click on the Back button is swallowed during the worker-speed step, before anything
        // closes.
        if (workerSpeedStep) {
            return;
        }
        ExitScreen();
        if (m_currBase != nullptr) {
            // The routine belongs to this screen's own node. Closing hides only the content root,
            // a child of it, so the popup's close does not end the routine.
            StartRoutine(m_currBase->CheckPendingProcessLines());
        }
        return;
    }
    for (std::string_view watch : kWatchAdNames) {
        if (name == watch) {
            if (AdRequests* ads = AdRequests::instance()) {
                // Only asks for the video, passing the button's name to say which upgrade is
                // wanted; nothing is applied here.
                ads->OnSupplyScreenUpgrade(name);
            }
            return;
        }
    }
}

void ProductionUpgradeScreen::UpdateInput() {
    if (BackKeyReleased()) {
        ExitScreen();
    }
}

void ProductionUpgradeScreen::ExitScreen() {
    // Replaces the base's immediate close. The delayed routine calls ScreenBase::ExitScreen by its
    // qualified name, so it does not come back into this override. A second call in the same frame
    // is ignored.
    StartDelayedExit();
}

void ProductionUpgradeScreen::OnAfterDelayedExit() {
    if (GamePlayScreen* hud = GamePlayScreen::instance()) {
        hud->SetBottomButtons(true);
    }
}

void ProductionUpgradeScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("titleText", titleText);
    v.Ref("titleBar", titleBar);
    v.Field("factoryColours", factoryColours);
    // Guarantees the six entries the loop below indexes, whatever size the list had before.
    productImageArray.resize(kImageFields.size());
    for (std::size_t i = 0; i < kImageFields.size(); ++i) {
        v.Field(kImageFields[i], productImageArray[i].imageArray);
    }
    v.Ref("currentProductImage", currentProductImage);
    v.Ref("yesProduct", yesProduct);
    v.Ref("yesProcessLine", yesProcessLine);
    v.Ref("yesProcessLineUpgrade", yesProcessLineUpgrade);
    v.Ref("yesWorkerCountUpgrade", yesWorkerCountUpgrade);
    v.Ref("yesWorkerSpeedUpgrade", yesWorkerSpeedUpgrade);
    v.Ref("yesWorkerCapacityUpgrade", yesWorkerCapacityUpgrade);
    v.Ref("currProductValue", currProductValue);
    v.Ref("currWorkerCount", currWorkerCount);
    v.Ref("currCapacityCount", currCapacityCount);
}

}  // namespace game
