/*
 * Fills and runs the popup that sells one factory. InitFactoryPurchaseScreen remembers the
 * factory, writes title and price and decides whether the build button shows; ButtonClick later
 * checks the credit again and passes the price to the game manager. The factory kept in
 * `m_currBase` links the two steps, so the popup has to be opened through
 * InitFactoryPurchaseScreen.
 */
#include "game/screens/factory_purchase_screen.h"

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/upgrade_cost.h"
#include "game/rules/number_handler.h"
#include "game/screens/upgrade_screen_text.h"
#include "game/world/global_class.h"

namespace game {

void FactoryPurchaseScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
    m_cost.reserve(24);
}

void FactoryPurchaseScreen::OnDestroy() {
    UnregisterInstance(this);
}

void FactoryPurchaseScreen::InitFactoryPurchaseScreen(FactoryBase* _base) {
    m_currBase = _base;
    SetPopupPresent(true);
    // Without a factory the popup still opens, but its texts and button keep whatever they showed
    // before.
    if (_base == nullptr) {
        InitScreen();
        return;
    }
    const int index = _base->factoryindex;
    // Index 0 has an empty title and is skipped, as is an index past the table; the text then
    // stays unchanged.
    if (index >= 1 && index < static_cast<int>(kBuildTitles.size()) && factoryText != nullptr) {
        factoryText->SetText(kBuildTitles[static_cast<std::size_t>(index)]);
    }
    UpgradeScreenText::TintTitleBar(factoryImage, factoryText, factoryColours, index);
    const GameplayManager* manager = GameplayManager::instance();
    if (_base->thisUpgrades != nullptr) {
        const BigInteger& price = _base->thisUpgrades->m_factoryCost;
        NumberHandler::GetString(price, m_cost);
        if (factoryCost != nullptr) {
            factoryCost->SetText(m_cost);
        }
        // With no manager the price counts as not affordable and the button is hidden.
        const bool affordable = manager != nullptr && manager->CheckForSufficientCredit(price);
        if (yesFactory != nullptr) {
            yesFactory->node().SetActive(affordable);
            if (auto* image = yesFactory->node().GetComponent<engine::UiImage>()) {
                image->color = affordable ? GlobalClass::enableColor : GlobalClass::disableColor;
            }
        }
    }
    InitScreen();
}

void FactoryPurchaseScreen::InitScreen() {
    ScreenBase::InitScreen();
    OnScreenLoadComplete();
}

void FactoryPurchaseScreen::ButtonClick(engine::UiButton* _button) {
    // Clicks are dropped while the screen does not accept input, which also keeps them from
    // reaching the purchase below.
    if (!isUpdateInput || _button == nullptr) {
        return;
    }
    ScreenBase::ButtonClick(_button);
    GameplayManager::OnButtonClick();
    if (_button == yesFactory) {
        GameplayManager* manager = GameplayManager::instance();
        if (manager != nullptr && m_currBase != nullptr && m_currBase->thisUpgrades != nullptr) {
            // Held as a local value, so the check, the log line and the purchase all use the same
            // price.
            const BigInteger price = m_currBase->thisUpgrades->m_factoryCost;
            // The button was offered when the popup opened; the credit is looked at once more so
            // that money spent meanwhile elsewhere cannot buy a factory on credit.
            if (manager->CheckForSufficientCredit(price)) {
                engine::log::Info("Factory {}: built for {}", m_currBase->factoryindex, price.ToString());
                manager->OnUnlockFactory(price);
            } else {
                engine::log::Info("Factory {}: not built, the credit no longer covers {}",
                                  m_currBase->factoryindex, price.ToString());
            }
        }
        // The popup closes whether or not the factory was bought.
        ExitScreen();
        return;
    }
    if (_button->name() == "Back") {
        ExitScreen();
    }
}

void FactoryPurchaseScreen::ExitScreen() {
    StartDelayedExit();
}

void FactoryPurchaseScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("yesFactory", yesFactory);
    v.Ref("factoryText", factoryText);
    v.Ref("factoryCost", factoryCost);
    v.Ref("factoryImage", factoryImage);
    v.Field("factoryColours", factoryColours);
}

}  // namespace game
