// The HUD and the two upgrade popups in the real main scene, headless: what the banner shows, the
// badges, the popups' rows and purchases, the factory list, the offers and the debug panel.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/main_thread_queue.h"
#include "engine/support/log_capture.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_event_system.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "engine/ui/ui_text_input.h"
#include "game/director/gameplay_manager.h"
#include "game/distribution/truck_route.h"
#include "game/factory/factory_base.h"
#include "game/factory/security_offer.h"
#include "game/factory/upgrade_cost.h"
#include "game/rules/number_handler.h"
#include "game/screens/ad_card_view.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/top_banner_ui.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/screens/upgrade_screen_text.h"
#include "game/support/main_scene_run.h"
#include "game/world/global_class.h"
#include "services/ads/simulated_ad_mediation.h"
#include "services/settings/settings.h"

namespace {

using game::BigInteger;
using game::FactoryBase;
using game::GamePlayScreen;
using game::NumberHandler;
using game::ProductionUpgradeScreen;
using game::TopBannerUI;
using game::TruckUpgradeScreen;

// Runs the real main scene without a display and checks what the HUD and its popups show after a
// press or a direct call. The fixture starts a new scene for each test, lets it initialise, and
// keeps borrowed pointers to the screens, the manager and the current factory. A test then usually
// sets the credit through the manager, presses a button by its node name or calls a handler, runs
// frames where a change takes time, and reads texts, bar fills and node visibility. Prices come
// from the live upgrade data and expected amounts are mostly formatted with the game's own
// formatter, so few checks depend on fixed balance numbers.
class Hud : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(run.Start());
        // The scene needs simulated time to initialise; the completion flag is asserted below,
        // before anything is read from the screens.
        run.runner.RunFor(5.0);
        manager = run.manager();
        ASSERT_NE(manager, nullptr);
        ASSERT_TRUE(manager->isInitCompleted);
        hud = GamePlayScreen::instance();
        banner = TopBannerUI::instance();
        production = ProductionUpgradeScreen::instance();
        trucks = TruckUpgradeScreen::instance();
        // A fatal failure in SetUp skips the test body, so the tests can use these pointers
        // without checking them again.
        ASSERT_TRUE(hud != nullptr && banner != nullptr && production != nullptr && trucks != nullptr);
        candy = manager->currFactory;
        ASSERT_NE(candy, nullptr);
    }

    bool Press(std::string_view name) { return engine::UiEventSystem::Of(run.world)->PressButton(name); }
    // OnSetCredit takes a change and not a total, so the helper passes the difference: going from
    // 999 to 1000 sends 1, and going back to zero sends a negative amount.
    void SetCredit(const BigInteger& credit) { manager->OnSetCredit(credit - manager->playerCredit); }
    static std::string Text(const engine::UiText* t) { return t != nullptr ? t->text : "<none>"; }
    // A node counts as shown only when its parents are active too. Null counts as hidden, so a
    // check that something is not shown also passes for a pointer that was never set.
    static bool Shown(const engine::Node* n) { return n != nullptr && n->activeInHierarchy(); }

    // Declared first and so destroyed last: the raw pointers below point into the scene it runs
    // and must not be used after it is gone.
    gametest::MainSceneRun run;
    game::GameplayManager* manager = nullptr;
    GamePlayScreen* hud = nullptr;
    TopBannerUI* banner = nullptr;
    ProductionUpgradeScreen* production = nullptr;
    TruckUpgradeScreen* trucks = nullptr;
    FactoryBase* candy = nullptr;
};

TEST_F(Hud, OpensWithTheGameAndShowsTheCreditInItsDisplayText) {
    EXPECT_TRUE(hud->isContentShowing());
    EXPECT_TRUE(hud->isUpdateInput);
    EXPECT_EQ(Text(banner->versionCode), "v 0.16");
    // The camera hides and shows the HUD's main buttons.
    ASSERT_NE(game::CameraMove::instance(), nullptr);
    EXPECT_EQ(game::CameraMove::instance()->mainButtonBase, hud->mainButtonBase);

    // The amounts cover zero, both sides of the step from 999 to 1000, and a last value too large
    // for a 64-bit integer, which is why they are parsed from text.
    for (const char* credit : {"0", "999", "1000", "12345", "987654321", "5000000000000000000000"}) {
        SetCredit(BigInteger::Parse(credit));
        EXPECT_EQ(Text(banner->currCreditText), NumberHandler::GetString(manager->playerCredit)) << credit;
    }
    manager->OnUpdateOutput();
    EXPECT_EQ(Text(banner->creditPerMinText), NumberHandler::GetString(manager->creditPerMin) + "/m");
    // The stand-in Map button of the scene is gone: the HUD's is the only one.
    int maps = 0;
    for (const engine::UiButton* b : run.world.FindComponents<engine::UiButton>(true)) {
        maps += b->name() == "Map" ? 1 : 0;
    }
    EXPECT_EQ(maps, 1);
}

