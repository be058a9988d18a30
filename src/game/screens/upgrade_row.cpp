/*
 * Connects one upgrade row to its scene nodes and shows a price on them. Bind looks the nodes up
 * once and keeps the pointers; Fill then uses them at each refresh, so Bind must come first. Parts
 * that were not found stay null and are skipped one by one, while a missing buy button makes Fill
 * do nothing at all.
 */
#include "game/screens/upgrade_row.h"

#include "engine/core/log.h"
#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/rules/number_handler.h"
#include "game/world/global_class.h"

namespace game {

namespace {

// Searches depth first: a child's own text wins over one beneath it, and an earlier child's whole
// subtree is searched before its next sibling. The node itself is not examined.
engine::UiText* FirstText(engine::Node& node) {
    for (std::size_t i = 0; i < node.childCount(); ++i) {
        engine::Node* child = node.GetChild(i);
        if (auto* text = child->GetComponent<engine::UiText>()) {
            return text;
        }
        if (engine::UiText* below = FirstText(*child)) {
            return below;
        }
    }
    return nullptr;
}

}  // namespace

void UpgradeRow::LogPurchase(std::string_view factory, std::string_view row, const BigInteger& price) {
    engine::log::Info("{}: bought {} for {}", factory, row, price.ToString());
}

void UpgradeRow::Bind(engine::UiButton* buyButton, bool hasBar) {
    m_button = buyButton;
    m_price.reserve(24);
    if (buyButton == nullptr) {
        return;
    }
    engine::Node& node = buyButton->node();
    m_priceText = FirstText(node);
    // The node is found by position, not by name, so reordering the button's children would make
    // Fill switch a different one on and off.
    m_watchAd = node.childCount() > 2 ? node.GetChild(2) : nullptr;
    if (hasBar && node.parent() != nullptr) {
        if (engine::Node* bg = node.parent()->Find("FillBg"); bg != nullptr && bg->childCount() > 0) {
            m_bar = bg->GetChild(0)->GetComponent<engine::UiImage>();
        }
    }
}

void UpgradeRow::Fill(const BigInteger& price, float barValue, bool canAfford, bool videoReady) {
    if (m_button == nullptr) {
        return;
    }
    engine::UiImage* image = m_button->node().GetComponent<engine::UiImage>();
    auto setWatchAd = [this](bool shown) {
        if (m_watchAd != nullptr) {
            m_watchAd->SetActive(shown);
        }
    };
    if (!price.IsZero()) {
        m_button->node().SetActive(true);
        if (m_bar != nullptr) {
            m_bar->SetFillAmount(barValue);
        }
        // The same string is refilled at each refresh, which lets it keep the capacity reserved in
        // Bind.
        NumberHandler::GetString(price, m_price);
        if (m_priceText != nullptr) {
            m_priceText->SetText(m_price);
        }
        m_button->interactable = canAfford;
        if (image != nullptr) {
            image->color = canAfford ? GlobalClass::enableColor : GlobalClass::disableColor;
        }
        // An affordable row hides the ad button even when a video is ready.
        setWatchAd(!canAfford && videoReady);
        return;
    }
    // Only a zero price gets here: barValue and canAfford are ignored, and the button is disabled
    // even for a player with credit to spend.
    if (m_bar != nullptr) {
        m_bar->SetFillAmount(1.f);
    }
    m_button->interactable = false;
    if (image != nullptr) {
        image->color = GlobalClass::disableColor;
    }
    if (m_priceText != nullptr) {
        m_priceText->SetText("MAX");
    }
    setWatchAd(false);
}

}  // namespace game
