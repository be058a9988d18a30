// The tutorial's flow in the real main scene: a new game followed as a player follows the prompts
// goes through the onboarding, VIP, thief and angry-customer lessons to the end; a restart at any
// saved step resumes at the start of its lesson (or ends the tutorial for a step no lesson can
// run from) and can still be finished; the start-up cases of a resumed lesson; the free upgrade
// levels of the onboarding; reports out of their step change nothing; and a new game left alone
// for half an hour waits at its first prompt with the world running and no routine piling up.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/input/input_script.h"
#include "engine/input/object_screen_resolver.h"
#include "engine/support/log_capture.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_event_system.h"
#include "game/director/auto_player.h"
#include "game/director/factory_scenario.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_worker.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/top_banner_ui.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/support/main_scene_run.h"
#include "game/tutorial/tutorial_childs.h"
#include "game/tutorial/tutorial_manager.h"
#include "game/tutorial/tutorial_screen.h"
#include "game/tutorial/tutorial_state.h"
#include "game/world/camera_move.h"
#include "game/world/global_class.h"

namespace {

using game::GlobalClass;
using game::TutorialManager;
using game::TutorialScreen;

constexpr double kFrame = 1.0 / 60.0;

// A main-scene game with the save holding only the given tutorial keys (none: a new game).
class TutorialGame {
  public:
    // `workers`: the first factory's worker count, when the save gives one.
    TutorialGame(std::optional<int> saved, std::optional<int> angry,
                 std::optional<int> workers = std::nullopt)
        : run(1, true) {
        if (saved) {
            run.store.SetInt(game::LocalDataManager::kTutorialStateKey, *saved);
        }
        if (angry) {
            run.store.SetInt(TutorialManager::kAngryCustTutKey, *angry);
        }
        if (workers) {
            // A game under way (a new game would be given its start levels).
            run.store.SetInt(game::LocalDataManager::kFirstTimeKey, 0);
            run.store.SetString(game::LocalDataManager::kWorkerCountKey, std::to_string(*workers));
        }
    }

    // Loads the scene and runs to the end of the game's start-up.
    bool Start() {
        if (!run.Start()) {
            return false;
        }
        for (int i = 0; i < 600 && !Initialised(); ++i) {
            run.runner.RunFrame();
        }
        return Initialised();
    }
    bool Initialised() const { return run.manager() != nullptr && run.manager()->isInitCompleted; }

    // From now on the automatic player (buying nothing) follows the tutorial's prompts.
    void Follow() {
        resolvers = engine::UiEventSystem::WithPressResolver(engine::ObjectScreenResolver::For(run.world));
        script.SetResolvers(resolvers);
        run.runner.SetScript(&script);
        player.emplace(game::AutoPlayer::Options{game::AutoPlayer::Policy::Idle, 0.0, false}, 1, resolvers,
                       script);
        run.runner.SetAfterFrame([this](engine::World& w) {
            player->AfterFrame(w.time().time());
            Note();
        });
    }

    // Runs until the tutorial has nothing left to teach, at most `seconds` of game time.
    bool RunToTheEnd(double seconds) {
        const double end = run.world.time().unscaledTime() + seconds;
        while (!Done() && run.world.time().unscaledTime() < end) {
            run.runner.RunFrame();
        }
        return Done();
    }
    bool Done() const { return tutorial() != nullptr && tutorial()->IsTutorialDone(); }

    TutorialManager* tutorial() const { return TutorialManager::instance(); }
    int state() const { return tutorial() != nullptr ? tutorial()->currState : -1; }
    // The overlay step shown (taking input), or -1.
    int overlay() const {
        const TutorialScreen* screen = TutorialScreen::instance();
        return screen != nullptr && screen->isUpdateInput && screen->currState != nullptr
                   ? screen->currState->tutIndex
                   : -1;
    }
    std::size_t thieves() const {
        const game::FactoryBase* f = run.manager()->factories.front();
        return f->GetLoadingArea() != nullptr ? f->GetLoadingArea()->thiefList.size() : 0;
    }
    // Presses the shown step's button as a player does.
    bool PressStepButton() {
        const TutorialScreen* screen = TutorialScreen::instance();
        if (screen == nullptr || !screen->isUpdateInput || screen->currState == nullptr ||
            screen->currState->buttonObj == nullptr) {
            return false;
        }
        return screen->currState->buttonObj->Click();
    }
    // Runs frames (game time may stand still under a frozen step) until `done`, at most `frames`.
    template <typename F>
    bool FramesUntil(F done, int frames) {
        for (int i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            run.runner.RunFrame();
        }
        return done();
    }