TEST_F(Hud, TheBadgesFollowTheFactoriesMarkers) {
    // With no credit nothing can be bought, which gives a known state with the badges off before
    // each price is tried.
    SetCredit(BigInteger());
    EXPECT_FALSE(Shown(hud->productNotif));
    EXPECT_FALSE(Shown(hud->distribNotif));
    EXPECT_FALSE(Shown(hud->factoryNotif));
    SetCredit(candy->thisUpgrades->m_nextSubProductCost);
    EXPECT_TRUE(Shown(hud->productNotif)) << "the product value is affordable";
    // Whether this amount also pays for a distribution upgrade depends on the price data, so the
    // badge is compared with the factory's own marker and not with a fixed value.
    EXPECT_EQ(Shown(hud->distribNotif), candy->distribNotifShown());
    // The credit equals the cost exactly, so the badge has to light at the price itself and not
    // only above it.
    SetCredit(manager->factories[1]->thisUpgrades->m_factoryCost);
    EXPECT_TRUE(Shown(hud->factoryNotif)) << "the watch factory is affordable";
    SetCredit(BigInteger());
    EXPECT_FALSE(Shown(hud->productNotif));
    EXPECT_FALSE(Shown(hud->factoryNotif));
}

TEST_F(Hud, TheProductionPopupOpensBuysAndCloses) {
    const game::UpgradeCost& cost = *candy->thisUpgrades;
    // A copy, unlike the reference above, so the purchase further down cannot change the amount
    // the test compares with.
    const BigInteger price = cost.m_nextSubProductCost;
    SetCredit(price - BigInteger(1));
    ASSERT_TRUE(Press("Upgrade"));
    EXPECT_TRUE(production->isContentShowing());
    EXPECT_TRUE(game::ScreenBase::IsPopupPresent());
    EXPECT_FALSE(Shown(hud->bottomBtns[0])) << "the bottom buttons hide under a popup";
    EXPECT_EQ(Text(production->titleText), "CANDY");
    EXPECT_EQ(production->currentProductImage->sprite, "products/candy_0");
    EXPECT_EQ(Text(production->currProductValue),
              "PRODUCT VALUE: " + NumberHandler::GetString(BigInteger(candy->currProductCost)));
    EXPECT_EQ(Text(production->currWorkerCount),
              "Workers : " + std::to_string(candy->currWorkerCountUpgrade));
    run.runner.RunFor(0.2);  // armed

    const game::UpgradeRow& row = production->row(0);
    EXPECT_FALSE(row.button()->interactable) << "one short of the price";
    EXPECT_EQ(Text(row.priceText()), NumberHandler::GetString(price));
    // Press returns false here because the button is not interactable, so no purchase is made and
    // the credit stays one short.
    EXPECT_FALSE(Press("yesProduct"));
    // The row follows the credit while the popup is open: affordable at exactly the price.
    SetCredit(price);
    EXPECT_TRUE(row.button()->interactable);
    EXPECT_FALSE(Shown(row.watchAd()));
    // The level before the purchase is kept because the checks are relative to it. Each sub-level
    // is a quarter of the bar: starting from 0 the index becomes 1 and the fill 0.25.
    const int sub = candy->currCostSubIndex;
    ASSERT_TRUE(Press("yesProduct"));
    EXPECT_EQ(manager->playerCredit, BigInteger()) << "charged exactly the price";
    EXPECT_EQ(candy->currCostSubIndex, sub + 1);
    EXPECT_FLOAT_EQ(production->fillProduct->fillAmount, static_cast<float>(sub + 1) * 0.25f);

    ASSERT_TRUE(Press("Back"));
    // The close is checked after one frame, which lets the screen finish hiding and the bottom
    // buttons return.
    run.runner.RunFrames(1);
    EXPECT_FALSE(production->isContentShowing());
    EXPECT_FALSE(game::ScreenBase::IsPopupPresent());
    EXPECT_TRUE(Shown(hud->bottomBtns[0])) << "the bottom buttons return";
}

