// The loading screen's layout: the game's name, a progress bar that creeps while the data is out
// and fills during the last three seconds, a blocker over the world, and the close.
#include <gtest/gtest.h>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/screens/loading_screen.h"

namespace {

using game::LoadingScreen;

// Loads only the loading screen's prefab into a small world of its own and follows it from launch
// to close. The fixture wires assets, component types and screen size into the world before the
// prefab is created, then steps time with a headless runner. The tests read the bar, the pointer
// blocking and the draw list, which must all agree on whether the screen is up.
class LoadingScreenLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // The prefab refers to its components by registered name, so the types and the asset store
        // must be in place before Instantiate.
        engine::RegisterEngineComponents(registry);
        registry.Add<LoadingScreen>("LoadingScreen");
        world.SetAssets(&assets);
        world.SetRegistry(&registry);
        world.MakeCurrent();
        world.input().SetScreenSize(1080, 1920);
        root = world.Instantiate("scenes/prefabs/loading_screen.json");
        ASSERT_NE(root, nullptr);
        screen = LoadingScreen::instance();
        ASSERT_NE(screen, nullptr);
    }
    void RunFor(double seconds) { runner.RunFor(seconds); }

    // The order matters: members are destroyed from the last to the first, so the runner and the
    // event system go before the world they refer to, and the world before its assets and
    // registry.
    engine::AssetStore assets{BELTBAY_SOURCE_ASSETS};
    engine::ComponentRegistry registry;
    engine::World world{2};
    engine::UiEventSystem events{world};
    engine::HeadlessRunner runner{world};
    engine::Node* root = nullptr;
    LoadingScreen* screen = nullptr;
};

TEST_F(LoadingScreenLayout, ShowsTheNameAndAProgressBarWhileTheDataIsOut) {
    runner.RunFrame();
    EXPECT_TRUE(screen->isShowing());
    EXPECT_TRUE(screen->isContentShowing()) << "shown at launch, not hidden by its first frame";
    const engine::UiText* title = root->Find("Content/Title")->GetComponent<engine::UiText>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text, "Beltbay");
    ASSERT_NE(screen->progressFill, nullptr);
    ASSERT_NE(screen->progressText, nullptr);
    EXPECT_TRUE(events.IsPointerOverUi({540, 960})) << "the screen covers the world";

    // The bar creeps while the data is out, never reaching the end.
    RunFor(1.0);
    const float early = screen->progressFill->fillAmount;
    EXPECT_GT(early, 0.1f);
    // Twenty more seconds without data: the bar must still have moved, yet stay below the share
    // reserved for waiting.
    RunFor(20.0);
    const float late = screen->progressFill->fillAmount;
    EXPECT_GT(late, early);
    EXPECT_LT(late, LoadingScreen::kWaitingShare);
    EXPECT_EQ(screen->progressText->text.rfind("Loading", 0), 0u);

    // Initialised: the bar fills over the three seconds, then the screen closes.
    screen->DelayExitLoadingScreen();
    // The waits add up around the three seconds: 1.5 s is halfway, 2.95 s is still showing and
    // 3.05 s is closed.
    RunFor(1.5);
    EXPECT_TRUE(screen->isShowing());
    EXPECT_GT(screen->progress(), late);
    EXPECT_LT(screen->progress(), 1.f);
    RunFor(1.45);
    EXPECT_TRUE(screen->isShowing());
    RunFor(0.1);
    EXPECT_FALSE(screen->isShowing());
    EXPECT_FALSE(screen->isContentShowing()) << "closing hides the content";
    EXPECT_TRUE(screen->disableScreenOnAwake);
    EXPECT_FALSE(events.IsPointerOverUi({540, 960})) << "the world takes taps again";
    EXPECT_TRUE(events.drawList().empty()) << "and nothing of it is drawn";
}

TEST_F(LoadingScreenLayout, ItDrawsItsTextsAndBar) {
    runner.RunFrame();
    const auto& cmds = events.drawList().commands();
    const engine::Node* title = root->Find("Content/Title");
    const engine::Node* fill = root->Find("Content/ProgressBar/Fill");
    int titleGlyphs = 0;
    bool barDrawn = false;
    for (const auto& c : cmds) {
        // Text is drawn with one command per glyph, each naming its source node, so counting the
        // title's commands counts its letters.
        titleGlyphs += c.source == title ? 1 : 0;
        barDrawn = barDrawn || c.source == fill;
    }
    EXPECT_EQ(titleGlyphs, 7) << "B-e-l-t-b-a-y";
    EXPECT_TRUE(barDrawn);
}

}  // namespace
