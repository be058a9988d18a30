// The tutorial overlay's content in the real main scene: its seventeen steps in order, a way out of
// every step the flow shows, the pointers and the shot of the steps about the world, and the
// steps that teach a button of the HUD or of a popup lighting exactly that button and laying their
// own over it, on screens of several shapes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/node.h"
#include "engine/support/log_capture.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_worker.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/screen_base.h"
#include "game/screens/top_banner_ui.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/support/main_scene_run.h"
#include "game/tutorial/tutorial_screen.h"
#include "game/tutorial/tutorial_state.h"
#include "game/world/camera_move.h"

namespace {

using engine::Node;
using game::TutorialScreen;
using game::TutorialState;

constexpr int kSteps = 17;
// The steps the world ends rather than a button: the truck loading half its load (2), the thief
// tapped or gone (13), a worker tapped (15).
bool EndedByTheWorld(int step) {
    return step == 2 || step == 13 || step == 15;
}

class TutorialContent : public ::testing::Test {
  protected:
    void SetUp() override {
        run.world.input().SetScreenSize(1080, 1920);
        // A new game whose player skipped the onboarding at once: the overlay and its steps are in
        // the scene and the flow shows nothing by itself.
        ASSERT_TRUE(run.Start());
        for (int i = 0; i < 600 && !run.manager()->isInitCompleted; ++i) {
            run.runner.RunFrame();
        }
        ASSERT_NE(game::TopBannerUI::instance(), nullptr);
        game::TopBannerUI::instance()->HideOnBoarding();
        run.runner.RunFor(5.0);
        screen = TutorialScreen::instance();
        ASSERT_NE(screen, nullptr);
        events = engine::UiEventSystem::Of(run.world);
        ASSERT_NE(events, nullptr);
    }

    TutorialState& Step(int k) { return *screen->states.at(static_cast<std::size_t>(k)); }
    // A node by its path from the top of the scene ("GamePlayScreen/Content/...").
    Node* Scene(const std::string& path) { return run.world.root().Find(path); }
    static engine::UiRect RectOf(const Node& n) {
        const auto* rt = n.GetComponent<engine::RectTransform>();
        return rt != nullptr ? rt->GetScreenRect() : engine::UiRect{};
    }

    testsupport::LogCapture log;
    gametest::MainSceneRun run{1, true};
    TutorialScreen* screen = nullptr;
    engine::UiEventSystem* events = nullptr;
};

TEST_F(TutorialContent, SeventeenStepsInOrderHiddenUntilAskedWithAPortraitOfOurOwn) {
    ASSERT_EQ(screen->states.size(), static_cast<std::size_t>(kSteps));
    for (int k = 0; k < kSteps; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Step(k).node().name(), "Tut" + std::to_string(k)) << "the n-th step is step n";
        EXPECT_EQ(Step(k).tutIndex, k);
        EXPECT_FALSE(Step(k).node().activeSelf());
        if (Step(k).m_3DParent != nullptr) {
            EXPECT_FALSE(Step(k).m_3DParent->activeSelf()) << "a world group shows only with its step";
        }
    }
    EXPECT_FALSE(screen->isContentShowing());
    EXPECT_FALSE(screen->isUpdateInput);
    EXPECT_FALSE(events->IsPointerOverUi({540, 960})) << "the hidden overlay takes no touch";

    ASSERT_NE(screen->charBase, nullptr);
    ASSERT_NE(screen->charImage, nullptr);
    EXPECT_TRUE(screen->charImage->node().IsChildOf(*screen->charBase));
    EXPECT_GE(screen->charSprites.size(), 2u) << "Bea has more than one face";
    // Every picture of the overlay is one of our SVG files.
    std::vector<engine::UiImage*> images;
    screen->node().GetComponentsInChildren(images, true);
    std::vector<std::string> sprites = screen->charSprites;
    for (const engine::UiImage* image : images) {
        if (!image->sprite.empty()) {
            sprites.push_back(image->sprite);
        }
    }
    for (const std::string& sprite : sprites) {
        EXPECT_TRUE(std::filesystem::exists(std::string(BELTBAY_SOURCE_ASSETS) + "/art/" + sprite + ".svg"))
            << sprite;
    }
    gametest::ExpectNoMissingAssets(run.world, log);
}