TEST_F(Hud, ARowAtItsLastLevelSaysMaxWhateverTheCredit) {
    // A next cost of zero marks the last level. Compared as a plain price, zero would be
    // affordable with any credit, so the row has to test for it first and show MAX with a disabled
    // button.
    candy->thisUpgrades->m_nextWorkerCapacityUpgradeCost = BigInteger();
    SetCredit(BigInteger::Parse("1000000000"));
    // The popup is filled directly for this factory, without going through the HUD button; the
    // later refresh works on the same factory.
    production->InitFactoryUpgradeScreen(candy);
    const game::UpgradeRow& row = production->row(5);
    EXPECT_EQ(Text(row.priceText()), "MAX");
    EXPECT_FALSE(row.button()->interactable);
    EXPECT_FALSE(Shown(row.watchAd()));
    candy->thisUpgrades->m_nextProcessLineUpgradeCost = BigInteger();
    // The cost was changed behind the screen's back, so the rows must be rebuilt before they are
    // read.
    production->RefreshScreenData();
    EXPECT_EQ(Text(production->row(2).priceText()), "MAX");
    EXPECT_FLOAT_EQ(production->fillProcessLineSpeed->fillAmount, 1.f) << "a full bar";
}

TEST_F(Hud, TheDistributionPopupWritesItsRowTextsAndBuys) {
    ASSERT_TRUE(Press("Distribution"));
    ASSERT_TRUE(trucks->isContentShowing());
    EXPECT_EQ(Text(trucks->truckCountText), "TOTAL TRUCKS : " + std::to_string(candy->currTruckCountIndex));
    EXPECT_EQ(Text(trucks->truckCapacityText),
              "CAPACITY : " + std::to_string(candy->currTruckCapacityUpgrade));
    ASSERT_NE(candy->thisRoute, nullptr);
    // Written straight into the route so the text has a known number to show: 4.5 must come out as
    // "4.5s", without padding zeros.
    candy->thisRoute->currTruckLoadTime = 4.5f;
    trucks->RefreshScreenData();
    EXPECT_EQ(Text(trucks->truckLoadSpeedText), "LOADING SPEED : 4.5s");

    // Zero costs put both upgrades at their last level, where the texts no longer follow the live
    // values: the load time is still the 4.5 set above, yet the row must read 2.75s.
    candy->thisUpgrades->m_nextTruckCountUpgradeCost = BigInteger();
    candy->thisUpgrades->m_nextTruckLoadSpeedUpgradeCost = BigInteger();
    trucks->RefreshScreenData();
    EXPECT_EQ(Text(trucks->truckCountText), "TOTAL TRUCKS : 10") << "the last level's fixed text";
    EXPECT_EQ(Text(trucks->truckLoadSpeedText), "LOADING SPEED : 2.75s");
    EXPECT_FLOAT_EQ(trucks->fillTruckCount->fillAmount, 1.f);

    // No time has passed since the popup opened, so it gets the same short wait as the production
    // popup before a purchase is pressed.
    run.runner.RunFor(0.2);
    const BigInteger price = candy->thisUpgrades->m_nextTruckCapacityUpgradeCost;
    // Five more than the price, so the remainder shows that exactly the price was taken: price + 5
    // - price leaves 5.
    SetCredit(price + BigInteger(5));
    const int capacity = candy->currTruckCapacityUpgrade;
    ASSERT_TRUE(Press("yesTruckCapacity"));
    EXPECT_EQ(manager->playerCredit, BigInteger(5));
    EXPECT_EQ(candy->currTruckCapacityUpgrade, capacity + 1);
    EXPECT_EQ(Text(trucks->truckCapacityText), "CAPACITY : " + std::to_string(capacity + 1));

    // The back key closes it when released.
    run.world.input().ReportBackKey();
    // Two frames give the reported key time to go down and come up again, since it is the release
    // that closes the popup.
    run.runner.RunFrames(2);
    EXPECT_FALSE(trucks->isContentShowing());
    EXPECT_FALSE(game::ScreenBase::IsPopupPresent());
}

