// The popups of a growing game in the real main scene, headless: buying the next factory, hiring a
// manager with six videos, the welcome back after two hours away, the 2x boost and its resumption
// after a restart, the settings kept across a restart, and the rating prompt's rules.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_slider.h"
#include "engine/ui/ui_text.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/upgrade_cost.h"
#include "game/rules/date_stamp.h"
#include "game/rules/number_handler.h"
#include "game/screens/boost_screen.h"
#include "game/screens/factory_purchase_screen.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/hire_manager_screen.h"
#include "game/screens/rate_us_screen.h"
#include "game/screens/settings_screen.h"
#include "game/screens/welcome_back_screen.h"
#include "game/support/main_scene_run.h"
#include "game/world/global_class.h"
#include "game/world/touch_script.h"
#include "services/ads/scripted_ad_mediation.h"
#include "services/app/headless_app_facilities.h"
#include "services/haptics/recording_haptics.h"
#include "services/settings/settings.h"

namespace {

using game::BigInteger;
using game::FactoryBase;
using game::GameplayManager;
using game::NumberHandler;
using Clock = std::chrono::system_clock;

// The save layer's wall clock in these tests.
const Clock::time_point kNow = Clock::time_point(std::chrono::seconds(1900000000));

// The main scene with a scripted ad network (every video is watched to the end and pays), the
// packaged build settings, headless application facilities, recorded haptics and a fixed wall
// clock for the save layer.
class GrowRun {
  public:
    // Builds everything the game will look up before the scene starts: the saved values go into
    // the store and the services are registered here, and Start comes later. The ad network takes
    // the main queue of the run's world, so the run has to be constructed first.
    explicit GrowRun(services::PrefMap saved = {}, Clock::time_point now = kNow)
        : run(), sdk(run.world.mainQueue()) {
        // The settings must be loaded before the application facilities are built from them.
        EXPECT_TRUE(settings.LoadFile(run.assets.root() / "config" / "settings.json"));
        app.emplace(settings);
        for (auto& [key, value] : saved) {
            // Only 32-bit integers and strings are copied into the store; the integer or string
            // form chosen in the map decides how a key is saved.
            if (const auto* i = std::get_if<std::int32_t>(&value)) {
                run.store.SetInt(key, *i);
            } else if (const auto* s = std::get_if<std::string>(&value)) {
                run.store.SetString(key, *s);
            }
        }
        run.store.Save();
        game::GameServices& s = game::GameServices::Get();
        s.ads = &sdk;
        s.settings = &settings;
        s.app = &*app;
        s.haptics = &haptics;
        // The clock can only be set once the scene with index 1 has loaded, because the data
        // manager is fetched from that scene's instance. The time is captured by value, so it
        // stays fixed for the whole run.
        run.world.SetSceneLoadedCallback([now](int index, bool ok) {
            if (index == 1 && ok) {
                game::LocalDataManager::instance()->SetClock([now] { return now; });
            }
        });
    }

    // Starts the scene and gives it five seconds to finish its initialisation. Tests that must
    // look at the first frames call run.Start() themselves and step a few frames instead.
    bool Start() {
        if (!run.Start()) {
            return false;
        }
        run.runner.RunFor(5.0);
        return manager() != nullptr && manager()->isInitCompleted;
    }
    GameplayManager* manager() const { return run.manager(); }
    bool Press(std::string_view name) { return engine::UiEventSystem::Of(run.world)->PressButton(name); }
    // Ten frames: enough for an opened popup to arm (0.1 s) and a video to pay out.
    void Frames(int n = 10) {
        for (int i = 0; i < n; ++i) {
            run.runner.RunFrame();
        }
    }
    // OnSetCredit takes a change, not a balance, so the difference is passed: going from 500 to
    // 200 sends -300.
    void SetCredit(const BigInteger& credit) { manager()->OnSetCredit(credit - manager()->playerCredit); }