TEST_F(TutorialContent, EveryStepTheFlowShowsSaysSomethingAndHasAWayOut) {
    for (int k = 0; k < kSteps; ++k) {
        SCOPED_TRACE(k);
        TutorialState& step = Step(k);
        ASSERT_NE(step.m_2DParent, nullptr);
        const engine::UiText* words = step.m_2DParent->GetComponentInChildren<engine::UiText>(true);
        ASSERT_NE(words, nullptr);
        EXPECT_GE(words->text.size(), 20u) << "a sentence, not a placeholder";
        if (EndedByTheWorld(k)) {
            EXPECT_EQ(step.buttonObj, nullptr) << "the player acts in the world, not on a button";
        } else {
            ASSERT_NE(step.buttonObj, nullptr);
            EXPECT_TRUE(step.buttonObj->node().IsChildOf(step.node()));
        }
        // A step whose way out is a tap on the thief or a worker lets taps reach the world.
        if (k == 13 || k == 15) {
            EXPECT_FALSE(step.blockTouchScript);
        }
    }
    // The first truck and the thief come in slow motion while Bea talks. No step stops the clock:
    // the game's timed input (and a player's hints that wait in game time) would stop with it.
    for (int k : {1, 13}) {
        EXPECT_GT(Step(k).tutorialFreeze, 0.1f) << k;
        EXPECT_LT(Step(k).tutorialFreeze, 1.f) << k;
    }
    for (int k : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15}) {
        EXPECT_EQ(Step(k).tutorialFreeze, 1.f) << k;
    }
}

TEST_F(TutorialContent, StepsAboutTheWorldHaveAPointerAndTheirGroupsShareOneRoot) {
    for (int k : {1, 13, 15}) {
        SCOPED_TRACE(k);
        ASSERT_NE(Step(k).m_3DParent, nullptr);
        ASSERT_NE(Step(k).pointerGo, nullptr);
        EXPECT_TRUE(Step(k).pointerGo->IsChildOf(*Step(k).m_3DParent));
        std::vector<engine::MeshRenderer*> arrow;
        Step(k).pointerGo->GetComponentsInChildren(arrow, true);
        EXPECT_GE(arrow.size(), 2u) << "a head and a shaft";
    }
    ASSERT_NE(Step(15).camPos, nullptr) << "the worker step flies to its shot";
    // DestroyTutorials removes the parent of step 1's group: every group must sit under it, and
    // every overlapping object under the overlaps' parent, or it would outlive the tutorial.
    const Node* root = Step(1).m_3DParent->parent();
    ASSERT_NE(root, nullptr);
    for (int k = 0; k < kSteps; ++k) {
        if (Step(k).m_3DParent != nullptr) {
            EXPECT_EQ(Step(k).m_3DParent->parent(), root) << k;
        }
        if (Step(k).overLappingTutorial != nullptr) {
            ASSERT_NE(screen->overLapTutBase, nullptr);
            EXPECT_TRUE(Step(k).overLappingTutorial->IsChildOf(*screen->overLapTutBase)) << k;
        }
    }
    EXPECT_FALSE(root->IsChildOf(*screen->contentRoot())) << "closing the overlay does not hide a group";
}