TEST_F(Hud, TheFactoryListShowsCostsAndMarkers) {
    ASSERT_TRUE(Press("ChangeFactory"));
    ASSERT_TRUE(Shown(hud->factoryPopup));
    EXPECT_TRUE(game::ScreenBase::IsPopupPresent());
    ASSERT_EQ(hud->factoryBtn.size(), 6u);
    // The entries are read by child position: 1 is the cost text, 2 the marker of the next factory
    // and 3 the part shown while a later factory is locked. Reordering these children in the scene
    // breaks the checks below.
    engine::Node* open = hud->factoryBtn[0];
    engine::Node* next = hud->factoryBtn[1];
    EXPECT_FALSE(Shown(open->GetChild(1))) << "no cost on an open factory";
    EXPECT_FALSE(Shown(open->GetChild(3)));
    EXPECT_TRUE(Shown(next));
    EXPECT_TRUE(Shown(next->GetChild(2))) << "the next factory's marker";
    EXPECT_EQ(Text(next->GetChild(1)->GetComponent<engine::UiText>()),
              NumberHandler::GetString(manager->factories[1]->thisUpgrades->m_factoryCost));
    // Later factories keep their scene state: shown locked, with their price.
    EXPECT_TRUE(Shown(hud->factoryBtn[2]->GetChild(3)));
    EXPECT_FALSE(Shown(hud->factoryBtn[2]->GetChild(2)));
    EXPECT_EQ(Text(hud->factoryBtn[2]->GetChild(1)->GetComponent<engine::UiText>()),
              NumberHandler::GetString(manager->factories[2]->thisUpgrades->m_factoryCost));

    // After this wait the refused press below comes from the hidden button and not from a list
    // that has only just opened.
    run.runner.RunFor(0.2);
    EXPECT_FALSE(Press("Upgrade")) << "hidden under the list";
    hud->OnFactorySelect(4);  // beyond the next one: nothing
    EXPECT_TRUE(Shown(hud->factoryPopup));
    ASSERT_TRUE(Press("CloseFactory"));
    EXPECT_FALSE(Shown(hud->factoryPopup));
    EXPECT_FALSE(game::ScreenBase::IsPopupPresent());
    EXPECT_TRUE(Shown(hud->bottomBtns[0]));
}

TEST_F(Hud, TheMapButtonTogglesTheMapAndTheBottomButtons) {
    ASSERT_TRUE(Press("Map"));
    // The flag is a static and not part of the screen, so the camera view and the HUD share it;
    // the second press also puts it back to false.
    EXPECT_TRUE(game::GlobalClass::isZoomCam);
    EXPECT_FALSE(Shown(hud->bottomBtns[0]));
    ASSERT_TRUE(Press("Map"));
    EXPECT_FALSE(game::GlobalClass::isZoomCam);
    EXPECT_TRUE(Shown(hud->bottomBtns[0]));
}

// The map view shows no factory to hire a manager for: the manager button stays hidden there,
// also when its 100 s loop comes round, and comes back with the factory view while its ring runs.
TEST_F(Hud, TheManagerButtonStaysOutOfTheMapView) {
    hud->ShowManagerButton();
    ASSERT_TRUE(Shown(hud->managerObject));
    ASSERT_TRUE(Press("Map"));
    EXPECT_FALSE(Shown(hud->managerObject));
    hud->ShowManagerButton();
    EXPECT_FALSE(Shown(hud->managerObject)) << "the loop's next offer waits for the factory view";
    // The offer and its visibility are separate states: in the map view the flag is set while the
    // node stays hidden, and leaving the map uses the flag to decide whether to show it again.
    EXPECT_TRUE(hud->isManagerButtonActive);
    ASSERT_TRUE(Press("Map"));
    EXPECT_TRUE(Shown(hud->managerObject));

    // A ring that runs out in the map view leaves nothing to bring back.
    ASSERT_TRUE(Press("Map"));
    // No frame has run since the offer started, so 1010 frames cover the whole ring of a thousand
    // with ten to spare.
    run.runner.RunFrames(1010);
    EXPECT_FALSE(hud->isManagerButtonActive);
    ASSERT_TRUE(Press("Map"));
    EXPECT_FALSE(game::GlobalClass::isZoomCam);
    EXPECT_FALSE(Shown(hud->managerObject));
}

