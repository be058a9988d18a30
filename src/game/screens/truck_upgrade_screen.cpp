/*
 * Sells three truck upgrades for one factory, held in m_currBase. Row 0 is the truck count, row 1
 * the loading speed and row 2 the capacity, and binding, refreshing and button handling all rely
 * on that order. A purchase logs and charges the price in ButtonClick, then goes through an OnYes
 * method to the factory's handler, after which the rows are redrawn. A watched video joins that
 * path at the OnYes method, past the charge. The capacity purchase can also move the tutorial
 * forward.
 */
#include "game/screens/truck_upgrade_screen.h"

#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/director/gameplay_manager.h"
#include "game/distribution/truck_route.h"
#include "game/factory/factory_base.h"
#include "game/factory/upgrade_cost.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/upgrade_screen_text.h"
#include "game/world/ad_requests.h"
#include "game/world/global_class.h"
#include "game/world/tutorial_events.h"

namespace game {

namespace {

// These button names are passed on unchanged to the ad request, so they must agree with what it
// expects.
constexpr std::array<std::string_view, 3> kWatchAdNames = {
    "WatchAdYesTruckCount", "WatchAdYesTruckLoadingSpeed", "WatchAdYesTruckCapacity"};

}  // namespace

void TruckUpgradeScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
    // Binding needs the button fields already filled from the scene. The flag says whether the row
    // has a progress bar; capacity has none.
    m_rows[0].Bind(yesTruckCount, true);
    m_rows[1].Bind(yesTruckLoadSpeed, true);
    m_rows[2].Bind(yesTruckCapacity, false);
    // Valid only after Bind, which looks up the bars. They are not scene fields, so Reflect does
    // not list them.
    fillTruckCount = m_rows[0].bar();
    fillTruckLoadSpeed = m_rows[1].bar();
    UpgradeScreenText::MakeRoom(truckCountText, m_countText, 32);
    UpgradeScreenText::MakeRoom(truckLoadSpeedText, m_loadText, 40);
    UpgradeScreenText::MakeRoom(truckCapacityText, m_capacityText, 32);
}

void TruckUpgradeScreen::OnDestroy() {
    UnregisterInstance(this);
}

void TruckUpgradeScreen::InitTruckUpgradeScreen(FactoryBase* _base) {
    SetPopupPresent(true);
    const auto& titles = ProductionUpgradeScreen::kTitles;
    // The titles are shared with the production popup. An index outside the table leaves the
    // previous title text in place.
    if (_base != nullptr && _base->factoryindex >= 0 &&
        _base->factoryindex < static_cast<int>(titles.size()) && titleText != nullptr) {
        titleText->SetText(titles[static_cast<std::size_t>(_base->factoryindex)]);
    }
    if (_base != nullptr) {
        UpgradeScreenText::TintTitleBar(titleBar, titleText, factoryColours, _base->factoryindex);
    }
    // Must be set before RefreshScreenData, which reads the factory from here and returns early
    // when it is null.
    m_currBase = _base;
    RefreshScreenData();
    InitScreen();
}

void TruckUpgradeScreen::InitScreen() {
    ScreenBase::InitScreen();
    OnScreenLoadComplete();
}

