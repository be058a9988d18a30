/*
 * Runs the gameplay manager beside a real save layer and loading screen, on an in-memory
 * preference store and a clock that moves only when a test runs frames. The fixture runs one frame
 * so that the components have started; a test then fills in credit, tuning or factories and, where
 * it needs the start-up work, calls Initialise itself. Credit travels from the manager through the
 * save layer into the store, where the tests read it back as text. The offline payment is a static
 * calculation and is tested without a world.
 */
#include "game/director/gameplay_manager.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>

#include "engine/backend/headless/headless_runner.h"
#include "engine/scene/world.h"
#include "game/director/local_data_manager.h"
#include "game/director/main_director.h"
#include "game/factory/factory_base.h"
#include "game/screens/loading_screen.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/haptics/recording_haptics.h"
#include "services/prefs/memory_preference_store.h"

namespace {

using game::BigInteger;
using game::GameplayManager;

// Goes through text so that powers beyond 64 bits work: Pow10(3) parses "1000", and Pow10(400)
// parses a 1 with 400 zeros. k must not be negative, because the cast would turn it into a huge
// length.
BigInteger Pow10(int k) {
    return BigInteger::Parse("1" + std::string(static_cast<std::size_t>(k), '0'));
}

// A manager with the save layer and the loading screen beside it, on a headless clock.
class GameplayManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        world = std::make_unique<engine::World>(7);
        world->MakeCurrent();
        // The save layer's Start already works with the preference store, so the services are
        // registered before the first frame below.
        game::GameServices::Get().prefs = &prefs;
        game::GameServices::Get().haptics = &haptics;
        save = world->CreateNode("LocalDataManager")->AddComponent<game::LocalDataManager>();
        screen = world->CreateNode("LoadingScreen")->AddComponent<game::LoadingScreen>();
        manager = world->CreateNode("GameplayManager")->AddComponent<GameplayManager>();
        runner = std::make_unique<engine::HeadlessRunner>(*world);
        runner->RunFrame();  // every Start has run
    }
    void TearDown() override {
        // The runner works on the world it was given by reference, so it goes first.
        runner.reset();
        world.reset();
    }

    // Bare factory objects (no site below them): the manager opens, switches and sums them.
    game::FactoryBase* Factory(int i) {
        // A reference to the slot, so that the node made on the first call is remembered. Later
        // calls with the same index return the same pointer, which the tests compare against. The
        // index must be 0 to kFactoryCount - 1.
        game::FactoryBase*& f = factoryObjects[static_cast<std::size_t>(i)];
        if (f == nullptr) {
            f = world->CreateNode("Factory" + std::to_string(i))->AddComponent<game::FactoryBase>();
        }
        return f;
    }
    // Fills the manager's list in index order, so that factories[i] is Factory(i), and clears it
    // first so that nothing stands before entry 0.
    void GiveSixFactories() {
        manager->factories.clear();
        for (int i = 0; i < GameplayManager::kFactoryCount; ++i) {
            manager->factories.push_back(Factory(i));
        }
    }
    // Runs until `seconds` of game time have passed since SetUp's first frame.
    void RunUntil(double seconds) {
        // Compares with the world's clock, so callers add a start time they have read from it. The
        // 1e-9 keeps rounding in the summed clock from costing one more frame; a moment already
        // reached runs none.
        while (world->time().time() + 1e-9 < seconds) {
            runner->RunFrame();
        }
    }
    std::string StoredCredit() const {
        // The fallback is no number, so a missing key cannot pass for a stored credit of 0.
        return prefs.GetString(game::LocalDataManager::kPlayerCreditKey, "none");
    }

    // Declared before the world, so that these services are still there while the components that
    // reach them through GameServices are destroyed.
    services::MemoryPreferenceStore prefs;
    services::RecordingHaptics haptics;
    // Empty slots start as null, which Factory() takes as "not made yet". The nodes are created in
    // the world, so these pointers must not be used once TearDown has reset it.
    std::array<game::FactoryBase*, GameplayManager::kFactoryCount> factoryObjects{};
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::HeadlessRunner> runner;
    game::LocalDataManager* save = nullptr;
    game::LoadingScreen* screen = nullptr;
    GameplayManager* manager = nullptr;
};

TEST_F(GameplayManagerTest, CreditNeverGoesBelowZero) {
    // The sum is floored, not the change refused: 7 - 10 gives 0 and not 7. The cases also cover
    // landing exactly on 0 and a change of 0.
    struct Case {
        int start;
        int change;
        int expected;
    } cases[] = {{7, -10, 0}, {7, -7, 0}, {7, -3, 4}, {0, -1, 0}, {0, 5, 5}, {5, 0, 5}};
    for (const Case& c : cases) {
        manager->PlayerCredit(BigInteger(c.start));
        manager->OnSetCredit(BigInteger(c.change));
        EXPECT_EQ(manager->playerCredit, BigInteger(c.expected)) << c.start << " + " << c.change;
    }
}