    gametest::MainSceneRun run;
    services::ScriptedAdMediation sdk;
    services::Settings settings;
    std::optional<services::HeadlessAppFacilities> app;
    services::RecordingHaptics haptics;
};

std::string Text(const engine::UiText* t) {
    return t != nullptr ? t->text : "<none>";
}
// Activity is taken from the whole hierarchy, so a node under a hidden parent counts as hidden.
// Null also reads as not shown.
bool Shown(const engine::Node* n) {
    return n != nullptr && n->activeInHierarchy();
}
bool Shown(const engine::Component* c) {
    return c != nullptr && c->node().activeInHierarchy();
}

// A save of a returning player: one factory open, the tutorial done, the credit given.
services::PrefMap ReturningPlayer(const std::string& credit) {
    // The credit is kept as text because it is a big integer, while the other values are plain
    // integers.
    services::PrefMap saved;
    saved["FirstTimeKey"] = 0;
    saved["FactoryUnlocked"] = 1;
    saved["PlayerCredit"] = credit;
    saved["TutorialState"] = 100;
    return saved;
}

TEST(GrowScreens, TheNextFactorysLotOpensThePurchaseAndBuyingChargesExactlyItsPrice) {
    GrowRun g(ReturningPlayer("0"));
    ASSERT_TRUE(g.Start());
    GameplayManager* manager = g.manager();
    auto* screen = game::FactoryPurchaseScreen::instance();
    ASSERT_NE(screen, nullptr);
    FactoryBase* watch = manager->factories[1];
    ASSERT_TRUE(watch->isNextFactory);
    // The price is read from the factory's own data, so the test follows any change in balancing.
    const BigInteger price = watch->thisUpgrades->m_factoryCost;
    ASSERT_FALSE(price.IsZero());

    // One short of the price: the popup opens from the lot but offers no build button, and earning
    // while it is open changes nothing until it opens again. The back key leaves it open.
    g.SetCredit(price - BigInteger(1));
    // Stands in for a touch on the lot in the world. The game takes the object up within one frame
    // and clears it, which the next check confirms.
    game::TouchScript::ClickedObject = watch->inActiveRenderObj;
    g.Frames(1);
    EXPECT_EQ(game::TouchScript::ClickedObject, nullptr);
    ASSERT_TRUE(screen->isContentShowing());
    EXPECT_EQ(Text(screen->factoryText), "BUILD WATCH FACTORY");
    EXPECT_EQ(Text(screen->factoryCost), NumberHandler::GetString(price));
    EXPECT_FALSE(Shown(screen->yesFactory));
    g.SetCredit(price * BigInteger(3));
    g.Frames();
    EXPECT_FALSE(Shown(screen->yesFactory)) << "affordability is decided as the popup opens";
    g.run.world.input().ReportBackKey();
    g.Frames();
    EXPECT_TRUE(screen->isContentShowing()) << "the back key leaves the purchase popup open";
    ASSERT_TRUE(g.Press("Back"));
    g.Frames();
    EXPECT_FALSE(screen->isContentShowing());
    EXPECT_FALSE(game::ScreenBase::IsPopupPresent());

    // Exactly the price, through the HUD's factory list: the button shows and buys.
    g.SetCredit(price + BigInteger(123));
    auto* hud = game::GamePlayScreen::instance();
    ASSERT_TRUE(g.Press("ChangeFactory"));
    g.Frames();
    ASSERT_TRUE(g.Press("Factory1"));
    g.Frames();
    ASSERT_TRUE(screen->isContentShowing());
    ASSERT_TRUE(Shown(screen->yesFactory));
    ASSERT_TRUE(g.Press("yesFactory"));
    g.Frames();
    EXPECT_EQ(manager->playerCredit, BigInteger(123)) << "exactly the factory price is taken";
    EXPECT_FALSE(screen->isContentShowing());
    // The purchase counts at once: the number of unlocked factories rises and the new one becomes
    // current, while the factory itself stays locked until its build has played.
    EXPECT_EQ(manager->factoryUnlocked, 2);
    EXPECT_TRUE(watch->isFactoryBuilding);
    EXPECT_FALSE(watch->isUnlocked) << "the build plays first";
    EXPECT_EQ(manager->currFactory, watch);
    // Six seconds cover the build; after that the factory is open and the role of next factory has
    // moved on to index 2.
    g.run.runner.RunFor(6.0);
    EXPECT_TRUE(watch->isUnlocked);
    EXPECT_EQ(manager->openFactorys.size(), 2u);
    EXPECT_TRUE(manager->factories[2]->isNextFactory);
    EXPECT_EQ(g.run.store.GetInt("FactoryUnlocked"), 2);
    ASSERT_NE(hud, nullptr);
}

// A text's drop shadow is a copy of it: wherever the game writes a text that has one, the copy
// must say the same, or the two are drawn over each other (the popups' titles name the factory).
TEST(GrowScreens, EveryShownTextReadsTheSameAsItsShadow) {
    GrowRun g(ReturningPlayer("0"));
    ASSERT_TRUE(g.Start());
    GameplayManager* manager = g.manager();
    // Walks the texts in the world and compares each one on a node named Shadow with the text on
    // its parent. Shadows whose parent has no text are passed over.
    const auto expectShadowsMatch = [&](const char* what) {
        int shadows = 0;
        for (const engine::UiText* shadow : g.run.world.FindComponents<engine::UiText>(false)) {
            const engine::Node* parent = shadow->node().parent();
            const auto* text = parent != nullptr ? parent->GetComponent<engine::UiText>() : nullptr;
            if (shadow->node().name() != "Shadow" || text == nullptr) {
                continue;
            }
            ++shadows;
            EXPECT_EQ(shadow->text, text->text) << what << ": " << parent->PathName();
        }
        // Without this the check would also succeed if no shadow had been found at all.
        EXPECT_GT(shadows, 0) << what;
    };
    // The popup is opened directly for a factory other than the first, so its title has to be
    // written for that factory.
    game::HireManagerScreen::instance()->InitHireManagerScreen(manager->factories[2]);
    g.Frames();
    expectShadowsMatch("hire-manager popup for the mobile factory");
    ASSERT_TRUE(g.Press("Back"));
    g.Frames();
    game::FactoryPurchaseScreen::instance()->InitFactoryPurchaseScreen(manager->factories[3]);
    g.Frames();
    expectShadowsMatch("purchase popup for the teddy factory");
}

TEST(GrowScreens, SixManagerVideosHireTheManagerAndASeventhHiresNobody) {
    GrowRun g(ReturningPlayer("0"));
    ASSERT_TRUE(g.Start());
    GameplayManager* manager = g.manager();
    FactoryBase* candy = manager->currFactory;
    ASSERT_NE(candy, nullptr);
    auto* screen = game::HireManagerScreen::instance();
    ASSERT_NE(screen, nullptr);
    // Taken before the first video, as the undoubled value that the later sums are measured
    // against.
    const BigInteger valueBefore = candy->packageOutput;

    game::GamePlayScreen::instance()->OnManagerClick();
    g.Frames();
    ASSERT_TRUE(screen->isContentShowing());
    EXPECT_EQ(Text(screen->titleText), "CANDY");
    ASSERT_NE(screen->fillManager, nullptr);
    EXPECT_FLOAT_EQ(screen->fillManager->fillAmount, 0.f);
    // Each video adds one sixth to the bar, so the third brings it to 0.5. Until the sixth, the
    // offer stays up and the multiplier stays 1.
    for (int video = 1; video <= 6; ++video) {
        ASSERT_TRUE(g.Press("yesManager")) << "video " << video;
        g.Frames();
        EXPECT_EQ(candy->currManagerVideoCount, video);
        EXPECT_EQ(Text(screen->progressText), std::to_string(video) + " / 6");
        if (video < 6) {
            EXPECT_FLOAT_EQ(screen->fillManager->fillAmount, static_cast<float>(video) / 6.f);
            EXPECT_TRUE(Shown(screen->yesManager));
            EXPECT_EQ(candy->managerMultiplier, 1);
        }
        if (video == 3) {
            EXPECT_FLOAT_EQ(screen->fillManager->fillAmount, 0.5f);
        }
    }
    EXPECT_FLOAT_EQ(screen->fillManager->fillAmount, 1.f);
    EXPECT_FALSE(Shown(screen->yesManager));
    // The sixth video doubles the factory's package value itself, so what a truck pays needs no
    // further factor for the manager.
    EXPECT_EQ(candy->managerMultiplier, 2);
    EXPECT_EQ(candy->packageOutput, valueBefore * BigInteger(2));
    EXPECT_TRUE(Shown(candy->managerGo));

    // A seventh payout (a video already playing as the sixth paid) hires nobody, and the popup
    // keeps its full bar and no offer.
    candy->OnWatchAdManagerComplete();
    // The handler was called directly, since the button that would lead to it is already hidden. A
    // multiplier still at 2 shows that the extra payout was ignored.
    EXPECT_EQ(candy->managerMultiplier, 2);
    EXPECT_FALSE(Shown(screen->yesManager));
    EXPECT_FLOAT_EQ(screen->fillManager->fillAmount, 1.f);
    EXPECT_EQ(Text(screen->progressText), "6 / 6");
    EXPECT_EQ(manager->GetPlayerData()->managerCount[0], 2);

    // Trucks pay the doubled value.
    const auto before = candy->counters;
    g.run.runner.RunFor(40.0);
    // The counters run on from the start of the game, so both deliveries and credit are compared
    // with the copy taken before. Three deliveries of a package once worth v must earn 6v.
    const int delivered = candy->counters.packagesDelivered - before.packagesDelivered;
    ASSERT_GT(delivered, 0);
    EXPECT_EQ(candy->counters.creditEarned - before.creditEarned, valueBefore * BigInteger(2 * delivered));
}

TEST(GrowScreens, WelcomeBackAfterTwoHoursPaysOnceMoreForTheVideoAndNeverTwice) {
    services::PrefMap saved = ReturningPlayer("1000");
    // The pause is stamped two hours before the fixed clock, which makes exactly 120 minutes away.
    saved["PauseTime"] = std::string(game::DateStamp::Format(kNow - std::chrono::hours(2)));
    GrowRun g(std::move(saved));
    ASSERT_TRUE(g.run.Start());
    // Three frames rather than the usual five seconds, so the popup is examined just after the
    // game has come up.
    g.Frames(3);
    GameplayManager* manager = g.manager();
    ASSERT_TRUE(manager->isInitCompleted);
    EXPECT_EQ(manager->offlineMinutes, 120);
    // The expected amount comes from the game's own formula with the running income per minute, so
    // the test checks how the amount is shown and paid, not the formula.
    const BigInteger amount =
        GameplayManager::OfflineEarnings(manager->creditPerMin, 120, manager->gameData.offline_earnings_rate);
    ASSERT_FALSE(amount.IsZero());
    auto* screen = game::WelcomeBackScreen::instance();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isContentShowing());
    EXPECT_TRUE(game::ScreenBase::IsPopupPresent());
    EXPECT_EQ(Text(screen->offlineAmount), NumberHandler::GetString(amount));