TEST_F(Hud, TheVipOfferComesEveryIntervalAndTheOthersEndOnASwitch) {
    // The interval is read from the game data, so the waits below follow it when the balance
    // changes.
    const double interval = manager->gameData.VIPTruck_Interval;
    EXPECT_FALSE(Shown(hud->vipTruckGO));
    run.runner.RunFor(interval + 0.5);
    ASSERT_TRUE(Shown(hud->vipTruckGO)) << "shown " << interval << " s after the HUD opened";
    EXPECT_TRUE(hud->isVipTruckGoActive);
    hud->OnVipTruckClick(false);
    EXPECT_FALSE(Shown(hud->vipTruckGO));
    EXPECT_TRUE(Shown(hud->vipTruckPopUp));
    // Called directly in place of a finished video: it closes the popup and ends the offer, and
    // the wait for the next one is measured from here.
    hud->ViewAdComplete(GamePlayScreen::kVipTruckOffer);
    EXPECT_FALSE(Shown(hud->vipTruckPopUp));
    EXPECT_FALSE(hud->isVipTruckGoActive);
    // The two waits bracket the interval: after interval - 1 s the truck must still be hidden, and
    // after 1.5 s more, at interval + 0.5 s, it must be shown.
    run.runner.RunFor(interval - 1.0);
    EXPECT_FALSE(Shown(hud->vipTruckGO)) << "no sooner than an interval later";
    run.runner.RunFor(1.5);
    EXPECT_TRUE(Shown(hud->vipTruckGO));

    // A thief at the factory on screen: the bay calls the registered guard offer, the HUD.
    ASSERT_EQ(game::SecurityOffer::current(), hud);
    game::SecurityOffer::current()->ShowSecurityGO();
    hud->ShowExpeditLoadingGO();
    hud->ShowExpeditProductionGO();
    EXPECT_TRUE(Shown(hud->securityGO) && Shown(hud->expeditLoadingGO) && Shown(hud->expeditProductionGO));
    // This call ends the two boosts only; the guard offer stays up until the factory changes.
    hud->HideExpeditLoadingProductionGO();
    EXPECT_FALSE(Shown(hud->expeditLoadingGO) || Shown(hud->expeditProductionGO));
    EXPECT_TRUE(Shown(hud->securityGO));
    // The game manager's switch tells the HUD: the guard offer of the old factory ends.
    manager->DebugUnlockFactory(1);
    ASSERT_EQ(manager->currFactoryIndex, 1);
    EXPECT_FALSE(Shown(hud->securityGO));
    EXPECT_FALSE(hud->isSecurityGoActive);
    EXPECT_TRUE(Shown(hud->vipTruckGO)) << "a switch leaves the VIP offer";
}

// The tutorial gives the VIP truck and the two boosts for free: their popups then say so, with
// "FREE" on the button and no video icon, and go back to the video form for the offers of play.
TEST_F(Hud, TheOffersTutorialFormSaysFreeAndThePlayFormWatch) {
    struct Offer {
        const char* name;
        int offer;
        engine::Node* popup;
    };
    // The last branch takes whatever is neither the VIP truck nor the loading boost, so a further
    // offer in the table needs a branch of its own here.
    const auto open = [this](int offer, bool isTut) {
        if (offer == GamePlayScreen::kVipTruckOffer) {
            hud->OnVipTruckClick(isTut);
        } else if (offer == GamePlayScreen::kExpeditLoadingOffer) {
            hud->OnExpeditLoadingClick(isTut);
        } else {
            hud->OnExpeditProductionClick(isTut);
        }
    };
    const Offer offers[] = {
        {"VipTruckPopUp", GamePlayScreen::kVipTruckOffer, hud->vipTruckPopUp},
        {"ExpeditLoadingPopUp", GamePlayScreen::kExpeditLoadingOffer, hud->expeditLoadingPopUp},
        {"ExpeditProductionPopUp", GamePlayScreen::kExpeditProductionOffer, hud->expeditProductionPopUp},
    };
    for (const Offer& o : offers) {
        SCOPED_TRACE(o.name);
        ASSERT_NE(o.popup, nullptr);
        const engine::Node* card = o.popup->Find("Card");
        ASSERT_NE(card, nullptr);
        // Each of these nodes must be shown in one of the two forms, so a wrong path fails the
        // test even though Shown treats null as hidden.
        const engine::Node* freeLabel = card->Find("Watch/WatchButton/Free");
        const engine::Node* watch = card->Find("Watch/WatchButton/Label");
        const engine::Node* play = card->Find("Watch/WatchButton/Play");
        const engine::Node* tutorialText = card->Find("TutDescription");
        const engine::Node* text = card->Find("Description");
        const engine::Node* close = card->Find("Close");
        // The tutorial form comes first and the popup is not closed in between, so the play form
        // has to undo what the tutorial form switched and not merely rely on the scene's defaults.
        for (const bool isTut : {true, false}) {
            SCOPED_TRACE(isTut ? "tutorial form" : "play form");
            open(o.offer, isTut);
            ASSERT_TRUE(Shown(o.popup));
            EXPECT_EQ(Shown(freeLabel), isTut);
            EXPECT_EQ(Shown(tutorialText), isTut);
            EXPECT_EQ(Shown(watch), !isTut);
            EXPECT_EQ(Shown(play), !isTut);
            EXPECT_EQ(Shown(text), !isTut);
            EXPECT_EQ(Shown(close), !isTut) << "the free offer cannot be turned down";
        }
    }
}

