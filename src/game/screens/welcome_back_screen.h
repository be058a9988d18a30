#pragma once

// Greets a returning player with the credit earned while the game was closed (already paid by the
// game manager at start-up) and offers one video that pays the same amount once more; the text
// then shows the doubled total. Closing tells the game manager the time away has been dealt
// with. No click guard: the screen answers from its first frame.
//
// Scene fields, besides the screen's: "watchVideo", "offlineAmount".
#include <string>

#include "engine/scene/world.h"
#include "game/screens/screen_base.h"

namespace engine {
class UiButton;
class UiText;
}  // namespace engine

namespace game {

class WelcomeBackScreen : public ScreenBase, public engine::Singleton<WelcomeBackScreen> {
  public:
    engine::UiButton* watchVideo = nullptr;
    engine::UiText* offlineAmount = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    using ScreenBase::InitScreen;
    void InitScreen() override;
    void UpdateCreditText(const std::string& _addAmount);
    void ButtonClick(engine::UiButton* _button) override;
    void UpdateInput() override;
    void ExitScreen() override;

  protected:
    void OnDelayedExitFlagCleared() override;
};

}  // namespace game