// The floor belongs to OnSetCredit. Code that sets the credit through this accessor gets exactly
// what it passes, -3 included, and has to keep it at 0 or above itself.
TEST_F(GameplayManagerTest, PlayerCreditAccessorHasNoFloor) {
    manager->PlayerCredit(BigInteger(-3));
    EXPECT_EQ(manager->PlayerCredit(), BigInteger(-3));
}

// At 10^30 a difference of 1 is lost in a double, so these three cases pass only if the comparison
// is made on the whole integers.
TEST_F(GameplayManagerTest, SufficientCreditCountsEquality) {
    manager->PlayerCredit(Pow10(30));
    EXPECT_TRUE(manager->CheckForSufficientCredit(Pow10(30)));
    EXPECT_TRUE(manager->CheckForSufficientCredit(Pow10(30) - BigInteger(1)));
    EXPECT_FALSE(manager->CheckForSufficientCredit(Pow10(30) + BigInteger(1)));
}

TEST(OfflineEarnings, SinglePrecisionFactorAndTruncation) {
    // The amount is perMinute x minutes x rate / 100, with the factor held as a float and the
    // fraction cut off. 6 minutes at 10^9 give 6 x 10^9 x 0.20000000298 = 1,200,000,017.88, so
    // 1,200,000,017; a factor in double precision would give a round 1,200,000,000.
    struct Case {
        BigInteger perMinute;
        std::int64_t minutes;
        float rate;
        BigInteger expected;
    } cases[] = {
        // 10^10 x 0.20000000298... = 2,000,000,029.8...
        {Pow10(9), 10, 20.f, BigInteger(2000000029)},
        {Pow10(9), 6, 20.f, BigInteger(1200000017)},
        {BigInteger(110), 60, 20.f, BigInteger(1320)},
        {BigInteger(7), 7, 20.f, BigInteger(9)},  // 9.8000001 truncated
        {BigInteger(0), 1000, 20.f, BigInteger(0)},
        {BigInteger(1000), 10, 0.f, BigInteger(0)},
        {BigInteger(1000), 10, 100.f, BigInteger(10000)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GameplayManager::OfflineEarnings(c.perMinute, c.minutes, c.rate), c.expected)
            << c.perMinute.ToString() << " x " << c.minutes << " at " << c.rate;
    }
}

TEST(OfflineEarnings, BeyondTheDoubleRangeIsExact) {
    // 10^401 has no double; the amount is 10^401 x 13421773 / 2^26 (0.2f exactly), truncated.
    const BigInteger amount = GameplayManager::OfflineEarnings(Pow10(400), 10, 20.f);
    const BigInteger numerator = Pow10(401) * BigInteger(13421773);
    const BigInteger denominator(std::int64_t{1} << 26);
    // Together the two comparisons pin the truncated quotient without dividing: the amount fits
    // into numerator / denominator, and one more would not.
    EXPECT_LE(amount * denominator, numerator);
    EXPECT_GT((amount + BigInteger(1)) * denominator, numerator);

    // The amount fits a double but the product with the factor does not: 1.5 x 10^308 x 2.
    const BigInteger half = BigInteger(15) * Pow10(306);
    // half is 1.5 x 10^307 a minute, so ten minutes make 1.5 x 10^308, just inside the double
    // range. Twice that is 3 x 10^308, which a double could only hold as infinity.
    EXPECT_EQ(GameplayManager::OfflineEarnings(half, 10, 200.f), BigInteger(3) * Pow10(308));

    // Exact also on the way down to nothing and for negative factors.
    EXPECT_EQ(GameplayManager::OfflineEarnings(Pow10(400), 10, 0.f), BigInteger(0));
    // A rate of -100 is a factor of -1, so one minute gives the amount itself with its sign
    // turned.
    EXPECT_EQ(GameplayManager::OfflineEarnings(Pow10(400), 1, -100.f), -Pow10(400));
}

// Neither infinity nor NaN has an integer to truncate to, so the result is defined as 0.
TEST(OfflineEarnings, ARateThatIsNotANumberPaysNothing) {
    EXPECT_EQ(GameplayManager::OfflineEarnings(Pow10(9), 10, std::numeric_limits<float>::infinity()),
              BigInteger(0));
    EXPECT_EQ(GameplayManager::OfflineEarnings(Pow10(9), 10, std::numeric_limits<float>::quiet_NaN()),
              BigInteger(0));
}