TEST_F(Hud, TheManagerRingEmptiesInAThousandFrames) {
    hud->ShowManagerButton();
    EXPECT_TRUE(Shown(hud->managerObject));
    EXPECT_FLOAT_EQ(hud->managerTimer->fillAmount, 1.f);
    // The two runs bracket the thousand frames: the ring is still up after 990 and gone after
    // 1010. The limit is in frames, not seconds.
    run.runner.RunFrames(990);
    EXPECT_TRUE(Shown(hud->managerObject));
    run.runner.RunFrames(20);
    EXPECT_FALSE(Shown(hud->managerObject));
    EXPECT_FALSE(hud->isManagerButtonActive);
}

TEST_F(Hud, FiveQuickTapsOpenTheDebugPanelOnlyWithCheatsOn) {
    struct Case {
        const char* what;
        int cheat;
        int taps;
        // Simulated seconds run after each tap, the last one included.
        double apart;
        bool opens;
    };
    // The fifth tap comes four gaps after the first: 4 x 0.1 = 0.4 s is quick enough, while 4 x
    // 0.6 = 2.4 s falls outside the 2 s window.
    const Case cases[] = {{"cheats off", 0, 5, 0.1, false},
                          {"four quick taps", 1, 4, 0.1, false},
                          {"five quick taps", 1, 5, 0.1, true},
                          {"five taps spread over more than 2 s", 1, 5, 0.6, false}};
    services::Settings settings;
    game::GameServices::Get().settings = &settings;
    // The game's own setting stays at 0 throughout, so the cases differ only by the value given to
    // the settings service.
    manager->gameSettings.cheat_mode = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(
            settings.SetFromText("cheat_mode", std::to_string(c.cheat), services::Settings::Source::Code));
        // Each case starts with the panel closed and the tap timer reset, or the taps and the open
        // panel of the case before would count.
        banner->HideDebugView();
        banner->ResetTimer();
        for (int i = 0; i < c.taps; ++i) {
            banner->OnDebugClick();
            run.runner.RunFor(c.apart);
        }
        EXPECT_EQ(Shown(banner->debugView), c.opens) << c.what;
        // Longer than the 2 s window, so it has run out before the next case taps.
        run.runner.RunFor(2.5);
    }
    // The panel's credit field adds what parses and ignores what does not.
    banner->ShowDebugView();
    // This is the fixture's helper, which sets the total; the banner's method of the same name
    // adds to it. 100 + 250 gives 350, and the empty field leaves 350.
    SetCredit(BigInteger(100));
    banner->creditInput->SetText("250");
    banner->SetCredit();
    EXPECT_EQ(manager->playerCredit, BigInteger(350));
    banner->creditInput->SetText("");
    banner->SetCredit();
    EXPECT_EQ(manager->playerCredit, BigInteger(350));
    // The services hold a plain pointer to the local settings object, so it is cleared before that
    // object goes out of scope.
    game::GameServices::Get().settings = nullptr;
}

