#pragma once

// Asks the player for a star rating some time after start-up (the game manager's check, once per
// launch) and remembers the answer in the preference store: "RateUsStars" (absent: never
// answered; -2: maybe later; 0 to 5: the rating), "RateUsVersion" (the version of a rating below
// four) and "RateUsMaybeDate" (when maybe-later was pressed). It asks again two days after a
// maybe-later, with the next version after a low rating, and never after four or five stars,
// which also open the store page.
//
// Scene fields, besides the screen's: "starsImage" (the five star pictures in order),
// "maybeLaterGo". The stars send "OnStarClick1" to "OnStarClick5"; buttons by name: "RateUs",
// "MaybeLater", "Back".
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/world.h"
#include "game/screens/screen_base.h"

namespace engine {
class Node;
class UiButton;
class UiImage;
}  // namespace engine

namespace services {
class PreferenceStore;
}

namespace game {

class RateUsScreen : public ScreenBase, public engine::Singleton<RateUsScreen> {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr std::string_view kStarsKey = "RateUsStars";
    static constexpr std::string_view kVersionKey = "RateUsVersion";
    static constexpr std::string_view kMaybeDateKey = "RateUsMaybeDate";
    static constexpr int kNeverAnswered = -1;
    static constexpr int kMaybeLater = -2;

    std::vector<engine::UiImage*> starsImage;
    engine::Node* maybeLaterGo = nullptr;
    int currStarClickNo = 5;

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;
    void OnMessage(std::string_view message) override;

    // The rules: whether the stored answer lets the popup show now, for the running version.
    static bool ShouldAsk(const services::PreferenceStore& prefs, std::string_view version, TimePoint now);
    void ChecktoShowRateUsScreen();

    using ScreenBase::InitScreen;
    void InitScreen() override;
    void ShowMayebeLater();
    void OnStarClick(int id);
    void ButtonClick(engine::UiButton* _button) override;
    void ExitScreen() override;

  private:
    static std::string AppVersion();
    static std::string StorePage();
};

}  // namespace game