    // The exact sums below need the balance to change through the video alone, so it is read right
    // before the press and compared after only ten frames.
    const BigInteger before = manager->playerCredit;
    ASSERT_TRUE(g.Press("watchVideo"));
    EXPECT_FALSE(Shown(screen->watchVideo)) << "the offer hides at once";
    g.Frames();
    EXPECT_EQ(manager->playerCredit, before + amount);
    // The text now shows both shares while the balance has risen by one: with an amount of 500 the
    // popup reads 1000 and the credit goes up by 500.
    EXPECT_EQ(Text(screen->offlineAmount), NumberHandler::GetString(amount * BigInteger(2)));
    // A second payout for the same time away pays nothing.
    manager->OnWelcomeScreenVideoComplete();
    EXPECT_EQ(manager->playerCredit, before + amount);

    ASSERT_TRUE(g.Press("Back"));
    g.Frames();
    EXPECT_FALSE(screen->isContentShowing());
    EXPECT_FALSE(game::ScreenBase::IsPopupPresent());
    // Closing the popup clears the time away, so the same absence has nothing left to pay.
    EXPECT_EQ(manager->offlineMinutes, 0);
}

TEST(GrowScreens, FiveMinutesAwayShowNoWelcomeBack) {
    services::PrefMap saved = ReturningPlayer("1000");
    saved["PauseTime"] =
        std::string(game::DateStamp::Format(kNow - std::chrono::minutes(5) - std::chrono::seconds(50)));
    GrowRun g(std::move(saved));
    ASSERT_TRUE(g.Start());
    // Part minutes are dropped: 5 minutes 50 seconds count as 5, which is too short to bring up
    // the popup.
    EXPECT_EQ(g.manager()->offlineMinutes, 5);
    EXPECT_FALSE(game::WelcomeBackScreen::instance()->isContentShowing());
}