void TruckUpgradeScreen::RefreshScreenData() {
    FactoryBase* f = m_currBase;
    const GameplayManager* manager = GameplayManager::instance();
    // Without a factory, its upgrade record or the manager, the rows keep what they last showed.
    if (f == nullptr || f->thisUpgrades == nullptr || manager == nullptr) {
        return;
    }
    const UpgradeCost& cost = *f->thisUpgrades;
    const AdRequests* ads = AdRequests::instance();
    const bool videoReady = ads != nullptr && ads->IsRVAdsReady();
    // The level totals behind the bars come from the game data counts in smart mode, otherwise
    // from the size of the factory's own upgrade tables.
    const bool smart = GlobalClass::isSmartData;
    const int countLevels =
        smart ? manager->gameData.TruckCount_Count : static_cast<int>(cost.upgradeData.TruckCount.size());
    const int loadLevels =
        smart ? manager->gameData.TruckLoad_Count : static_cast<int>(cost.upgradeData.TruckLoading.size());
    // Price, bar, affordability and video state go to the row together, so a row never mixes old
    // and new values.
    auto fill = [&](std::size_t row, const BigInteger& price, float bar) {
        m_rows[row].Fill(price, bar, manager->CheckForSufficientCredit(price), videoReady);
    };

    const BigInteger& countPrice = cost.m_nextTruckCountUpgradeCost;
    fill(0, countPrice, UpgradeScreenText::Share(f->currTruckCountIndex, countLevels));
    // A zero price marks the last level, so the label switches to a fixed final figure instead of
    // the index. This text must be changed by hand if the upgrade tables change.
    if (countPrice.IsZero()) {
        m_countText.assign("TOTAL TRUCKS : 10");
        if (truckCountText != nullptr) {
            truckCountText->SetText(m_countText);
        }
    } else {
        UpgradeScreenText::LabelAndNumber(truckCountText, m_countText,
                                          "TOTAL TRUCKS : ", f->currTruckCountIndex);
    }

    const BigInteger& loadPrice = cost.m_nextTruckLoadSpeedUpgradeCost;
    fill(1, loadPrice, UpgradeScreenText::Share(f->currTruckLoadUpgradeIndex, loadLevels));
    if (loadPrice.IsZero()) {
        m_loadText.assign("LOADING SPEED : 2.75s");
        if (truckLoadSpeedText != nullptr) {
            truckLoadSpeedText->SetText(m_loadText);
        }
    } else {
        // A factory without a route shows a loading time of 0.
        const float loadTime = f->thisRoute != nullptr ? f->thisRoute->currTruckLoadTime : 0.f;
        UpgradeScreenText::LabelAndDecimal(truckLoadSpeedText, m_loadText, "LOADING SPEED : ", loadTime, "s");
    }

    // Capacity has no bar, hence the constant 0, and its label has no special text for the last
    // level.
    fill(2, cost.m_nextTruckCapacityUpgradeCost, 0.f);
    UpgradeScreenText::LabelAndNumber(truckCapacityText, m_capacityText,
                                      "CAPACITY : ", f->currTruckCapacityUpgrade);
}

FactoryBase* TruckUpgradeScreen::Base() {
    // A video's reward can arrive for a screen never opened yet: it goes to the factory on screen.
    if (m_currBase == nullptr) {
        if (const GameplayManager* manager = GameplayManager::instance()) {
            // Stored rather than just returned, so the RefreshScreenData call at the end of
            // Upgrade has a factory to draw.
            m_currBase = manager->currFactory;
        }
    }
    return m_currBase;
}

void TruckUpgradeScreen::Upgrade(void (FactoryBase::*handler)()) {
    // With no factory the handler is skipped, but the markers and rows are still refreshed.
    if (FactoryBase* base = Base()) {
        (base->*handler)();
    }
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->CheckForUpdateNotif(true);
    }
    // Comes last because the handler changes the levels and prices the rows display.
    RefreshScreenData();
}

void TruckUpgradeScreen::OnYesTruckCount() {
    // Takes no credit itself: ButtonClick charges before calling, and a video reward arrives here
    // without that charge. The two methods below work the same way.
    Upgrade(&FactoryBase::TruckCountUpgrade);
}

void TruckUpgradeScreen::OnYesTruckLoadSpeed() {
    Upgrade(&FactoryBase::TruckLoadSpeedUpgrade);
}

void TruckUpgradeScreen::OnYesTruckCapacity() {
    Upgrade(&FactoryBase::TruckCapacityUpgrade);
}