    void Note() {
        if (tutorial() != nullptr && (visited.empty() || visited.back() != state())) {
            visited.push_back(state());
        }
    }

    gametest::MainSceneRun run;
    engine::InputScript script;
    engine::InputScript::Resolvers resolvers;
    std::optional<game::AutoPlayer> player;
    std::vector<int> visited;
};

TEST(TutorialFlow, ANewGameFollowedAsAPlayerGoesThroughAllFourLessons) {
    testsupport::LogCapture log;
    TutorialGame g(std::nullopt, std::nullopt);
    ASSERT_TRUE(g.Start());
    EXPECT_EQ(g.state(), 0);
    EXPECT_TRUE(GlobalClass::isTutorialActive);
    // The HUD waits for the onboarding.
    EXPECT_TRUE(game::GamePlayScreen::IsButtonBlocked());
    g.Follow();
    ASSERT_TRUE(g.RunToTheEnd(1200.0)) << "stuck at step " << g.state() << ", overlay " << g.overlay();
    // Every step in order, each once.
    std::vector<int> all;
    for (int s = 0; s <= 16; ++s) {
        all.push_back(s);
    }
    EXPECT_EQ(g.visited, all);
    EXPECT_FALSE(GlobalClass::isTutorialActive);
    EXPECT_TRUE(GlobalClass::isThiefTutShown);
    EXPECT_TRUE(GlobalClass::isAngryCustTutShown);
    EXPECT_EQ(g.run.store.GetInt(TutorialManager::kAngryCustTutKey, 0), 1);
    EXPECT_EQ(g.run.store.GetInt(game::LocalDataManager::kTutorialStateKey, 0), 16);
    EXPECT_EQ(GlobalClass::tutorialStep, 16);
    // A second later the overlay and every tutorial object are gone; the camera is the player's.
    g.run.runner.RunFor(1.5);
    EXPECT_EQ(TutorialScreen::instance(), nullptr);
    EXPECT_TRUE(g.run.world.FindComponents<game::TutorialState>(true).empty());
    EXPECT_TRUE(g.run.world.FindComponents<game::TutorialChilds>(true).empty());
    EXPECT_TRUE(game::CameraMove::instance()->isEnabled);
    EXPECT_EQ(g.run.world.time().timeScale(), 1.f);
    // No worker is left standing by the lesson on taps, nor stopped by a stop still pending.
    g.run.runner.RunFor(5.0);
    for (const game::LoadingWorker* w : g.run.world.FindComponents<game::LoadingWorker>(false)) {
        if (w->isActive) {
            EXPECT_GT(w->workerSpeed, 0.f) << w->node().PathName();
        }
    }
    for (const char* event : {"started_onboarding_tutorial", "completed_onboarding_tutorial",
                              "completed_vip_customer_tutorial", "completed_thief_tutorial"}) {
        EXPECT_EQ(log.Count(std::string("analytics event ") + event + "\n"), 1) << event;
    }
    // The free VIP truck came and both boosts were started for nothing.
    const game::FactoryBase* candy = g.run.manager()->factories.front();
    EXPECT_EQ(candy->counters.vipTrucks, 1);
    EXPECT_EQ(candy->counters.loadingBoostsStarted, 1);
    EXPECT_EQ(candy->counters.productionBoostsStarted, 1);
}

// A restart with each saved step: where the tutorial resumes, and that it can then be finished.
TEST(TutorialFlow, ARestartAtAnyStepResumesAtItsLessonsStartAndCanBeFinished) {
    struct Case {
        int saved;
        std::optional<int> angry;
        int resumed;  // the step right after start-up
        bool active;  // a guided lesson owns the screen
        bool done;    // nothing is left to teach
        std::optional<int> workers = std::nullopt;
    };
    std::vector<Case> cases;
    for (int s = 0; s <= 8; ++s) {
        cases.push_back({s, std::nullopt, 0, true, false});
    }
    for (int s = 9; s <= 12; ++s) {
        cases.push_back({s, std::nullopt, 9, true, false});
    }
    cases.push_back({13, std::nullopt, 13, false, false});
    cases.push_back({14, std::nullopt, 14, false, false});
    cases.push_back({15, std::nullopt, 14, false, false});
    cases.push_back({16, 1, 16, false, true});
    // Faults of the save: the last step without its end, steps outside 0-16, the angry-customer
    // lesson marked given while an earlier one is not.
    cases.push_back({16, std::nullopt, 16, false, true});
    cases.push_back({-3, std::nullopt, 0, true, false});
    cases.push_back({40, std::nullopt, 16, false, true});
    cases.push_back({14, 1, 16, false, true});
    cases.push_back({5, 1, 0, true, false});
    // A stage whose first factory has no worker: the angry-customer lesson (tap a worker) cannot
    // be given.
    cases.push_back({14, std::nullopt, 16, false, true, 0});
    cases.push_back({15, std::nullopt, 16, false, true, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE("saved " + std::to_string(c.saved) +
                     (c.angry ? " angry " + std::to_string(*c.angry) : "") +
                     (c.workers ? " workers " + std::to_string(*c.workers) : ""));
        testsupport::LogCapture log;
        TutorialGame g(c.saved, c.angry, c.workers);
        ASSERT_TRUE(g.Start());
        EXPECT_EQ(g.state(), c.resumed);
        EXPECT_EQ(GlobalClass::tutorialStep, c.resumed);
        EXPECT_EQ(GlobalClass::isTutorialActive, c.active);
        EXPECT_EQ(g.Done(), c.done);
        if (c.saved < 0 || c.saved > 16) {
            EXPECT_EQ(log.Count("saved tutorial state " + std::to_string(c.saved)), 1);
        }
        g.Follow();
        EXPECT_TRUE(g.RunToTheEnd(1200.0)) << "stuck at step " << g.state() << ", overlay " << g.overlay();
        EXPECT_EQ(g.state(), 16);
        EXPECT_TRUE(GlobalClass::isAngryCustTutShown);
        EXPECT_EQ(g.run.store.GetInt(TutorialManager::kAngryCustTutKey, 0), 1);
        g.run.runner.RunFor(1.5);
        EXPECT_EQ(TutorialScreen::instance(), nullptr);
    }
}

TEST(TutorialFlow, AQuitOnboardingStartsAgainAndLogsItsStartAgain) {
    testsupport::LogCapture log;
    TutorialGame g(5, std::nullopt);
    ASSERT_TRUE(g.Start());
    EXPECT_EQ(g.state(), 0);
    EXPECT_EQ(log.Count("analytics event started_onboarding_tutorial\n"), 1);
    // Its first overlay comes 4 s after start-up.
    g.run.runner.RunFor(3.8);
    EXPECT_EQ(g.overlay(), -1);
    g.run.runner.RunFor(0.4);
    EXPECT_EQ(g.overlay(), 0);
}

TEST(TutorialFlow, AQuitVipLessonStartsAgainWithItsFirstOverlayAfterFourSeconds) {
    TutorialGame g(11, std::nullopt);
    ASSERT_TRUE(g.Start());
    EXPECT_EQ(g.state(), 9);
    EXPECT_FALSE(game::GamePlayScreen::IsButtonBlocked());
    g.run.runner.RunFor(3.8);
    EXPECT_EQ(g.overlay(), -1);
    g.run.runner.RunFor(0.4);
    EXPECT_EQ(g.overlay(), 9);
}

TEST(TutorialFlow, ASavedThiefLessonSendsItsThiefTenSecondsAfterStartUp) {
    TutorialGame g(13, std::nullopt);
    ASSERT_TRUE(g.Start());
    EXPECT_EQ(g.state(), 13);
    EXPECT_FALSE(GlobalClass::isTutorialActive);
    EXPECT_FALSE(GlobalClass::isThiefTutShown);
    g.run.runner.RunFor(9.8);
    EXPECT_EQ(g.overlay(), -1);
    EXPECT_EQ(g.thieves(), 0u);
    g.run.runner.RunFor(0.4);
    EXPECT_EQ(g.thieves(), 1u);
    // Another VIP truck leaving while the lesson is on sends no second thief.
    g.tutorial()->CheckToStartThief();
    g.run.runner.RunFor(2.5);
    EXPECT_EQ(g.thieves(), 1u);
    EXPECT_EQ(g.state(), 13);
}

TEST(TutorialFlow, WithNothingLeftToTeachTheObjectsGoAtStartUpAndTheCameraFollows) {
    TutorialGame g(15, 1);
    ASSERT_TRUE(g.run.Start());
    ASSERT_TRUE(g.FramesUntil([&g] { return g.Initialised(); }, 600));
    EXPECT_EQ(TutorialScreen::instance(), nullptr);
    EXPECT_TRUE(g.run.world.FindComponents<game::TutorialState>(true).empty());
    g.run.runner.RunFor(0.6);
    EXPECT_TRUE(game::CameraMove::instance()->isEnabled);
    EXPECT_FALSE(GlobalClass::isTutorialActive);
}

TEST(TutorialFlow, AfterTheSkipInTheVipStepADeclinedVideoStartsTheThiefLesson) {
    TutorialGame g(9, std::nullopt);
    ASSERT_TRUE(g.Start());
    g.run.runner.RunFor(4.2);
    ASSERT_EQ(g.overlay(), 9);
    ASSERT_TRUE(g.FramesUntil([&g] { return g.PressStepButton(); }, 120));
    ASSERT_EQ(g.state(), 10);
    game::TopBannerUI* banner = game::TopBannerUI::instance();
    ASSERT_NE(banner, nullptr);
    banner->HideOnBoarding();
    EXPECT_FALSE(GlobalClass::isTutorialActive);
    EXPECT_EQ(g.state(), 10);
    // The ads manager's word that the VIP video closed without its reward.
    game::GamePlayScreen::instance()->OnCancelVipTruckAd();
    EXPECT_EQ(g.state(), 13);
    g.run.runner.RunFor(1.8);
    EXPECT_EQ(g.thieves(), 0u);
    g.run.runner.RunFor(0.4);
    EXPECT_EQ(g.thieves(), 1u);
}

// The skip of the top banner's debug panel ends the guided lesson for this launch: its pending
// overlay does not come back, the HUD answers and interstitials may come.
TEST(TutorialFlow, ASkippedOnboardingStaysSkippedUntilTheNextLaunch) {
    TutorialGame g(std::nullopt, std::nullopt);
    ASSERT_TRUE(g.Start());
    ASSERT_TRUE(game::GamePlayScreen::IsButtonBlocked());
    game::TopBannerUI::instance()->HideOnBoarding();
    EXPECT_FALSE(GlobalClass::isTutorialActive);
    EXPECT_FALSE(game::GamePlayScreen::IsButtonBlocked());
    g.run.runner.RunFor(30.0);
    EXPECT_EQ(g.overlay(), -1);
    EXPECT_EQ(g.state(), 0);
    EXPECT_EQ(g.run.world.time().timeScale(), 1.f);
}

// The lesson on taps stops every worker after its deliveries; the player taps one and the
// tutorial ends: the others walk on too, and a stop still pending does not fall afterwards.
TEST(TutorialFlow, WhenTheTutorialEndsNoWorkerIsLeftStanding) {
    TutorialGame g(std::nullopt, std::nullopt);
    game::FactoryScenario stage;
    std::string error;
    ASSERT_TRUE(game::FactoryScenario::Parse(R"({"workerCount": [3], "tutorialState": 14})", stage, error))
        << error;
    ASSERT_TRUE(stage.WriteTo(g.run.store));
    ASSERT_TRUE(g.Start());
    ASSERT_EQ(g.state(), 14);
    const auto activeWorkers = [&g] {
        std::vector<const game::LoadingWorker*> out;
        for (const game::LoadingWorker* w : g.run.world.FindComponents<game::LoadingWorker>(false)) {
            if (w->isActive) {
                out.push_back(w);
            }
        }
        return out;
    };
    // Several workers stand still before the player does anything.
    g.run.runner.RunFor(60.0);
    int standing = 0;
    for (const game::LoadingWorker* w : activeWorkers()) {
        standing += w->workerSpeed == 0.f ? 1 : 0;
    }
    ASSERT_GE(standing, 2);
    g.Follow();
    ASSERT_TRUE(g.RunToTheEnd(600.0)) << "stuck at step " << g.state();
    g.run.runner.RunFor(10.0);
    ASSERT_GE(activeWorkers().size(), 3u);
    for (const game::LoadingWorker* w : activeWorkers()) {
        EXPECT_GT(w->workerSpeed, 0.f) << w->node().PathName();
    }
}

// The onboarding's two rewards come on top of what the player bought in the same steps.
TEST(TutorialFlow, TheOnboardingGivesAFreeLevelOnTopOfTheOneBought) {
    TutorialGame g(std::nullopt, std::nullopt);
    ASSERT_TRUE(g.Start());
    game::GameplayManager* manager = g.run.manager();
    game::FactoryBase* candy = manager->factories.front();
    const int workerSpeed = candy->currWorkerSpeedUpgrade;
    const int truckCapacity = candy->currTruckCapacityUpgrade;
    // Through the overlays to step 5 (step 2 moves on by itself when a truck is half loaded).
    ASSERT_TRUE(g.FramesUntil(
        [&g] {
            if (g.state() < 5) {
                g.PressStepButton();
            }
            return g.state() == 5 && g.overlay() == 5;
        },
        60 * 600));
    manager->OnSetCredit(game::BigInteger::Parse("1000000000"));
    // The production popup is open for the candy factory: buy worker speed.
    ASSERT_TRUE(g.FramesUntil(
        [&g] {
            return game::ProductionUpgradeScreen::instance()->isUpdateInput &&
                   engine::UiEventSystem::Of(g.run.world)->PressButton("yesWorkerSpeedUpgrade");
        },
        120));
    EXPECT_EQ(g.state(), 6);
    EXPECT_EQ(candy->currWorkerSpeedUpgrade, workerSpeed + 2);
    ASSERT_TRUE(g.FramesUntil(
        [&g] {
            if (g.state() < 7) {
                g.PressStepButton();
            }
            return g.state() == 7 && g.overlay() == 7;
        },
        60 * 60));
    ASSERT_TRUE(g.FramesUntil(
        [&g] {
            return game::TruckUpgradeScreen::instance()->isUpdateInput &&
                   engine::UiEventSystem::Of(g.run.world)->PressButton("yesTruckCapacity");
        },
        120));
    EXPECT_EQ(g.state(), 8);
    EXPECT_EQ(candy->currTruckCapacityUpgrade, truckCapacity + 2);
}

TEST(TutorialFlow, TruckReportsOutOfTheirStepChangeNothing) {
    TutorialGame g(std::nullopt, std::nullopt);
    ASSERT_TRUE(g.Start());
    TutorialManager* tutorial = g.tutorial();
    const game::TutorialState* shownBefore = TutorialScreen::instance()->currState;
    for (int s = 0; s <= 16; ++s) {
        tutorial->SetCurrentState(s);
        if (s != 2) {
            tutorial->CheckForTruckLoading();
            EXPECT_EQ(g.state(), s) << "loading in " << s;
        }
        if (s != 14) {
            tutorial->CheckForTruckExit();
            EXPECT_EQ(g.state(), s) << "exit in " << s;
        }
        if (s != 15) {
            tutorial->CheckForTapWorker();
            EXPECT_EQ(g.state(), s) << "tap in " << s;
        }
        EXPECT_EQ(TutorialScreen::instance()->currState, shownBefore) << s;
    }
    // In their own steps they move on.
    tutorial->SetCurrentState(2);
    tutorial->CheckForTruckLoading();
    EXPECT_EQ(g.state(), 3);
    tutorial->SetCurrentState(14);
    tutorial->CheckForTruckExit();
    EXPECT_EQ(g.state(), 14);
    g.FramesUntil([&g] { return g.overlay() == 14; }, 120);
    EXPECT_EQ(g.overlay(), 14);
}

// Half an hour of a new game with nobody at the screen: it waits at the first prompt, the factory
// keeps working, nothing piles up.
TEST(TutorialFlow, ANewGameLeftAloneWaitsAtItsFirstPromptAndNothingPilesUp) {
    testsupport::LogCapture log;
    TutorialGame g(std::nullopt, std::nullopt);
    ASSERT_TRUE(g.Start());
    const game::FactoryBase* candy = g.run.manager()->factories.front();
    g.run.runner.RunFor(300.0);
    const std::size_t routines = g.run.world.runningRoutineCount();
    const std::int64_t madeAt5 = candy->counters.packagesMade;
    const std::int64_t trucksAt5 = candy->counters.trucksServed;
    g.run.runner.RunFor(1500.0);
    EXPECT_GE(g.run.world.time().time(), 1800.0);
    EXPECT_EQ(g.state(), 0);
    EXPECT_EQ(g.overlay(), 0);
    EXPECT_TRUE(GlobalClass::isTutorialActive);
    EXPECT_EQ(g.run.world.time().timeScale(), 1.f);
    EXPECT_GT(candy->counters.packagesMade, madeAt5);
    EXPECT_GT(candy->counters.trucksServed, trucksAt5);
    EXPECT_LE(g.run.world.runningRoutineCount(), routines + 2);
    EXPECT_EQ(log.Count("SHOW INTERSTIAL"), 0);
}

}  // namespace
