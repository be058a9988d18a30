// One press, one click: a real tap (down, then up over the button) on the buttons of the HUD and
// of the popups, in the main scene with the packaged sounds, plays the click sound exactly once,
// whether the screen gives its own click feedback or leaves it to the button.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_clip_library.h"
#include "engine/audio/recording_audio_device.h"
#include "engine/scene/node.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "game/factory/factory_base.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/hire_manager_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/settings_screen.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/support/main_scene_run.h"
#include "game/world/audio_manager.h"
#include "game/world/global_class.h"

namespace {

// Runs the packaged main scene with a recording audio device in place of a real one and counts how
// often the click clip is played. SetUp starts the scene and takes the clip's name from the live
// audio manager. The test then walks a table of buttons: it opens the screen, finds the button by
// name, taps it, and checks both the number of clicks and the effect of the press. All cases share
// one running scene, so each must leave it ready for the next.
class ClickSound : public ::testing::Test {
  protected:
    void SetUp() override {
        // The library and the device become current before the run is built, so the scene already
        // finds them while it loads.
        engine::AudioClipLibrary::SetCurrent(&library);
        engine::AudioDevice::SetCurrent(&device);
        run.emplace();
        ASSERT_TRUE(run->Start());
        run->runner.RunFor(5.0);
        ASSERT_NE(run->manager(), nullptr);
        ASSERT_TRUE(run->manager()->isInitCompleted);
        ASSERT_NE(game::AudioManager::instance(), nullptr);
        ASSERT_TRUE(game::AudioManager::instance()->mouseDownClip);
        clip = game::AudioManager::instance()->mouseDownClip.name();
    }
    void TearDown() override {
        // The run goes first, while its audio library and device are still current; the global
        // pointers are then cleared before the members behind them are destroyed.
        run.reset();
        engine::AudioDevice::SetCurrent(nullptr);
        engine::AudioClipLibrary::SetCurrent(nullptr);
    }

    // The shown button of that name below `under`.
    static engine::UiButton* Button(engine::Node& under, const std::string& name) {
        std::vector<engine::UiButton*> buttons;
        under.GetComponentsInChildren<engine::UiButton>(buttons, false);
        for (engine::UiButton* b : buttons) {
            if (b->name() == name) {
                return b;
            }
        }
        return nullptr;
    }
    // Presses and releases the finger on the middle of the button; the clicks it played.
    std::size_t Tap(const engine::UiButton& button) {
        const auto* rect = button.node().GetComponent<engine::RectTransform>();
        EXPECT_NE(rect, nullptr);
        const engine::UiRect r = rect->GetScreenRect();
        // A rect from 100 to 300 across and 40 to 80 up gives the point (200, 60).
        const engine::Vec2 middle((r.xMin + r.xMax) / 2.f, (r.yMin + r.yMax) / 2.f);
        // The device keeps its plays across cases, so only the difference from this count belongs
        // to the tap.
        const std::size_t before = device.CountPlays(clip);
        // Down and up each get their own frame, so the UI sees a press and then a release. A click
        // played on either one is counted, which is how a doubled click would show up as 2.
        run->world.input().ReportPointer(0, true, middle);
        run->runner.RunFrame();
        run->world.input().ReportPointer(0, false, middle);
        run->runner.RunFrame();
        return device.CountPlays(clip) - before;
    }

    engine::AudioClipLibrary library{std::filesystem::path(BELTBAY_SOURCE_ASSETS)};
    engine::RecordingAudioDevice device;
    // Optional so that SetUp can build it after the audio is installed and TearDown can end it
    // before the audio goes.
    std::optional<gametest::MainSceneRun> run;
    std::string clip;
};

TEST_F(ClickSound, OnePressPlaysOneClick) {
    game::GamePlayScreen* hud = game::GamePlayScreen::instance();
    ASSERT_NE(hud, nullptr);
    game::FactoryBase* candy = run->manager()->currFactory;
    ASSERT_NE(candy, nullptr);
    struct Case {
        const char* what;
        std::function<void()> open;  // opens the popup (nothing for the HUD)
        std::function<engine::Node*()> screen;
        const char* button;
        std::function<bool()> acted;  // the press did what the button is for
    };
    // The order matters: the second Map case expects the zoom the first one switched on. Screens
    // are looked up through functions, called only after the popup has been opened.
    const Case cases[] = {
        {"the HUD's Map button", [] {}, [hud] { return &hud->node(); }, "Map",
         [] { return game::GlobalClass::isZoomCam; }},
        {"the HUD's Map button back", [] {}, [hud] { return &hud->node(); }, "Map",
         [] { return !game::GlobalClass::isZoomCam; }},
        {"the production popup's close",
         [candy] { game::ProductionUpgradeScreen::instance()->InitFactoryUpgradeScreen(candy); },
         [] { return &game::ProductionUpgradeScreen::instance()->node(); }, "Back",
         [] { return !game::ProductionUpgradeScreen::instance()->isUpdateInput; }},
        {"the truck popup's close",
         [candy] { game::TruckUpgradeScreen::instance()->InitTruckUpgradeScreen(candy); },
         [] { return &game::TruckUpgradeScreen::instance()->node(); }, "Back",
         [] { return !game::TruckUpgradeScreen::instance()->isUpdateInput; }},
        {"the hire-manager popup's close",
         [candy] { game::HireManagerScreen::instance()->InitHireManagerScreen(candy); },
         [] { return &game::HireManagerScreen::instance()->node(); }, "Back",
         [] { return !game::HireManagerScreen::instance()->isUpdateInput; }},
        {"the settings popup's close (no feedback of its own)",
         [] { game::SettingsScreen::instance()->InitScreen(); },
         [] { return &game::SettingsScreen::instance()->node(); }, "Back",
         [] { return !game::SettingsScreen::instance()->isUpdateInput; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        run->runner.RunFor(1.0);  // open and armed
        engine::UiButton* button = Button(*c.screen(), c.button);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(Tap(*button), 1u);
        run->runner.RunFor(1.0);  // closed
        // The sound alone would not show that the press did its work, so the state behind the
        // button is checked too.
        EXPECT_TRUE(c.acted());
    }
}

}  // namespace
