// The automatic player in the real main scene: it buys only by pressing the HUD's and the popups'
// buttons, and the timeline it is watched by accounts for every credit spent.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/input/input_script.h"
#include "engine/input/object_screen_resolver.h"
#include "engine/support/log_capture.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_event_system.h"
#include "game/director/auto_player.h"
#include "game/director/economy_timeline.h"
#include "game/director/factory_report.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/screen_base.h"
#include "game/support/main_scene_run.h"
#include "game/world/game_services.h"
#include "services/ads/scripted_ad_mediation.h"
#include "services/settings/settings.h"

namespace {

using game::AutoPlayer;
using game::BigInteger;

TEST(AutoPlayerTest, PolicyNames) {
    struct Case {
        const char* text;
        bool known;
        AutoPlayer::Policy policy;
    };
    // Names must match exactly: a capital letter, a trailing space or an empty text is refused.
    // For those rows the policy is left at {} and not compared.
    for (const Case& c :
         {Case{"idle", true, AutoPlayer::Policy::Idle}, Case{"greedy", true, AutoPlayer::Policy::Greedy},
          Case{"payback", true, AutoPlayer::Policy::Payback}, Case{"Greedy", false, {}}, Case{"", false, {}},
          Case{"greedy ", false, {}}}) {
        AutoPlayer::Policy p = AutoPlayer::Policy::Idle;
        EXPECT_EQ(AutoPlayer::ParsePolicy(c.text, p), c.known) << c.text;
        if (c.known) {
            EXPECT_EQ(p, c.policy) << c.text;
            EXPECT_EQ(AutoPlayer::ToString(p), c.text);
        }
    }
}

// A main-scene game played by the automatic player for `seconds`, with its timeline.
struct PlayedGame {
    // Purchases are recorded twice, by separate routes: lines comes from the timeline's output and
    // bought from the factories' counters, so a test can check one against the other.
    std::int64_t presses = 0;
    std::vector<nlohmann::json> lines;
    BigInteger startCredit;
    BigInteger credit;
    BigInteger earned;
    std::int64_t bought = 0;
};

// Plays from the start of the scene and gathers the figures after the last frame. The same
// resolvers serve the script and the player, so both find a button on the screen in the same way.
PlayedGame Play(AutoPlayer::Policy policy, double seconds) {
    testsupport::LogCapture log;
    gametest::MainSceneRun run;
    PlayedGame game;
    EXPECT_TRUE(run.Start());
    engine::InputScript script;
    const engine::InputScript::Resolvers resolvers =
        engine::UiEventSystem::WithPressResolver(engine::ObjectScreenResolver::For(run.world));
    script.SetResolvers(resolvers);
    run.runner.SetScript(&script);
    std::ostringstream out;
    game::EconomyTimeline timeline(out);
    AutoPlayer player({policy, 0.0, false}, 1, resolvers, script);
    // Counts the clicks of every button in the world. The lambda refers to the local game, so the
    // listener is removed before this function returns.
    const int listener = engine::UiEventSystem::Of(run.world)->AddClickListener(
        [&game](engine::UiButton&) { ++game.presses; });
    bool started = false;
    run.runner.SetAfterFrame([&](engine::World& w) {
        const game::GameplayManager* m = run.manager();
        // The manager may not exist in the first frames, and its credit counts as the starting sum
        // only once initialisation is complete. It is read before the player gets its turn in the
        // same callback, so the first purchase cannot already be missing from it.
        if (!started && m != nullptr && m->isInitCompleted) {
            started = true;
            game.startCredit = m->playerCredit;
        }
        player.AfterFrame(w.time().time());
        timeline.AfterFrame(w.time().time());
    });
    run.runner.RunFor(seconds);
    // Has to come before the output is read below, as it closes the timeline with the time of the
    // last frame.
    timeline.Finish(run.world.time().time());
    engine::UiEventSystem::Of(run.world)->RemoveClickListener(listener);
    const game::GameplayManager* manager = run.manager();
    EXPECT_NE(manager, nullptr);
    // ASSERT_NE cannot be used in a function that returns a value, so the null case is left by
    // hand after the failed expectation.
    if (manager == nullptr) {
        return game;
    }
    game.credit = manager->playerCredit;
    game.earned = game::FactoryReport::CreditEarned(*manager);
    for (const game::FactoryBase* f : manager->openFactorys) {
        for (const std::int64_t n : f->counters.upgradesBought) {
            game.bought += n;
        }
    }
    std::istringstream in(out.str());
    // The timeline writes one JSON object per line. A malformed line makes parse throw, which
    // fails the test.
    for (std::string line; std::getline(in, line);) {
        game.lines.push_back(nlohmann::json::parse(line));
    }
    return game;
}

TEST(AutoPlayerTest, GreedyBuysByPressesAndTheTimelineAccountsForEveryCredit) {
    const PlayedGame game = Play(AutoPlayer::Policy::Greedy, 300.0);
    BigInteger spent;
    std::int64_t purchases = 0;
    std::vector<int> minutes;
    for (const nlohmann::json& line : game.lines) {
        if (line.value("event", "") == "purchase") {
            // Prices are written as text and added up as BigInteger, so the sum stays exact
            // however large they grow.
            spent += BigInteger::Parse(line["price"].get<std::string>());
            ++purchases;
        } else if (!line.contains("event")) {
            minutes.push_back(line["minute"].get<int>());
        }
    }
    // Without a lower bound a player that bought nothing would pass the comparisons below with
    // zeros on both sides.
    EXPECT_GT(purchases, 5);
    EXPECT_EQ(purchases, game.bought);
    // Each purchase is three presses at least: open the popup, the row's buy button, back.
    EXPECT_GE(game.presses, 3 * purchases);
    // What the player has is what it had, plus what trucks paid, less the prices the timeline names.
    EXPECT_EQ(game.credit, game.startCredit + game.earned - spent);
    // A line every game minute (1 to 4, and 5 at the end or at the run's last frame).
    EXPECT_EQ(minutes, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(game.lines.back()["credit"], game.credit.ToString());
}

TEST(AutoPlayerTest, IdleBuysNothingAndPressesNothing) {
    const PlayedGame game = Play(AutoPlayer::Policy::Idle, 130.0);
    EXPECT_EQ(game.bought, 0);
    EXPECT_EQ(game.presses, 0);
    // front() and back() below need at least one line, so an empty timeline has to end the test
    // here.
    ASSERT_FALSE(game.lines.empty());
    for (const nlohmann::json& line : game.lines) {
        EXPECT_FALSE(line.contains("event")) << line.dump();
    }
    EXPECT_EQ(game.lines.front()["minute"], 1);
    EXPECT_EQ(game.lines.back()["credit"], game.credit.ToString());
}

// With videos on, the player saving for a manager opens the hire-manager popup as soon as its
// button shows and watches the six videos there, each asked for once, then closes the popup.
TEST(AutoPlayerTest, WithVideosItHiresTheManagerWithSixVideosInItsPopup) {
    testsupport::LogCapture log;
    gametest::MainSceneRun run;
    services::ScriptedAdMediation sdk(run.world.mainQueue());
    services::Settings settings;
    ASSERT_TRUE(settings.LoadFile(run.assets.root() / "config" / "settings.json"));
    // Both services are in place before Start(), so the scene finds them from its first frame on.
    game::GameServices::Get().ads = &sdk;
    game::GameServices::Get().settings = &settings;
    // A returning player past the tutorial, with nothing to buy.
    run.store.SetInt("FirstTimeKey", 0);
    run.store.SetInt("FactoryUnlocked", 1);
    run.store.SetString("PlayerCredit", "0");
    run.store.Save();
    ASSERT_TRUE(run.Start());
    engine::InputScript script;
    const engine::InputScript::Resolvers resolvers =
        engine::UiEventSystem::WithPressResolver(engine::ObjectScreenResolver::For(run.world));
    script.SetResolvers(resolvers);
    run.runner.SetScript(&script);
    // The Idle policy buys nothing, so with the videos switched on the presses counted below
    // belong to the manager's popup and not to an upgrade.
    AutoPlayer player({AutoPlayer::Policy::Idle, 0.0, true}, 1, resolvers, script);
    int managerPresses = 0;
    int watchPresses = 0;
    const int listener = engine::UiEventSystem::Of(run.world)->AddClickListener([&](engine::UiButton& b) {
        // Buttons are told apart by their object names: ManagerButton opens the popup and
        // yesManager asks for one video.
        managerPresses += b.name() == "ManagerButton" ? 1 : 0;
        watchPresses += b.name() == "yesManager" ? 1 : 0;
    });
    run.runner.SetAfterFrame([&](engine::World& w) { player.AfterFrame(w.time().time()); });
    run.runner.RunFor(60.0);
    engine::UiEventSystem::Of(run.world)->RemoveClickListener(listener);

    const game::GameplayManager* manager = run.manager();
    ASSERT_NE(manager, nullptr);
    const game::FactoryBase* candy = manager->factories[0];
    ASSERT_NE(candy, nullptr);
    EXPECT_EQ(candy->counters.managerVideos, 6);
    EXPECT_EQ(candy->managerMultiplier, 2);
    // One press to open against six to watch: the popup stays open from the first video to the
    // last and is not opened again for each.
    EXPECT_EQ(managerPresses, 1);
    EXPECT_EQ(watchPresses, 6);
    EXPECT_FALSE(game::ScreenBase::IsPopupPresent()) << "the popup is closed again";
    const game::GamePlayScreen* hud = game::GamePlayScreen::instance();
    ASSERT_NE(hud, nullptr);
    EXPECT_FALSE(hud->managerObject->activeInHierarchy()) << "no manager button for a factory with one";
    // The SDK and the settings are locals of this test, so the shared services must let go of them
    // before they are destroyed.
    game::GameServices::Get().ads = nullptr;
    game::GameServices::Get().settings = nullptr;
}

}  // namespace