TEST_F(TutorialContent, TheWorkerShotPutsTheFirstWorkerInTheMiddleOfThePicture) {
    game::FactoryBase* candy = run.manager()->currFactory;
    ASSERT_NE(candy, nullptr);
    run.runner.RunFor(10.0);
    const game::LoadingWorker* worker = nullptr;
    for (const game::LoadingWorker* w : candy->activeWorkers) {
        if (w != nullptr && w->node().activeInHierarchy()) {
            worker = w;
            break;
        }
    }
    ASSERT_NE(worker, nullptr);
    screen->SetTutorialState(15);
    run.runner.RunFor(3.0);
    const game::CameraMove* camera = game::CameraMove::instance();
    ASSERT_TRUE(camera != nullptr && camera->thisCam != nullptr);
    EXPECT_LT(camera->thisCam->orthographicSize, game::CameraMove::kFactoryShotSize) << "zoomed in";
    // The shot was taken where the worker stood when the step showed; it walks on meanwhile, so
    // compare with the pointer, which follows it.
    const engine::Vec3 centre = camera->thisCam->WorldToViewportPoint(Step(15).pointerGo->position());
    EXPECT_NEAR(centre.x, 0.5f, 0.2f);
    EXPECT_NEAR(centre.y, 0.5f, 0.25f);
    const engine::Vec3 at = worker->node().position();
    EXPECT_NEAR(Step(15).pointerGo->position().x, at.x, 1e-3f);
    EXPECT_NEAR(Step(15).pointerGo->position().z, at.z, 1e-3f);
    EXPECT_GT(Step(15).pointerGo->position().y, at.y) << "above the worker";
}

// A step that teaches a button: its own button covers that button exactly, the touch at the
// button's centre reaches the step's button, and a touch on another button of the HUD is caught
// by the dimmed rest of the screen.
TEST_F(TutorialContent, TaughtButtonsAreLitAndCoveredOnScreensOfEveryShape) {
    struct Case {
        int step;
        const char* taught;  // path from the top of the scene
    };
    const Case cases[] = {
        {4, "GamePlayScreen/Content/BottomBar/MainButtons/Upgrade"},
        {5, "ProductionUpgradeScreen/Content/Card/WorkerSpeedRow/yesWorkerSpeedUpgrade"},
        {7, "TruckUpgradeScreen/Content/Card/TruckCapacityRow/yesTruckCapacity"},
        {9, "GamePlayScreen/Content/Offers/VipTruck"},
        {11, "GamePlayScreen/Content/Offers/ExpeditLoading"},
        {12, "GamePlayScreen/Content/Offers/ExpeditProduction"},
    };
    game::FactoryBase* candy = run.manager()->currFactory;
    ASSERT_NE(candy, nullptr);
    Node* elsewhere = Scene("GamePlayScreen/Content/BottomBar/MainButtons/Distribution");
    ASSERT_NE(elsewhere, nullptr);
    const struct { int w, h; } screens[] = {{1080, 1920}, {1080, 2340}, {720, 1600}, {1536, 2048}};
    for (const auto& size : screens) {
        run.world.input().SetScreenSize(size.w, size.h);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + " step " +
                         std::to_string(c.step));
            const Node* taught = Scene(c.taught);
            ASSERT_NE(taught, nullptr);
            // The upgrade steps show over their popup, open and done popping in.
            if (c.step == 5) {
                game::ProductionUpgradeScreen::instance()->InitFactoryUpgradeScreen(candy);
            } else if (c.step == 7) {
                game::TruckUpgradeScreen::instance()->InitTruckUpgradeScreen(candy);
            }
            screen->SetTutorialState(c.step);
            run.runner.RunFor(0.5);
            ASSERT_TRUE(Step(c.step).node().activeInHierarchy());
            // The offers pulse (up to 8 % larger), so they match to a tenth of their size.
            const engine::UiRect want = RectOf(*taught);
            const engine::UiRect got = RectOf(Step(c.step).buttonObj->node());
            EXPECT_NEAR(got.center().x, want.center().x, 0.1f * want.width());
            EXPECT_NEAR(got.center().y, want.center().y, 0.1f * want.height());
            EXPECT_NEAR(got.width(), want.width(), 0.1f * want.width());
            EXPECT_NEAR(got.height(), want.height(), 0.1f * want.height());
            EXPECT_EQ(events->Raycast(want.center()).control, Step(c.step).buttonObj);
            if (c.step == 4) {
                const engine::UiEventSystem::Hit other = events->Raycast(RectOf(*elsewhere).center());
                EXPECT_NE(other.target, nullptr);
                EXPECT_EQ(other.control, nullptr) << "the distribution button is dimmed and out of reach";
            }
            game::ProductionUpgradeScreen::instance()->ExitScreen();
            game::TruckUpgradeScreen::instance()->ExitScreen();
        }
    }
}

}  // namespace