TEST(GrowScreens, TheBoostDoublesPackagesAndResumesAfterARestartLessTheTimeAway) {
    services::PrefMap after;
    {
        // The first game lives in its own block so that it is gone before the second one registers
        // its services. Only the flushed preferences pass from one to the other.
        GrowRun g(ReturningPlayer("0"));
        ASSERT_TRUE(g.Start());
        GameplayManager* manager = g.manager();
        auto* boost = game::BoostScreen::instance();
        ASSERT_NE(boost, nullptr);
        EXPECT_FALSE(Shown(boost->textBase));
        // The income before the boost, for checking that it doubles.
        const BigInteger perMin = manager->creditPerMin;
        ASSERT_TRUE(g.Press("BoostButton"));
        g.Frames();
        ASSERT_TRUE(boost->isContentShowing());
        EXPECT_FALSE(Shown(boost->outsideGo)) << "the HUD's boost button is not drawn over its popup";
        EXPECT_FLOAT_EQ(boost->fillVideo->fillAmount, 0.f);
        ASSERT_TRUE(g.Press("yesVideo"));
        g.Frames();
        EXPECT_EQ(Text(boost->timeRemainText), "0H:59M:59S");
        // The bar moves in whole sixths, one for each video. The running countdown would give 3599
        // / 21600, which is slightly less than 1 / 6 and would not pass as equal.
        EXPECT_FLOAT_EQ(boost->fillVideo->fillAmount, 1.f / 6.f);
        ASSERT_TRUE(g.Press("yesVideo"));
        g.Frames();
        // The second hour is added to what is left, and one more second has ticked away: 3599 +
        // 3600 - 1 = 7198.
        EXPECT_EQ(boost->remainingTime, 7198);
        EXPECT_EQ(manager->boostProdValue, 2);
        EXPECT_EQ(manager->creditPerMin, perMin * BigInteger(2));
        // The length is saved as text. It belongs together with the moment of the grant, saved
        // under BoostTime, and a later start needs both.
        EXPECT_EQ(g.run.store.GetString("TotalBoostTime"), "7198");
        ASSERT_TRUE(g.Press("Back"));
        g.Frames();
        EXPECT_TRUE(Shown(boost->textBase)) << "the countdown shows outside the popup";
        EXPECT_TRUE(Shown(boost->outsideGo));
        // The map view takes the HUD's buttons away, the boost button with them.
        game::GlobalClass::isZoomCam = true;
        g.Frames(1);
        EXPECT_FALSE(Shown(boost->outsideGo));
        // The flag is static and would outlive this step, so it is put back before the rest of the
        // test.
        game::GlobalClass::isZoomCam = false;
        g.Frames(1);
        EXPECT_TRUE(Shown(boost->outsideGo));
        // Nor is it drawn over another popup, the HUD's factory list among them.
        ASSERT_TRUE(g.Press("ChangeFactory"));
        g.Frames();
        ASSERT_TRUE(game::ScreenBase::IsPopupPresent());
        EXPECT_FALSE(Shown(boost->outsideGo)) << "the factory list is up";
        ASSERT_TRUE(g.Press("CloseFactory"));
        g.Frames();
        EXPECT_TRUE(Shown(boost->outsideGo));
        EXPECT_EQ(Text(boost->gamePlayTimeRemainText), Text(boost->timeRemainText));

        // Every package a truck pays counts double while the boost runs.
        FactoryBase* candy = manager->currFactory;
        const auto before = candy->counters;
        g.run.runner.RunFor(40.0);
        const int delivered = candy->counters.packagesDelivered - before.packagesDelivered;
        ASSERT_GT(delivered, 0);
        // Unlike the manager's bonus, the boost leaves the package value as it is and doubles the
        // payment, so the factor 2 is applied here to the current packageOutput.
        EXPECT_EQ(candy->counters.creditEarned - before.creditEarned,
                  candy->packageOutput * BigInteger(2 * delivered));
        // The frames stepped since the 7198 was read cost no further second, so exactly the 40
        // seconds of play are gone.
        EXPECT_EQ(boost->remainingTime, 7198 - 40);
        // The second game starts from flushed data only, so pending values are saved before the
        // snapshot is taken.
        g.run.store.Save();
        after = g.run.store.FlushedSnapshot();
    }
    // Ten minutes later: the grant's moment is moved back, the clock stays.
    const auto granted = game::DateStamp::Parse(std::get<std::string>(after["BoostTime"]));
    ASSERT_TRUE(granted.has_value());
    // The stamp comes from the fixed save clock and not from the time played, so it still equals
    // kNow after 40 seconds of running.
    EXPECT_EQ(*granted, kNow);
    after["BoostTime"] = std::string(game::DateStamp::Format(kNow - std::chrono::minutes(10)));
    GrowRun g(after);
    ASSERT_TRUE(g.run.Start());
    g.Frames(2);
    auto* boost = game::BoostScreen::instance();
    ASSERT_NE(boost, nullptr);
    // What remains is the saved length less the time since the stamp: 7198 - 600 = 6598. The 40
    // seconds played do not count separately, because the fixed clock never saw them pass.
    EXPECT_EQ(boost->remainingTime, 7198 - 600);
    EXPECT_EQ(g.manager()->boostProdValue, 2);
    EXPECT_TRUE(Shown(boost->textBase));

    // A boost that ends: the multiplier returns to 1, the outside text empties and hides.
    boost->InitTimer(40);
    EXPECT_EQ(g.manager()->boostProdValue, 2);
    // One second more than the boost lasts, so the last tick is certainly over.
    g.run.runner.RunFor(41.0);
    EXPECT_EQ(boost->remainingTime, 0);
    EXPECT_EQ(g.manager()->boostProdValue, 1);
    EXPECT_FALSE(Shown(boost->textBase));
    // The two texts part ways at the end: the one outside is emptied, while the one in the popup
    // reads 0s.
    EXPECT_EQ(Text(boost->gamePlayTimeRemainText), "");
    EXPECT_EQ(Text(boost->timeRemainText), "0s");
}

