/*
 * Shows the credit figures and hosts a debug panel whose controls reach their operations by
 * message. Number updates are pushed in from outside and copied into member strings before they
 * reach the labels. The panel opens through a tap counter that a delayed call resets, and only
 * while cheats are on. Its operations read a text field, check it, and hand the result to the
 * gameplay manager, doing nothing when the text does not parse.
 */
#include "game/screens/top_banner_ui.h"

#include <charconv>
#include <string>

#include "engine/core/log.h"
#include "engine/ui/ui_text.h"
#include "engine/ui/ui_text_input.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/rules/big_integer.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/screen_base.h"
#include "game/screens/settings_screen.h"
#include "game/world/analytic_manager.h"
#include "game/world/game_services.h"
#include "game/world/tutorial_events.h"
#include "services/app/app_facilities.h"
#include "services/prefs/preference_store.h"
#include "services/settings/settings.h"

namespace game {

namespace {

// A whole number typed into a debug field; false when the text is not one.
bool ParseInt(const std::string& text, int& out) {
    // The whole text must be consumed: "12" and "-3" pass, while "12a", " 12", "+12" and a number
    // too large for int fail.
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && end == last && !text.empty();
}

}  // namespace

void TopBannerUI::Awake() {
    // Room taken once here lets later amounts of up to 32 characters be assigned without a new
    // allocation.
    m_creditText.reserve(32);
    m_perMinText.reserve(32);
    if (versionCode != nullptr) {
        versionCode->SetText(kVersion);
    }
}

void TopBannerUI::OnDestroy() {
    UnregisterInstance(this);
}

void TopBannerUI::SetCurrCredit(std::string_view _text) {
    // The copy is kept even without a label, so creditText() still reports the latest amount.
    m_creditText.assign(_text);
    if (currCreditText != nullptr) {
        currCreditText->SetText(m_creditText);
    }
}

void TopBannerUI::SetCreditPerMin(std::string_view _text) {
    m_perMinText.assign(_text);
    // The suffix goes into the kept buffer too: "125" is stored and shown as "125/m".
    m_perMinText.append("/m");
    if (creditPerMinText != nullptr) {
        creditPerMinText->SetText(m_perMinText);
    }
}

void TopBannerUI::OnSettingScreenClick() {
    // Checked before OnButtonClick, so a refused tap is not handled as a button press at all.
    if (ScreenBase::IsPopupPresent() || GamePlayScreen::IsButtonBlocked()) {
        return;
    }
    GameplayManager::OnButtonClick();
    if (SettingsScreen* screen = SettingsScreen::instance()) {
        screen->InitScreen();
    } else {
        engine::log::Info("TopBannerUI: no settings screen in the scene");
    }
}

bool TopBannerUI::CheatsEnabled() {
    // Either source is enough: a zero cheat_mode in the tuning record does not veto the build
    // setting.
    if (const GameplayManager* manager = GameplayManager::instance();
        manager != nullptr && manager->gameSettings.cheat_mode != 0) {
        return true;
    }
    const services::Settings* settings = GameServices::Get().settings;
    return settings != nullptr && settings->GetInt(services::setting_keys::kCheatMode) != 0;
}

void TopBannerUI::OnDebugClick() {
    if (!CheatsEnabled()) {
        return;
    }
    ++touchCount;
    // The window runs from the first tap after a reset. Taps at 0, 0.4, 0.8, 1.2 and 1.6 s open
    // the panel; with the fifth at 2.1 s the count was cleared at 2 s and that tap counts as 1.
    if (touchCount >= kDebugTaps) {
        ShowDebugView();
    }
    // Only the first tap's reset matters: ResetTimer cancels the later ones when it runs.
    Invoke("ResetTimer", kDebugTapWindow, [this] { ResetTimer(); });
}

void TopBannerUI::ResetTimer() {
    // Each tap queued its own reset. Dropping those still pending keeps them from clearing the
    // count in the middle of the next series.
    CancelInvoke("ResetTimer");
    touchCount = 0;
}

void TopBannerUI::ShowDebugView() {
    if (debugView != nullptr) {
        debugView->SetActive(true);
    }
}

void TopBannerUI::HideDebugView() {
    if (debugView != nullptr) {
        debugView->SetActive(false);
    }
}

void TopBannerUI::SetCredit() {
    BigInteger amount;
    GameplayManager* manager = GameplayManager::instance();
    if (creditInput == nullptr || manager == nullptr || !BigInteger::TryParse(creditInput->text(), amount)) {
        return;
    }
    // The amount is a change in credit, not a new total: the truck upgrade screen passes negated
    // prices to the same call.
    manager->OnSetCredit(amount);
}

void TopBannerUI::UnlockFactory() {
    int n = 0;
    GameplayManager* manager = GameplayManager::instance();
    if (factoryUnlockInput == nullptr || manager == nullptr || !ParseInt(factoryUnlockInput->text(), n)) {
        return;
    }
    // The field counts factories from 1 and the manager from 0, so typing 3 unlocks index 2.
    // Numbers outside the range are ignored.
    if (n >= 1 && n <= GameplayManager::kFactoryCount) {
        manager->DebugUnlockFactory(n - 1);
    }
}

void TopBannerUI::SetManager() {
    int n = 0;
    GameplayManager* manager = GameplayManager::instance();
    if (hireManagerInput == nullptr || manager == nullptr || !ParseInt(hireManagerInput->text(), n)) {
        return;
    }
    for (FactoryBase* factory : manager->openFactorys) {
        // Matches the typed number, counted from 1, among the open factories only. One whose
        // managerMultiplier is already above 1 is skipped, so typing its number again does not
        // hire twice.
        if (factory != nullptr && factory->factoryindex + 1 == n && factory->managerMultiplier <= 1) {
            factory->OnManagerHire();
        }
    }
}

void TopBannerUI::HideOnBoarding() {
    if (TutorialEvents* tutorial = TutorialEvents::instance()) {
        tutorial->OnHideOnboarding();
    } else {
        engine::log::Info("TopBannerUI: no tutorial to hide");
    }
}

void TopBannerUI::ShowAdDebugger() {
    engine::log::Info("TopBannerUI: the simulated ad network has no debugging screen");
}

void TopBannerUI::DummyButton1() {
    if (AnalyticManager* analytics = AnalyticManager::instance()) {
        // Sends fixed sample values, independent of the game's state.
        analytics->UnlockedUnit("worker_capacity_buy", 10, 100);
    }
}

void TopBannerUI::DummyButton2() {
    if (AnalyticManager* analytics = AnalyticManager::instance()) {
        analytics->LogEventForFactoryID("factory_unlocked", 10);
    }
}

void TopBannerUI::ResetAll() {
    GameServices& services = GameServices::Get();
    if (services.prefs != nullptr) {
        // The emptied store is saved before quitting, so the deletion is written out and the next
        // launch starts without the old preferences.
        services.prefs->DeleteAll();
        services.prefs->Save();
    }
    if (services.app != nullptr) {
        services.app->Quit();
    }
}

void TopBannerUI::OnMessage(std::string_view message) {
    // Unknown messages fall through without effect. No message opens the debug panel; that happens
    // only through the tap count in OnDebugClick.
    if (message == "OnSettingScreenClick") {
        OnSettingScreenClick();
    } else if (message == "OnDebugClick") {
        OnDebugClick();
    } else if (message == "HideDebugView") {
        HideDebugView();
    } else if (message == "SetCredit") {
        SetCredit();
    } else if (message == "UnlockFactory") {
        UnlockFactory();
    } else if (message == "SetManager") {
        SetManager();
    } else if (message == "HideOnBoarding") {
        HideOnBoarding();
    } else if (message == "ShowAdDebugger") {
        ShowAdDebugger();
    } else if (message == "DummyButton1") {
        DummyButton1();
    } else if (message == "DummyButton2") {
        DummyButton2();
    } else if (message == "ResetAll") {
        ResetAll();
    }
}

void TopBannerUI::Reflect(engine::FieldVisitor& v) {
    v.Ref("creditPerMinText", creditPerMinText);
    v.Ref("currCreditText", currCreditText);
    v.Ref("versionCode", versionCode);
    v.Ref("debugView", debugView);
    v.Ref("creditInput", creditInput);
    v.Ref("factoryUnlockInput", factoryUnlockInput);
    v.Ref("hireManagerInput", hireManagerInput);
}

}  // namespace game