void TruckUpgradeScreen::ButtonClick(engine::UiButton* _button) {
    if (!isUpdateInput || _button == nullptr) {
        return;
    }
    ScreenBase::ButtonClick(_button);
    GameplayManager::OnButtonClick();
    GameplayManager* manager = GameplayManager::instance();
    // Worked out once, before any purchase, because the answer is needed both after a capacity
    // purchase and for the Back button.
    const bool capacityStep =
        GlobalClass::isTutorialActive && GlobalClass::tutorialStep == tutorial_step::kTruckCapacityPurchase;
    if (manager != nullptr && m_currBase != nullptr && m_currBase->thisUpgrades != nullptr) {
        // A reference to the live record, not a copy. Each branch must log and charge before
        // calling its OnYes method, since the upgrade replaces the next price.
        const UpgradeCost& cost = *m_currBase->thisUpgrades;
        // Buy buttons are recognised by pointer, the others by name. No branch compares price with
        // credit; that rests on the row enabling its button only while the price is affordable.
        if (_button == m_rows[0].button()) {
            UpgradeRow::LogPurchase(m_currBase->factoryId, "a truck", cost.m_nextTruckCountUpgradeCost);
            manager->OnSetCredit(-cost.m_nextTruckCountUpgradeCost);
            OnYesTruckCount();
            return;
        }
        if (_button == m_rows[1].button()) {
            UpgradeRow::LogPurchase(m_currBase->factoryId, "loading speed",
                                    cost.m_nextTruckLoadSpeedUpgradeCost);
            manager->OnSetCredit(-cost.m_nextTruckLoadSpeedUpgradeCost);
            OnYesTruckLoadSpeed();
            return;
        }
        if (_button == m_rows[2].button()) {
            UpgradeRow::LogPurchase(m_currBase->factoryId, "truck capacity",
                                    cost.m_nextTruckCapacityUpgradeCost);
            manager->OnSetCredit(-cost.m_nextTruckCapacityUpgradeCost);
            OnYesTruckCapacity();
            // Buying capacity is what this tutorial step waits for: the HUD's main buttons are
            // shown again before the tutorial moves on.
            if (capacityStep) {
                if (const GamePlayScreen* hud = GamePlayScreen::instance();
                    hud != nullptr && hud->mainButtonBase) {
                    hud->mainButtonBase->SetActive(true);
                }
                if (TutorialEvents* tutorial = TutorialEvents::instance()) {
                    tutorial->SetNextTut();
                }
            }
            return;
        }
    }
    const std::string& name = _button->name();
    if (name == "Back") {
        // During the capacity step the on-screen Back button is swallowed, steering the player to
        // the purchase.
        if (!capacityStep) {
            ExitScreen();
        }
        return;
    }
    for (std::string_view watch : kWatchAdNames) {
        if (name == watch) {
            if (AdRequests* ads = AdRequests::instance()) {
                // Only requests the video; nothing is upgraded at this point.
                ads->OnDemandScreenUpgrade(name);
            }
            return;
        }
    }
}

void TruckUpgradeScreen::UpdateInput() {
    if (BackKeyReleased()) {
        ExitScreen();
    }
}

void TruckUpgradeScreen::ExitScreen() {
    StartDelayedExit();
}

void TruckUpgradeScreen::OnAfterDelayedExit() {
    // The HUD's bottom buttons return once the delayed exit has run, not when the exit is
    // requested.
    if (GamePlayScreen* hud = GamePlayScreen::instance()) {
        hud->SetBottomButtons(true);
    }
}

void TruckUpgradeScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("titleText", titleText);
    v.Ref("titleBar", titleBar);
    v.Field("factoryColours", factoryColours);
    v.Ref("truckCountText", truckCountText);
    v.Ref("yesTruckCount", yesTruckCount);
    v.Ref("truckLoadSpeedText", truckLoadSpeedText);
    v.Ref("yesTruckLoadSpeed", yesTruckLoadSpeed);
    v.Ref("truckCapacityText", truckCapacityText);
    v.Ref("yesTruckCapacity", yesTruckCapacity);
}

}  // namespace game