TEST(GrowScreens, TheBoostStopsAtSixHoursAndIsRefusedFromFiveWholeHours) {
    GrowRun g(ReturningPlayer("0"));
    ASSERT_TRUE(g.Start());
    auto* boost = game::BoostScreen::instance();
    // The payout is called directly because the button refuses before the limit is reached. Seven
    // videos would make seven hours, so the result has to be cut off at the maximum.
    for (int video = 0; video < 7; ++video) {
        boost->OnWatchBoostVideoComplete();
    }
    EXPECT_EQ(boost->remainingTime, game::BoostScreen::kMaxSeconds);
    EXPECT_FALSE(boost->yesVideo->interactable);
    EXPECT_FLOAT_EQ(boost->fillVideo->fillAmount, 1.f);
    // Short boosts: 30 s or less ends it at once; a saved 30 s is not resumed.
    boost->InitTimer(30.9);
    // The fraction does not lift 30.9 above the limit: it is treated as 30 seconds and the boost
    // ends.
    EXPECT_EQ(boost->remainingTime, 0);
    EXPECT_EQ(g.manager()->boostProdValue, 1);
    boost->RestoreBoost(30.0);
    EXPECT_EQ(g.manager()->boostProdValue, 1);
    std::string text;
    // Hours are written without padding, minutes and seconds with two digits. For 7198 that is 1 *
    // 3600 + 59 * 60 + 58, or 1H:59M:58S.
    for (auto [seconds, expected] :
         {std::pair{3599, "0H:59M:59S"}, {7198, "1H:59M:58S"}, {21600, "6H:00M:00S"}, {61, "0H:01M:01S"}}) {
        game::BoostScreen::FormatCountdown(seconds, text);
        EXPECT_EQ(text, expected) << seconds;
    }
}