TEST_F(Hud, EveryFactoryTitleReadsOnItsColour) {
    ASSERT_EQ(production->factoryColours.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        // Only the index of the one open factory is changed, which gives each title and bar colour
        // in turn without unlocking the other factories.
        candy->factoryindex = i;
        production->InitFactoryUpgradeScreen(candy);
        const engine::Color& bar = production->titleBar->color;
        const engine::Color& text = production->titleText->color;
        // Measured on the colours the screen really applied, so a new bar colour with poorly
        // readable text fails here. A ratio of exactly 4.5 passes.
        EXPECT_GE(game::UpgradeScreenText::Contrast({bar.r, bar.g, bar.b}, {text.r, text.g, text.b}), 4.5f)
            << "factory " << i << ": " << Text(production->titleText);
    }
    candy->factoryindex = 0;
}

TEST_F(Hud, TheProductPictureFollowsTheProductLevel) {
    // The first, a middle and the last level: with eleven pictures per factory the indices run
    // from 0 to 10.
    for (int level : {0, 3, 10}) {
        candy->currProductIndex = level;
        production->InitFactoryUpgradeScreen(candy);
        EXPECT_EQ(production->currentProductImage->sprite, "products/candy_" + std::to_string(level));
    }
    ASSERT_EQ(production->productImageArray.size(), 6u);
    for (const game::ProductImages& images : production->productImageArray) {
        EXPECT_EQ(images.imageArray.size(), 11u) << "a picture for every product level";
    }
}

TEST_F(Hud, TheAdCardCoversTheGameWhileAVideoIsUpAndClosesWithIt) {
    auto* view = run.world.FindComponent<game::AdCardView>(true);
    ASSERT_NE(view, nullptr);
    // Declared before the mediation, which is given a reference to it, so the queue is destroyed
    // after it.
    engine::MainThreadQueue queue;
    services::AdSimulationConfig config;
    // Full fill and no failures take chance out of the simulation, so the load and the display
    // below must succeed.
    config.fillRate = 1.0;
    config.loadFailureRate = 0.0;
    config.displayFailureRate = 0.0;
    config.rewardedDurationSeconds = 30.0;
    services::SimulatedAdMediation ads(config, queue);
    ads.SetSdkKey("test-key");
    ads.Initialize();
    ads.LoadRewarded("unit");
    // Loading takes simulated time: the tick goes just past the latency, and draining the queue
    // then runs what the mediation posted for the main thread.
    ads.Tick(config.loadLatencySeconds + 0.1);
    queue.Drain();
    ASSERT_TRUE(ads.IsRewardedReady("unit"));
    // The view only borrows this local object and outlives it, so the pointer is cleared at the
    // end of the test.
    view->mediation = &ads;

    run.runner.RunFrames(1);
    EXPECT_FALSE(view->isShowing());
    ads.ShowRewarded("unit");
    // The view picks up the shown video in its frame update, so each change in the mediation needs
    // a frame before the card is read.
    run.runner.RunFrames(1);
    ASSERT_TRUE(view->isShowing());
    EXPECT_EQ(Text(view->titleText), "Rewarded video");
    EXPECT_EQ(Text(view->countdownText), "Reward in 30 s");
    // The card takes the touches: the middle of the screen is over it, not over the world.
    const engine::Vec2 middle{static_cast<float>(run.world.input().screenWidth()) * 0.5f,
                              static_cast<float>(run.world.input().screenHeight()) * 0.5f};
    const engine::UiEventSystem::Hit hit = engine::UiEventSystem::Of(run.world)->Raycast(middle);
    ASSERT_NE(hit.target, nullptr);
    EXPECT_TRUE(hit.target->IsChildOf(view->node())) << hit.target->name();

    // 30 - 29.5 leaves half a second, which the countdown rounds up to 1, so it does not read 0
    // while the video still runs.
    ads.Tick(29.5);
    run.runner.RunFrames(1);
    EXPECT_EQ(Text(view->countdownText), "Reward in 1 s");
    // The close control closes the video (early: the network sends no reward).
    view->OnMessage("CloseAd");
    run.runner.RunFrames(1);
    EXPECT_FALSE(view->isShowing());
    EXPECT_EQ(ads.ShownCard(), nullptr);
    // Runs what closing the video posted while the mediation is still alive.
    queue.Drain();
    view->mediation = nullptr;
}

}  // namespace
