/*
 * Keeps three on/off settings in step between the GlobalClass values, the sliders and the saved
 * copy. Control messages arrive by name in OnMessage: a slider move copies the slider into the
 * global value, while a tap flips the global value and pushes it to the slider. Both paths end in
 * Save, so there is no confirm step. Buttons are told apart by name and either close the popup or
 * open an outside page.
 */
#include "game/screens/settings_screen.h"

#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_slider.h"
#include "game/director/gameplay_manager.h"
#include "game/world/analytic_manager.h"
#include "game/world/audio_manager.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/app/app_facilities.h"
#include "services/settings/settings.h"

namespace game {

namespace {

float SliderValue(const engine::UiSlider* slider) {
    // A slider absent from the scene reads as 0, which the move handlers store as off.
    return slider != nullptr ? slider->value() : 0.f;
}

// Music and sound: 1 goes to 0, anything else to 1.
int Toggled(int value) {
    return value == 1 ? 0 : 1;
}

}  // namespace

void SettingsScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
}

void SettingsScreen::OnDestroy() {
    UnregisterInstance(this);
}

void SettingsScreen::InitScreen() {
    // The banner's settings control checks this flag and ignores taps while a popup is up.
    SetPopupPresent(true);
    ScreenBase::InitScreen();
    OnScreenLoadComplete();
    ShowSettings();
}

void SettingsScreen::ShowSettings() {
    // The silent setter matters: a change message would come back through the move handlers and
    // save values that were only being displayed.
    if (musicSlider != nullptr) {
        musicSlider->SetValueWithoutNotify(static_cast<float>(GlobalClass::MusicVoulme));
    }
    if (soundSlider != nullptr) {
        soundSlider->SetValueWithoutNotify(static_cast<float>(GlobalClass::SoundVoulme));
    }
    if (vibrationSlider != nullptr) {
        vibrationSlider->SetValueWithoutNotify(GlobalClass::VibrationVoulme ? 1.f : 0.f);
    }
}

void SettingsScreen::Save() {
    // Saving goes through the gameplay manager; without one the change lives only in the global
    // value.
    if (GameplayManager* manager = GameplayManager::instance()) {
        manager->SaveSounds();
    }
}

void SettingsScreen::OnMusicSliderMove() {
    // The cast drops any fraction, so 0.9 would become 0. The slider moves in whole steps, so only
    // 0 and 1 are expected.
    GlobalClass::MusicVoulme = static_cast<int>(SliderValue(musicSlider));
    Save();
    if (AudioManager* audio = AudioManager::instance()) {
        audio->PlayMuteBG();
    }
}

void SettingsScreen::OnSoundSliderMove() {
    GlobalClass::SoundVoulme = static_cast<int>(SliderValue(soundSlider));
    Save();
}

void SettingsScreen::OnVibrationSliderMove() {
    // The exact float comparison works because the slider stops only on whole values.
    GlobalClass::VibrationVoulme = SliderValue(vibrationSlider) == 1.f;
    Save();
}

void SettingsScreen::OnMusicSliderClick() {
    // The global value changes before the slider does, so a move handler that reads the slider
    // back stores the same number.
    GlobalClass::MusicVoulme = Toggled(GlobalClass::MusicVoulme);
    if (musicSlider != nullptr) {
        // Uses the notifying setter, unlike ShowSettings. The audio manager is told in
        // OnMusicSliderMove, not here, so the slider's change message is what applies the tap to
        // the music.
        musicSlider->SetValue(static_cast<float>(GlobalClass::MusicVoulme));
    }
    // The event reports the state after the flip: a tap at 1 stores 0 and logs "music_disabled".
    AnalyticManager::Event(GlobalClass::MusicVoulme == 1 ? "music_enabled" : "music_disabled");
    Save();
}

void SettingsScreen::OnSoundSliderClick() {
    GlobalClass::SoundVoulme = Toggled(GlobalClass::SoundVoulme);
    if (soundSlider != nullptr) {
        soundSlider->SetValue(static_cast<float>(GlobalClass::SoundVoulme));
    }
    AnalyticManager::Event(GlobalClass::SoundVoulme == 1 ? "sound_enabled" : "sound_disabled");
    Save();
}

void SettingsScreen::OnVibrationSliderClick() {
    GlobalClass::VibrationVoulme = !GlobalClass::VibrationVoulme;
    if (vibrationSlider != nullptr) {
        vibrationSlider->SetValue(GlobalClass::VibrationVoulme ? 1.f : 0.f);
    }
    AnalyticManager::Event(GlobalClass::VibrationVoulme ? "vibration_enabled" : "vibration_disabled");
    Save();
}

void SettingsScreen::OnMessage(std::string_view message) {
    if (message == "OnMusicSliderMove") {
        OnMusicSliderMove();
    } else if (message == "OnSoundSliderMove") {
        OnSoundSliderMove();
    } else if (message == "OnVibrationSliderMove") {
        OnVibrationSliderMove();
    } else if (message == "OnMusicSliderClick") {
        OnMusicSliderClick();
    } else if (message == "OnSoundSliderClick") {
        OnSoundSliderClick();
    } else if (message == "OnVibrationSliderClick") {
        OnVibrationSliderClick();
    }
}

std::string SettingsScreen::MakerWebsite() {
    // Gives an empty string when there is no settings service.
    const services::Settings* settings = GameServices::Get().settings;
    return settings != nullptr ? settings->GetString(services::setting_keys::kMakerWebsiteUrl)
                               : std::string();
}

void SettingsScreen::OpenPage(const std::string& address) {
    services::AppFacilities* app = GameServices::Get().app;
    if (app == nullptr) {
        engine::log::Warn("SettingsScreen: no application facilities; the page is not opened");
        return;
    }
    app->OpenUrl(address);
}

void SettingsScreen::ButtonClick(engine::UiButton* _button) {
    if (_button == nullptr) {
        return;
    }
    ScreenBase::ButtonClick(_button);
    // Names match the scene's button names exactly, including spaces and case; an unknown name
    // does nothing beyond the base handling.
    const std::string& name = _button->name();
    if (name == "Back") {
        ExitScreen();
    } else if (name == "PrivacyPolicy") {
        OpenPage(GlobalClass::privacyPolicy);
    } else if (name == "More Games" || name == "Sponsor Logo") {
        OpenPage(GlobalClass::moreGamesAndroid);
    } else if (name == "Quenfold Logo") {
        OpenPage(MakerWebsite());
    }
}

void SettingsScreen::UpdateInput() {
    if (BackKeyReleased()) {
        ExitScreen();
    }
}

void SettingsScreen::ExitScreen() {
    StartDelayedExit();
}

void SettingsScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("musicSlider", musicSlider);
    v.Ref("soundSlider", soundSlider);
    v.Ref("vibrationSlider", vibrationSlider);
}

}  // namespace game