TEST(GrowScreens, SettingsTakeEffectAtOnceAndSurviveARestart) {
    services::PrefMap after;
    {
        GrowRun g(ReturningPlayer("0"));
        ASSERT_TRUE(g.Start());
        auto* settings = game::SettingsScreen::instance();
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(g.Press("Settings"));
        g.Frames();
        ASSERT_TRUE(settings->isContentShowing());
        EXPECT_FLOAT_EQ(settings->musicSlider->value(), 1.f);

        ASSERT_TRUE(g.Press("MusicToggle"));
        EXPECT_EQ(game::GlobalClass::MusicVoulme, 0);
        EXPECT_FLOAT_EQ(settings->musicSlider->value(), 0.f);
        // The default of 1 differs from the expected 0, so a key that was never written fails the
        // check.
        EXPECT_EQ(g.run.store.GetInt("MusicVol", 1), 0);
        ASSERT_TRUE(g.Press("SoundToggle"));
        EXPECT_EQ(game::GlobalClass::SoundVoulme, 0);
        // Vibration off: the next click gives no pulse.
        const std::size_t pulses = g.haptics.Pulses().size();
        GameplayManager::OnButtonClick();
        EXPECT_EQ(g.haptics.Pulses().size(), pulses + 1);
        ASSERT_TRUE(g.Press("VibrationToggle"));
        EXPECT_FALSE(game::GlobalClass::VibrationVoulme);
        // Counted afresh after the toggle, so a pulse given by pressing the toggle itself is not
        // mistaken for one from the next click.
        const std::size_t quiet = g.haptics.Pulses().size();
        GameplayManager::OnButtonClick();
        EXPECT_EQ(g.haptics.Pulses().size(), quiet);
        // Dragging a switch back on applies it the same way.
        settings->soundSlider->SetValue(1.f);
        EXPECT_EQ(game::GlobalClass::SoundVoulme, 1);

        // The outside pages go through the application, to the configured addresses.
        ASSERT_TRUE(g.Press("PrivacyPolicy"));
        ASSERT_TRUE(g.Press("More Games"));
        ASSERT_TRUE(g.Press("Quenfold Logo"));
        // The addresses are recorded in the order of the presses, and the checks below rely on
        // that order.
        ASSERT_EQ(g.app->OpenedUrls().size(), 3u);
        EXPECT_EQ(g.app->OpenedUrls()[0], g.settings.GetString(services::setting_keys::kPrivacyPolicyUrl));
        EXPECT_EQ(g.app->OpenedUrls()[1], g.settings.GetString(services::setting_keys::kMoreGamesUrl));
        EXPECT_EQ(g.app->OpenedUrls()[2], g.settings.GetString(services::setting_keys::kMakerWebsiteUrl));
        ASSERT_TRUE(g.Press("Back"));
        g.Frames();
        EXPECT_FALSE(settings->isContentShowing());
        // Nothing here calls Save, so the settings must have reached the flushed data through the
        // game itself.
        after = g.run.store.FlushedSnapshot();
    }
    GrowRun g(after);
    ASSERT_TRUE(g.Start());
    EXPECT_EQ(game::GlobalClass::MusicVoulme, 0);
    EXPECT_EQ(game::GlobalClass::SoundVoulme, 1);
    EXPECT_FALSE(game::GlobalClass::VibrationVoulme);
    ASSERT_TRUE(g.Press("Settings"));
    g.Frames();
    auto* settings = game::SettingsScreen::instance();
    // The sliders must show the restored values too, not just the globals: music off, sound back
    // on, vibration off.
    EXPECT_FLOAT_EQ(settings->musicSlider->value(), 0.f);
    EXPECT_FLOAT_EQ(settings->soundSlider->value(), 1.f);
    EXPECT_FLOAT_EQ(settings->vibrationSlider->value(), 0.f);
}

