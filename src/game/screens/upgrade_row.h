#pragma once

// One row of an upgrade popup: its buy button (whose first text below it shows the price or
// "MAX" and whose third child is the row's watch-ad button) and, on some rows, a progress bar
// (the image on the first child of the "FillBg" object beside the buy button). Fill() shows the
// row for a price: affordable rows have an enabled button; unaffordable ones a disabled button
// and, when a video is ready, the watch-ad button; a price of zero (nothing left to buy) shows
// "MAX" and a full bar.
//
// The price is written into a kept buffer, so refreshing a row allocates nothing.
#include <optional>
#include <string>
#include <string_view>

#include "game/rules/big_integer.h"

namespace engine {
class Node;
class UiButton;
class UiImage;
class UiText;
}  // namespace engine

namespace game {

class UpgradeRow {
  public:
    // Finds the price text, the watch-ad button and the bar (when asked for) of a buy button.
    void Bind(engine::UiButton* buyButton, bool hasBar);
    // One log line for a purchase on this row: the factory, the row and the exact price paid.
    static void LogPurchase(std::string_view factory, std::string_view row, const BigInteger& price);
    // Shows the row for `price`; `barValue` is the bar's share below the last level.
    void Fill(const BigInteger& price, float barValue, bool canAfford, bool videoReady);

    engine::UiButton* button() const { return m_button; }
    engine::UiImage* bar() const { return m_bar; }
    engine::UiText* priceText() const { return m_priceText; }
    engine::Node* watchAd() const { return m_watchAd; }

  private:
    engine::UiButton* m_button = nullptr;
    engine::UiText* m_priceText = nullptr;
    engine::Node* m_watchAd = nullptr;
    engine::UiImage* m_bar = nullptr;
    std::string m_price;
};

}  // namespace game
