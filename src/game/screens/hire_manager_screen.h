#pragma once

// The popup in which the player hires a factory's manager. A manager is not bought with credit:
// the sixth rewarded video watched for a factory hires it. The popup shows how many of the six
// have been watched (a bar and "n / 6") and offers the next video; once all six are watched the
// video button goes and the bar stays full.
//
// Scene fields, besides the screen's: "titleText", "yesManager", "progressText". The bar is the
// image on the first child of the "FillBg" object beside "yesManager".
#include <string>

#include "engine/scene/world.h"
#include "game/screens/screen_base.h"

namespace engine {
class UiButton;
class UiImage;
class UiText;
}  // namespace engine

namespace game {

class FactoryBase;

class HireManagerScreen : public ScreenBase, public engine::Singleton<HireManagerScreen> {
  public:
    // Videos that hire a manager.
    static constexpr int kVideosPerManager = 6;

    engine::UiText* titleText = nullptr;
    engine::UiButton* yesManager = nullptr;
    engine::UiImage* fillManager = nullptr;
    // "n / 6" beside the bar.
    engine::UiText* progressText = nullptr;
    FactoryBase* m_currBase = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    void InitHireManagerScreen(FactoryBase* _base);
    // The bar and the button from the factory's video count; also called by the factory after
    // each paid-out manager video.
    void RefreshScreenData();

    using ScreenBase::InitScreen;
    void InitScreen() override;
    void ButtonClick(engine::UiButton* _button) override;
    void UpdateInput() override;
    void ExitScreen() override;

  protected:
    void OnAfterDelayedExit() override;

  private:
    std::string m_progress;
};

}  // namespace game