TEST(GrowScreens, RateUsAsksAgainOnlyWhenTheRulesAllow) {
    // One saved answer and the decision expected from it. An empty optional leaves its key out of
    // the store, which is a different case from a stored value.
    struct Case {
        const char* name;
        std::optional<int> stars;
        std::optional<std::string> version;
        std::optional<std::string> maybeDate;
        const char* running;
        bool asks;
    };
    const std::string oneDayAgo = std::string(game::DateStamp::Format(kNow - std::chrono::hours(24)));
    const std::string twoDaysAgo = std::string(game::DateStamp::Format(kNow - std::chrono::hours(48)));
    // One second inside the limit: 47 hours, 59 minutes and 59 seconds ago. Together with the case
    // at exactly 48 hours it pins down that two full days are enough.
    const std::string almostTwo =
        std::string(game::DateStamp::Format(kNow - std::chrono::hours(48) + std::chrono::seconds(1)));
    const std::string threeDaysAgo = std::string(game::DateStamp::Format(kNow - std::chrono::hours(72)));
    // Here -2 stands for maybe later, which is decided by the date alone; a missing or unreadable
    // date means not asking. Up to three stars are asked again only under another version, and
    // four or five are not asked again even then.
    const Case cases[] = {
        {"never answered", std::nullopt, std::nullopt, std::nullopt, "1.0", true},
        {"maybe later a day ago", -2, std::nullopt, oneDayAgo, "1.0", false},
        {"maybe later a second short of two days", -2, std::nullopt, almostTwo, "1.0", false},
        {"maybe later two days ago", -2, std::nullopt, twoDaysAgo, "1.0", true},
        {"maybe later three days ago", -2, std::nullopt, threeDaysAgo, "1.0", true},
        {"maybe later without a date", -2, std::nullopt, std::nullopt, "1.0", false},
        {"maybe later with an unreadable date", -2, std::nullopt, std::string("soon"), "1.0", false},
        {"three stars in this version", 3, std::string("1.0"), std::nullopt, "1.0", false},
        {"three stars in an older version", 3, std::string("1.0"), std::nullopt, "1.1", true},
        {"no stars in this version", 0, std::string("1.0"), std::nullopt, "1.0", false},
        {"four stars", 4, std::nullopt, std::nullopt, "2.0", false},
        {"five stars", 5, std::string("1.0"), std::nullopt, "2.0", false},
    };
    for (const Case& c : cases) {
        // A new store for each case, so no answer carries over. The rule is a function of store,
        // version and time and needs no scene.
        services::MemoryPreferenceStore prefs;
        if (c.stars) {
            prefs.SetInt(game::RateUsScreen::kStarsKey, *c.stars);
        }
        if (c.version) {
            prefs.SetString(game::RateUsScreen::kVersionKey, *c.version);
        }
        if (c.maybeDate) {
            prefs.SetString(game::RateUsScreen::kMaybeDateKey, *c.maybeDate);
        }
        EXPECT_EQ(game::RateUsScreen::ShouldAsk(prefs, c.running, kNow), c.asks) << c.name;
    }
}