TEST_F(GameplayManagerTest, OfflineEarningsArePaidAtStartUpAfterMoreThanFiveMinutes) {
    // Five minutes pay nothing because the limit is exclusive. Six pay 6 x 10^9 at the default
    // rate of 20 percent, and a negative absence, as after a clock set back, leaves the credit
    // alone.
    struct Case {
        std::int64_t minutes;
        BigInteger credit;
    } cases[] = {{5, BigInteger(100)}, {6, BigInteger(100) + BigInteger(1200000017)}, {-30, BigInteger(100)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        // Cleared for every case, so that the check at the end of the loop shows that this call of
        // Initialise set it again.
        manager->isInitCompleted = false;
        manager->PlayerCredit(BigInteger(100));
        manager->creditPerMin = Pow10(9);
        manager->offlineMinutes = c.minutes;
        manager->Initialise();
        EXPECT_EQ(manager->playerCredit, c.credit);
        EXPECT_TRUE(manager->isInitCompleted);
    }
}

TEST_F(GameplayManagerTest, WelcomeBackVideoPaysTheOfflineAmountOnceMore) {
    manager->creditPerMin = Pow10(9);
    manager->offlineMinutes = 10;
    manager->Initialise();
    ASSERT_EQ(manager->playerCredit, BigInteger(2000000029));
    manager->OnWelcomeScreenVideoComplete();
    EXPECT_EQ(manager->playerCredit, BigInteger(2) * BigInteger(2000000029));
    // Start-up and the video have both paid for the ten minutes by now. Leaving the screen sets
    // them to 0, so the same absence does not stay on the books.
    manager->OnWelcomeScreenExit();
    EXPECT_EQ(manager->offlineMinutes, 0);
}

TEST_F(GameplayManagerTest, SharedRatesAndExpediteValuesFollowTheTuning) {
    manager->Initialise();
    // Fixed step 0.02 s: a VIP truck's meters fill in 5 s and 20 s.
    EXPECT_FLOAT_EQ(GameplayManager::VIPTruckLoadingSpeed, 0.02f / 5.f);
    EXPECT_FLOAT_EQ(GameplayManager::VIPTruckWaitingSpeed, 0.02f / 20.f);
    EXPECT_FLOAT_EQ(GameplayManager::WorkerMaxSpeed, 10.f);
    // 60 / 30 = 2 s, nine steps of 10%.
    EXPECT_NEAR(manager->expProductionProductInterval, 0.7748, 1e-4);
    // Both values start from the same 2 and take nine steps: the interval shrinks to 2 x 0.9^9 =
    // 0.7748 while the speed grows to 2 x 1.1^9 = 4.7159.
    EXPECT_NEAR(manager->expProductionPackageSpeed, 4.7159, 1e-4);

    // The interval is a whole number of seconds first: 60 / 25 = 2, not 2.4.
    manager->gameData.FactorySpeed_StartVal = 25;
    manager->gameData.FactorySpeed_FeatureImpact = 0.25f;
    manager->CalculateExpediteProducValues();
    // With whole seconds the results are 2 x 0.75^9 = 0.1502 and 2 x 1.25^9 = 14.90. Starting from
    // 2.4 they would be 0.1802 and 17.88, far outside the tolerances.
    EXPECT_NEAR(manager->expProductionProductInterval, 2.0 * std::pow(0.75, 9), 1e-5);
    EXPECT_NEAR(manager->expProductionPackageSpeed, 2.0 * std::pow(1.25, 9), 1e-3);

    // A start value of 0 would divide by zero: the values stay as they were.
    const float interval = manager->expProductionProductInterval;
    manager->gameData.FactorySpeed_StartVal = 0;
    manager->CalculateExpediteProducValues();
    EXPECT_EQ(manager->expProductionProductInterval, interval);
}

TEST_F(GameplayManagerTest, SaveLoopStoresTheCreditEveryInterval) {
    manager->Initialise();
    // Read after Initialise, which starts the loop, so the moments below count from the first
    // wait. Checks sit a little before and after each save because time moves in whole frames.
    const double start = world->time().time();
    manager->PlayerCredit(BigInteger(111));
    RunUntil(start + 9.9);
    EXPECT_NE(StoredCredit(), "111");
    RunUntil(start + 10.05);
    EXPECT_EQ(StoredCredit(), "111");
    // The interval is read afresh before every wait: the next save comes 5 s after this one, the
    // one after that 5 s later.
    manager->creditSaveInterval = 5;
    manager->PlayerCredit(BigInteger(222));
    // The wait under way when the interval changed was begun with 10 s, so it still ends at 20 s.
    // The wait after it is the first to take 5 s and ends at 25 s.
    RunUntil(start + 19.9);
    EXPECT_EQ(StoredCredit(), "111");
    RunUntil(start + 20.05);
    EXPECT_EQ(StoredCredit(), "222");
    manager->PlayerCredit(BigInteger(333));
    RunUntil(start + 24.9);
    EXPECT_EQ(StoredCredit(), "222");
    RunUntil(start + 25.05);
    EXPECT_EQ(StoredCredit(), "333");
}

TEST_F(GameplayManagerTest, SaveLoopWithoutAPositiveIntervalSavesEveryFrame) {
    // With no time to wait for, the loop still has to let a frame pass between two saves, or it
    // would not hand control back.
    manager->creditSaveInterval = 0;
    manager->Initialise();
    manager->PlayerCredit(BigInteger(5));
    runner->RunFrame();
    EXPECT_EQ(StoredCredit(), "5");
    manager->PlayerCredit(BigInteger(6));
    runner->RunFrame();
    EXPECT_EQ(StoredCredit(), "6");
}

TEST_F(GameplayManagerTest, LoadingScreenClosesThreeSecondsAfterInitialisation) {
    ASSERT_TRUE(screen->isShowing());
    manager->Initialise();
    const double start = world->time().time();
    RunUntil(start + 2.95);
    EXPECT_TRUE(screen->isShowing());
    RunUntil(start + 3.02);
    EXPECT_FALSE(screen->isShowing());
    EXPECT_TRUE(screen->disableScreenOnAwake);
}

TEST_F(GameplayManagerTest, SwitchFactoryIgnoresRepeatsAndUnopenedIndices) {
    manager->openFactorys = {Factory(0), Factory(1), Factory(2)};
    // The release count is static and may already be above 0 from other tests, so the checks
    // compare with this starting value.
    const auto releases = game::MainDirector::unusedAssetReleaseCount();

    manager->SwitchFactory(1, true, false);
    EXPECT_EQ(manager->currFactory, Factory(1));
    EXPECT_EQ(manager->currFactoryIndex, 1);
    EXPECT_EQ(game::MainDirector::unusedAssetReleaseCount(), releases + 1);

    manager->SwitchFactory(1, true, true);  // the factory on screen: nothing happens
    EXPECT_EQ(game::MainDirector::unusedAssetReleaseCount(), releases + 1);

    // 3 is one past the three open factories, 5 would be a factory of the full game that is not
    // open here, and -1 lies below the list. All three leave the current factory and its index
    // untouched.
    for (int index : {3, 5, -1}) {
        manager->SwitchFactory(index, true, false);
        EXPECT_EQ(manager->currFactory, Factory(1)) << index;
        EXPECT_EQ(manager->currFactoryIndex, 1) << index;
    }
    EXPECT_EQ(game::MainDirector::unusedAssetReleaseCount(), releases + 1);

    // A switch without the camera releases nothing.
    manager->SwitchFactory(2, false, false);
    EXPECT_EQ(manager->currFactory, Factory(2));
    EXPECT_EQ(game::MainDirector::unusedAssetReleaseCount(), releases + 1);

    // With no current factory the same index switches again.
    manager->CurrFactory(nullptr);
    manager->SwitchFactory(2, true, false);
    EXPECT_EQ(manager->currFactory, Factory(2));
    EXPECT_EQ(game::MainDirector::unusedAssetReleaseCount(), releases + 2);
}

TEST_F(GameplayManagerTest, UnlockingBuysTheNextFactoryUntilAllSixAreOpen) {
    GiveSixFactories();
    save->Load();  // a new game: the saved credit is in place, so saves may write it
    // Set after Load, which fills the record anew, and before Initialise, which opens as many
    // factories as the record says.
    save->GetPlayerData().factoryUnlocked = 1;
    manager->Initialise();
    ASSERT_EQ(manager->factoryUnlocked, 1);
    ASSERT_EQ(manager->currFactory, Factory(0));
    manager->PlayerCredit(BigInteger(1000));

    // The price of 400 leaves 600 of the 1000, and the factory just bought becomes the current
    // one.
    manager->OnUnlockFactory(BigInteger(400));
    EXPECT_EQ(manager->factoryUnlocked, 2);
    EXPECT_EQ(manager->openFactorys.size(), 2u);
    EXPECT_EQ(manager->currFactory, Factory(1));
    EXPECT_EQ(manager->currFactoryIndex, 1);
    EXPECT_EQ(manager->playerCredit, BigInteger(600));
    EXPECT_EQ(save->GetPlayerData().factoryUnlocked, 2);
    EXPECT_EQ(prefs.GetInt(game::LocalDataManager::kFactoryUnlockedKey, 0), 2);
    // The flush that stored the new factory stored the credit after its price, too.
    EXPECT_EQ(prefs.FlushedSnapshot().count(std::string(game::LocalDataManager::kPlayerCreditKey)), 1u);
    // Reads the flushed snapshot, because a plain read from the store would not show whether the
    // credit had been flushed. at() and get() throw if the key is missing or holds no text.
    EXPECT_EQ(std::get<std::string>(
                  prefs.FlushedSnapshot().at(std::string(game::LocalDataManager::kPlayerCreditKey))),
              "600");

    // Four more purchases, for indices 2 to 5, bring the count to six and the credit from 600 to
    // 200.
    for (int i = 2; i < GameplayManager::kFactoryCount; ++i) {
        manager->OnUnlockFactory(BigInteger(100));
    }
    ASSERT_EQ(manager->factoryUnlocked, 6);
    EXPECT_EQ(manager->currFactory, Factory(5));
    EXPECT_EQ(manager->playerCredit, BigInteger(200));

    // All six open: nothing is bought, charged or counted.
    manager->OnUnlockFactory(BigInteger(100));
    EXPECT_EQ(manager->factoryUnlocked, 6);
    EXPECT_EQ(manager->openFactorys.size(), 6u);
    EXPECT_EQ(manager->playerCredit, BigInteger(200));
    EXPECT_EQ(prefs.GetInt(game::LocalDataManager::kFactoryUnlockedKey, 0), 6);
}

TEST_F(GameplayManagerTest, DebugUnlockOpensAFactoryFreeOnceOnly) {
    GiveSixFactories();
    save->GetPlayerData().factoryUnlocked = 1;
    manager->Initialise();
    manager->PlayerCredit(BigInteger(50));

    manager->DebugUnlockFactory(0);  // already open
    EXPECT_EQ(manager->factoryUnlocked, 1);
    EXPECT_EQ(manager->openFactorys.size(), 1u);

    manager->DebugUnlockFactory(1);
    EXPECT_EQ(manager->factoryUnlocked, 2);
    EXPECT_EQ(manager->currFactory, Factory(1));
    EXPECT_EQ(manager->playerCredit, BigInteger(50));
    EXPECT_EQ(prefs.GetInt(game::LocalDataManager::kFactoryUnlockedKey, 0), 2);

    // Asking for a factory that is already open changes nothing, so the count stays in step with
    // the list of open factories.
    manager->DebugUnlockFactory(1);
    EXPECT_EQ(manager->factoryUnlocked, 2);

    // Out of order: factory 4 joins the list at position 2, so the switch to "4" finds no such
    // position and the current factory stays.
    manager->DebugUnlockFactory(4);
    EXPECT_EQ(manager->factoryUnlocked, 3);
    ASSERT_EQ(manager->openFactorys.size(), 3u);
    EXPECT_EQ(manager->openFactorys[2], Factory(4));
    EXPECT_EQ(manager->currFactory, Factory(1));

    manager->DebugUnlockFactory(6);  // no such factory
    EXPECT_EQ(manager->factoryUnlocked, 3);
}

TEST_F(GameplayManagerTest, IsActiveFactoryIsTheFactoryOnScreen) {
    manager->openFactorys = {Factory(0), Factory(1)};
    // Being open is not enough: no switch has happened yet, so there is no current factory to
    // match.
    EXPECT_FALSE(GameplayManager::IsActiveFactory(Factory(0)));
    manager->SwitchFactory(1, false, false);
    EXPECT_TRUE(GameplayManager::IsActiveFactory(Factory(1)));
    EXPECT_FALSE(GameplayManager::IsActiveFactory(Factory(0)));
}

TEST_F(GameplayManagerTest, ClicksAndThievesPulseOnlyWithVibrationOn) {
    GameplayManager::OnButtonClick();
    GameplayManager::OnThiefSteal();
    EXPECT_EQ(haptics.Count(services::HapticPulse::Selection), 1);
    EXPECT_EQ(haptics.Count(services::HapticPulse::Warning), 1);
    game::GlobalClass::VibrationVoulme = false;
    GameplayManager::OnButtonClick();
    GameplayManager::OnThiefSteal();
    // Still the two pulses from before the switch-off. The whole list is counted, so a pulse of
    // some other kind would show up as well.
    EXPECT_EQ(haptics.Pulses().size(), 2u);
}

}  // namespace
