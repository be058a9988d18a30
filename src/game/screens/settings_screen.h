#pragma once

// The settings popup, opened from the banner's gear: music, sound effects and vibration, each a
// switch (a slider from 0 to 1 in whole steps) with a tap control beside it, saved and applied at
// once; and three outside pages (privacy policy, the maker's other games, the maker's web site),
// opened through the application's facilities, whose addresses are settings.
//
// Scene fields, besides the screen's: "musicSlider", "soundSlider", "vibrationSlider". The
// sliders send "OnMusicSliderMove", "OnSoundSliderMove", "OnVibrationSliderMove"; the tap
// controls "OnMusicSliderClick", "OnSoundSliderClick", "OnVibrationSliderClick". Buttons by name:
// "Back", "PrivacyPolicy", "More Games", "Sponsor Logo", "Quenfold Logo".
#include <string>
#include <string_view>

#include "engine/scene/world.h"
#include "game/screens/screen_base.h"

namespace engine {
class UiButton;
class UiSlider;
}  // namespace engine

namespace game {

class SettingsScreen : public ScreenBase, public engine::Singleton<SettingsScreen> {
  public:
    engine::UiSlider* musicSlider = nullptr;
    engine::UiSlider* soundSlider = nullptr;
    engine::UiSlider* vibrationSlider = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;
    void OnMessage(std::string_view message) override;

    using ScreenBase::InitScreen;
    void InitScreen() override;

    void OnMusicSliderMove();
    void OnSoundSliderMove();
    void OnVibrationSliderMove();
    void OnMusicSliderClick();
    void OnSoundSliderClick();
    void OnVibrationSliderClick();

    void ButtonClick(engine::UiButton* _button) override;
    void UpdateInput() override;
    void ExitScreen() override;

    // The maker's web site (the "maker_website_url" setting when there is one).
    static std::string MakerWebsite();

  private:
    static void OpenPage(const std::string& address);
    static void Save();
    // Mirrors the settings on the sliders without sending their change messages.
    void ShowSettings();
};

}  // namespace game