TEST(GrowScreens, TheRatingPromptComesAfterItsDelayAndRemembersTheAnswer) {
    GrowRun g(ReturningPlayer("0"));
    ASSERT_TRUE(g.Start());
    auto* rate = game::RateUsScreen::instance();
    ASSERT_NE(rate, nullptr);
    const int delay = g.manager()->gameData.RateUsPopUpDelay;
    EXPECT_FALSE(rate->isContentShowing());
    // Start has already used five seconds, and this stops one second early: with a delay of 60 it
    // runs 54 and stands at 59. The next 1.5 seconds carry it past the delay.
    g.run.runner.RunFor(static_cast<double>(delay) - 5.0 - 1.0);
    EXPECT_FALSE(rate->isContentShowing());
    g.run.runner.RunFor(1.5);
    ASSERT_TRUE(rate->isContentShowing());
    EXPECT_FALSE(Shown(rate->maybeLaterGo)) << "maybe-later waits a second";
    g.run.runner.RunFor(1.1);
    EXPECT_TRUE(Shown(rate->maybeLaterGo));
    ASSERT_TRUE(g.Press("Star3"));
    EXPECT_EQ(rate->currStarClickNo, 3);
    // The images count from zero, so three stars light index 2 and leave index 3 dark.
    EXPECT_TRUE(rate->starsImage[2]->enabled());
    EXPECT_FALSE(rate->starsImage[3]->enabled());
    // A later star replaces the earlier choice, and only RateUs stores it: the saved value is 5,
    // not 3.
    ASSERT_TRUE(g.Press("Star5"));
    ASSERT_TRUE(g.Press("RateUs"));
    EXPECT_FALSE(rate->isContentShowing());
    EXPECT_EQ(g.run.store.GetInt("RateUsStars", -1), 5);
    ASSERT_EQ(g.app->OpenedUrls().size(), 1u);
    EXPECT_EQ(g.app->OpenedUrls()[0], "market://details?id=" + g.app->Identifier());

    // Maybe later: -2 and the moment, and no store page.
    rate->InitScreen();
    // Maybe-later appears a second after the prompt opens, so it can be pressed only after this
    // wait.
    g.run.runner.RunFor(1.2);
    ASSERT_TRUE(g.Press("MaybeLater"));
    EXPECT_EQ(g.run.store.GetInt("RateUsStars", -1), -2);
    EXPECT_EQ(game::DateStamp::Parse(g.run.store.GetString("RateUsMaybeDate")), kNow);
    // Still the single page from the five-star answer, so putting the prompt off opened nothing.
    EXPECT_EQ(g.app->OpenedUrls().size(), 1u);
}

}  // namespace
