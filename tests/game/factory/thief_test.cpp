// Thieves at a loading bay: how often the watch sends one for the bay's fill, what a thief takes
// (the newest packages, counted as lost), the tap that stops it, the cap of four, the guard offer
// of the HUD, and what a thief of a factory off screen does not make heard or felt.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_clip_library.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/recording_audio_device.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/particles/particle_system.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/scene/world_facilities.h"
#include "engine/support/log_capture.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_thief.h"
#include "game/factory/package.h"
#include "game/factory/security_offer.h"
#include "game/factory/thief_route.h"
#include "game/support/asset_world.h"
#include "game/world/audio_manager.h"
#include "game/world/game_object_pool.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "game/world/pooled_particle_system.h"
#include "game/world/touch_script.h"
#include "services/haptics/recording_haptics.h"

namespace {

using engine::Node;
using engine::Vec3;
using game::LoadingArea;
using game::LoadingThief;
using game::Package;
using game::ThiefState;

// A factory with an empty output calculation, so that the thief tests work with the counters and
// the guard duty of the base class alone.
class TestFactory : public game::FactoryBase {
  public:
    void UpdateOutput() override {}
};

// The HUD's offer, counting the times it is asked.
class CountingOffer final : public game::SecurityOffer {
  public:
    // The offer is registered for exactly as long as it lives. Copying is forbidden because a copy
    // would not be registered, yet its destructor would still call Unregister.
    CountingOffer() { Register(this); }
    ~CountingOffer() { Unregister(this); }
    CountingOffer(const CountingOffer&) = delete;
    CountingOffer& operator=(const CountingOffer&) = delete;
    void ShowSecurityGO() override { ++shown; }
    int shown = 0;
};

// A factory site with the real bay prefab, the game manager and its pools of packages, thieves,
// puffs and guards, on the virtual clock.
class ThiefSite : public gametest::AssetWorld {
  public:
    ThiefSite() : AssetWorld(11) {
        game::GameServices::Get().haptics = &haptics;

        manager = world.CreateNode("GameplayManager")->AddComponent<game::GameplayManager>();
        // The pool holds more packages than the fullest bay used here, which stores 120, so
        // filling never runs it dry.
        packagePool = MakePool("Package", "prefabs/package.json", 130);
        manager->packagePool = packagePool;
        // Six thieves are available although at most four may be out. The test of the limit thus
        // meets the watch's own cap and not an empty pool.
        manager->thiefPool = MakePool("Thief", "prefabs/thief.json", 6);
        manager->thiefParticlePool = MakePool("ThiefPuff", "prefabs/thief_puff.json", 4);
        manager->securityPool = MakePool("Security", "prefabs/security_guard.json", 2);

        Node* site = world.CreateNode("Factory");
        // The site is switched off while its children are put together and switched on once the
        // bay is in place, so the factory does not become active with only part of its tree.
        site->SetActive(false);
        factory = site->AddComponent<TestFactory>();
        world.CreateNode("Model", site);
        world.CreateNode("Placeholder", site);
        Node* bayNode = world.Instantiate("prefabs/loading_bay.json", site);
        EXPECT_NE(bayNode, nullptr) << log.text();
        site->SetActive(true);
        bay = bayNode != nullptr ? bayNode->GetComponent<LoadingArea>() : nullptr;
        factory->thisLoadingArea = bay;
        // The watch sends a thief only when more than this number is stored, so with 0 a single
        // package is enough. Tests of the minimum set their own value.
        bay->minCountForThief = 0;
    }
    ~ThiefSite() {
        // A test may make its own local audio device and clip library the current ones. Clearing
        // both here keeps the next test from reaching them through a stale pointer.
        engine::AudioDevice::SetCurrent(nullptr);
        engine::AudioClipLibrary::SetCurrent(nullptr);
    }

    // A factory counts as on screen when the manager names it as the current one. Until this is
    // called the tests run with the factory off screen.
    void ShowFactory() { manager->currFactory = factory; }

    // Stores `count` packages and gives them back in the order they were stored.
    std::vector<Package*> Fill(int count) {
        std::vector<Package*> stored;
        for (int i = 0; i < count; ++i) {
            Package* p = packagePool->GetInstance(Vec3(0.f))->GetComponent<Package>();
            // Packages go straight into the bay without a belt or worker. When the bay starts
            // empty, entry i of the result lies in storage slot i, which the theft tests use to
            // tell new packages from old.
            bay->PlacePackageOnLoadingArea(p);
            stored.push_back(p);
        }
        return stored;
    }

    // Null unless exactly one thief is in play, so callers check it before use and notice both a
    // thief that did not come and one left over from an earlier step.
    LoadingThief* OnlyThief() const { return bay->thiefList.size() == 1 ? bay->thiefList[0] : nullptr; }
    std::size_t Out(const game::GameObjectPool* pool) const { return pool->totalCount() - pool->freeCount(); }

    testsupport::LogCapture log;
    services::RecordingHaptics haptics;
    game::GameplayManager* manager = nullptr;
    game::GameObjectPool* packagePool = nullptr;
    TestFactory* factory = nullptr;
    LoadingArea* bay = nullptr;
};

// Each test of this fixture gets a fresh site. Tests that need several sites, one for each fill,
// are plain tests that build a ThiefSite in their loop.
class Thieves : public ::testing::Test, public ThiefSite {};

TEST_F(Thieves, TheWaitBeforeTheNextCheckShortensAsTheBayFills) {
    struct Case {
        int stored;
        double seconds;
    };
    for (const Case c : {Case{0, 120}, Case{7, 120}, Case{8, 80}, Case{24, 80}, Case{25, 40}, Case{49, 40},
                         Case{50, 20}, Case{120, 20}}) {
        // Only the stored count is set, with no packages behind it, because the wait depends on
        // that number alone. The pairs stand on both sides of each step: 80 s from 8 stored, 40 s
        // from 25 and 20 s from 50.
        bay->currStorageIndex = c.stored;
        EXPECT_EQ(bay->GetTimerForPacakge().seconds, c.seconds) << c.stored << " stored";
    }
}

// The watch chooses its wait when the wait begins: the first thief comes one wait after the bay
// starts, for the fill at that moment.
TEST(ThiefWatch, TheFirstThiefComesOneWaitAfterTheBayStarts) {
    struct Case {
        int stored;
        double seconds;
    };
    for (const Case c : {Case{5, 120}, Case{30, 40}, Case{60, 20}}) {
        SCOPED_TRACE(c.stored);
        ThiefSite site;
        site.Fill(c.stored);
        // The bay is filled before the watch starts, since the first wait is chosen at that
        // moment. With 30 stored it is 40 s: no thief at 39.9 s, one at 40.1 s.
        site.bay->InitLoading();
        site.runner.RunFor(c.seconds - 0.1);
        EXPECT_EQ(site.bay->thiefCount, 0);
        site.runner.RunFor(0.2);
        EXPECT_EQ(site.bay->thiefCount, 1);
    }
}

TEST_F(Thieves, NoThiefComesWhileNoMoreThanTheMinimumIsStored) {
    bay->minCountForThief = 10;
    Fill(10);
    bay->InitLoading();
    // Ten stored means 80 s waits, so several checks pass in this time. None sends a thief,
    // because the count must be above the minimum and not merely equal to it.
    runner.RunFor(400.0);
    EXPECT_EQ(bay->thiefCount, 0);
    EXPECT_EQ(Out(manager->thiefPool), 0u);
    Fill(1);
    runner.RunFor(81.0);  // eleven stored: an 80 s wait
    EXPECT_EQ(Out(manager->thiefPool), 1u);
}

TEST_F(Thieves, NoThiefComesWhileAGuidedLessonOwnsTheScreen) {
    game::GlobalClass::isTutorialActive = true;
    Fill(60);
    bay->InitLoading();
    runner.RunFor(100.0);  // five 20 s waits
    EXPECT_EQ(Out(manager->thiefPool), 0u);
    game::GlobalClass::isTutorialActive = false;
    // The watch kept its rhythm during the lesson and only held the thieves back, so the first one
    // comes at the end of the next ordinary 20 s wait.
    runner.RunFor(20.5);
    EXPECT_EQ(Out(manager->thiefPool), 1u);
}

// Over half an hour the bay is kept at one fill (topped up every second): the fuller it is, the
// more thieves come and the more is stolen.
TEST(ThiefWatch, TheftsComeMoreOftenTheFullerTheBayIsKept) {
    std::vector<std::int64_t> stolen;
    // One fill for each length of wait. A theft of up to 3 packages does not push any of them into
    // the next lower band, for example 40 falls to 37 at worst, so the wait stays the same even
    // before the bay is topped up.
    for (int fill : {6, 20, 40, 90}) {
        ThiefSite site;
        site.Fill(fill);
        site.bay->InitLoading();
        for (int s = 0; s < 1800; ++s) {
            site.runner.RunFor(1.0);
            const int missing = fill - site.bay->currStorageIndex;
            if (missing > 0) {
                site.Fill(missing);
            }
        }
        const game::FactoryCounters& counted = site.factory->counters;
        stolen.push_back(counted.packagesStolen);
        EXPECT_EQ(counted.packagesLost, counted.packagesStolen) << fill;
    }
    // 120 s, 80 s, 40 s and 20 s between thieves: 15, 22, 45 and 90 visits of 2 or 3 packages.
    EXPECT_GE(stolen[0], 2 * 14);
    // Half an hour holds 1800 / 120 = 15 waits. The upper bound is 15 visits of 3 packages; the
    // lower one counts 14 visits of 2, because the last thief is sent right at the end and may not
    // reach the bay in time. The 89 for the fullest bay follows from 90 waits in the same way.
    EXPECT_LE(stolen[0], 3 * 15);
    EXPECT_LT(stolen[0], stolen[1]);
    EXPECT_LT(stolen[1], stolen[2]);
    EXPECT_LT(stolen[2], stolen[3]);
    EXPECT_GE(stolen[3], 2 * 89);
}

TEST_F(Thieves, AThiefTakesTheNewestPackagesWhichAreLost) {
    ShowFactory();
    const std::vector<Package*> stored = Fill(8);
    // SpawnThief sends a thief at once, without waiting for the watch.
    bay->SpawnThief(true);
    LoadingThief* thief = OnlyThief();
    ASSERT_NE(thief, nullptr);
    EXPECT_EQ(bay->thiefCount, 1);
    // How many packages it wants is settled when it is sent. The number is read now because
    // packageCount counts down to 0 as the thief loads up.
    const int loot = thief->packageCount;
    ASSERT_TRUE(loot == 2 || loot == 3) << loot;
    EXPECT_EQ(thief->thisState, ThiefState::ToLoadingArea);
    EXPECT_EQ(thief->node().position(), thief->thiefRoute->Point(0));

    ASSERT_TRUE(RunUntil([&] { return thief->thisState == ThiefState::ToEscapePos; }, 30.0));
    EXPECT_EQ(bay->currStorageIndex, 8 - loot);
    ASSERT_EQ(static_cast<int>(thief->thisPackageList.size()), loot);
    for (int k = 0; k < loot; ++k) {
        Package* p = thief->thisPackageList[static_cast<std::size_t>(k)];
        // With 8 stored, the thief's first package is number 7, the next number 6, and so on down.
        // The bay is emptied from the end, so the remaining slots stay filled without a gap.
        EXPECT_EQ(p, stored[static_cast<std::size_t>(7 - k)]) << "the newest first";
        EXPECT_TRUE(p->node().IsChildOf(*thief->packagePos));
        EXPECT_FALSE(p->isMoving);
    }
    // The loss is booked when the packages are taken, not when the thief gets away. That is why
    // stopping it on the way out does not bring them back, and why the count must be unchanged
    // after its exit.
    EXPECT_EQ(factory->counters.packagesStolen, loot);
    EXPECT_EQ(factory->counters.packagesLost, loot);
    EXPECT_EQ(thief->packageCount, 0);
    // The older packages stay where they were.
    for (int i = 0; i < 8 - loot; ++i) {
        EXPECT_EQ(bay->loadingStorageList[static_cast<std::size_t>(i)].packageRef,
                  stored[static_cast<std::size_t>(i)]);
    }

    // It walks off to the route's last point and leaves play with its loot.
    const Vec3 exit = thief->thiefRoute->Point(thief->thiefRoute->PointCount() - 1);
    ASSERT_TRUE(RunUntil([&] { return !thief->isActive; }, 30.0));
    EXPECT_LT(glm::length(thief->node().position() - exit), 0.01f);
    EXPECT_EQ(bay->thiefCount, 0);
    EXPECT_TRUE(bay->thiefList.empty());
    EXPECT_EQ(Out(manager->thiefPool), 0u);
    // The stolen packages go back to the pool together with the thief; only those still stored in
    // the bay remain out. If they stayed out, the pool would shrink with every theft.
    EXPECT_EQ(Out(packagePool), static_cast<std::size_t>(8 - loot));
    for (int k = 0; k < loot; ++k) {
        EXPECT_FALSE(stored[static_cast<std::size_t>(7 - k)]->node().activeSelf());
    }
    EXPECT_EQ(factory->counters.packagesLost, loot);  // counted once
}

TEST_F(Thieves, AThiefAtANearlyEmptyBayTakesWhatThereIs) {
    for (int count : {1, 0}) {
        SCOPED_TRACE(count);
        // Both rounds share one site, so the counters are cleared between them. The first round
        // leaves the bay empty, which is what the second, with nothing added, needs.
        factory->counters = game::FactoryCounters{};
        Fill(count);
        bay->SpawnThief(true);
        LoadingThief* thief = OnlyThief();
        ASSERT_NE(thief, nullptr);
        // The thief wants 2 or 3 packages but finds fewer. It must give up on the rest and leave;
        // if it waited for its full load, it would stand at the bay and this would time out.
        ASSERT_TRUE(RunUntil([&] { return thief->thisState == ThiefState::ToEscapePos; }, 30.0));
        EXPECT_EQ(static_cast<int>(thief->thisPackageList.size()), count);
        EXPECT_EQ(bay->currStorageIndex, 0);
        EXPECT_EQ(factory->counters.packagesLost, count);
        ASSERT_TRUE(RunUntil([&] { return !thief->isActive; }, 30.0));
        EXPECT_EQ(bay->thiefCount, 0);
    }
}

TEST_F(Thieves, ATappedThiefIsGoneWithAPuffAndTakesItsLootWithIt) {
    ShowFactory();
    Fill(6);
    // Tapped on its way in: nothing is lost.
    bay->SpawnThief(true);
    LoadingThief* thief = OnlyThief();
    ASSERT_NE(thief, nullptr);
    runner.RunFor(0.5);
    ASSERT_TRUE(thief->isActive);
    const Vec3 where = thief->node().position();
    // The touch is placed directly in the shared state, and the thief finds its own node there in
    // one of the next frames. It clears the entry when it reacts, so the same touch cannot act
    // twice.
    game::TouchScript::TouchingObject = &thief->node();
    runner.RunFrames(2);
    EXPECT_FALSE(thief->isActive);
    EXPECT_EQ(game::TouchScript::TouchingObject, nullptr);
    EXPECT_EQ(bay->thiefCount, 0);
    EXPECT_EQ(Out(manager->thiefPool), 0u);
    EXPECT_EQ(bay->currStorageIndex, 6);
    EXPECT_EQ(factory->counters.packagesLost, 0);
    ASSERT_EQ(Out(manager->thiefParticlePool), 1u);
    engine::Node* puff = nullptr;
    // The pool keeps its puffs as children and switches off the ones not in use, so the one active
    // child is the puff just played.
    for (std::size_t i = 0; i < manager->thiefParticlePool->node().childCount(); ++i) {
        Node* c = manager->thiefParticlePool->node().GetChild(i);
        if (c->activeSelf()) {
            puff = c;
        }
    }
    ASSERT_NE(puff, nullptr);
    // The position was read before the tap was handled, and the thief may walk a little further in
    // those frames, hence the wide tolerance.
    EXPECT_LT(glm::length(puff->position() - where), 0.5f);
    EXPECT_TRUE(puff->GetComponent<engine::ParticleSystem>()->isPlaying());
    runner.RunFor(2.0);
    EXPECT_EQ(Out(manager->thiefParticlePool), 0u) << "the puff goes back once played";

    // Tapped on its way out: its loot is lost all the same.
    bay->SpawnThief(true);
    thief = OnlyThief();
    ASSERT_NE(thief, nullptr);
    ASSERT_TRUE(RunUntil([&] { return thief->thisState == ThiefState::ToEscapePos; }, 30.0));
    const auto loot = static_cast<std::int64_t>(thief->thisPackageList.size());
    EXPECT_GE(loot, 2);
    game::TouchScript::TouchingObject = &thief->node();
    runner.RunFrames(2);
    EXPECT_FALSE(thief->isActive);
    EXPECT_EQ(factory->counters.packagesLost, loot);
    // The bay held all six again before this thief came, since the first one took nothing. The
    // packages it carried are not put back when it is stopped.
    EXPECT_EQ(bay->currStorageIndex, 6 - loot);
    EXPECT_EQ(Out(packagePool), static_cast<std::size_t>(6 - loot));
}

TEST_F(Thieves, TheWatchSendsNoFifthThiefAndAThiefLeavingMakesRoom) {
    Fill(120);
    bay->InitLoading();
    // Thieves that stand still stay in play.
    runner.SetAfterFrame([this](engine::World&) {
        for (LoadingThief* t : bay->thiefList) {
            // The speed is set to zero after every frame, so thieves sent later are caught as
            // well. They never reach the bay, which stays at 120 stored and keeps the watch on its
            // 20 s wait.
            t->thiefSpeed = 0.f;
        }
    });
    // Ten waits of 20 s pass, but only the first four bring a thief. The following 120 s add six
    // more checks without any effect.
    runner.RunFor(200.0);
    EXPECT_EQ(bay->thiefCount, 4);
    EXPECT_EQ(bay->thiefList.size(), 4u);
    runner.RunFor(120.0);
    EXPECT_EQ(bay->thiefCount, 4);
    bay->thiefList.front()->KillThief();
    EXPECT_EQ(bay->thiefCount, 3);
    // The watch goes on checking while the limit is reached, so any 20 s contain a check, and the
    // free place is taken at the next one.
    runner.RunFor(20.0);
    EXPECT_EQ(bay->thiefCount, 4);
}

TEST_F(Thieves, AThiefSentToTheFactoryOnScreenMakesTheHudOfferTheGuard) {
    CountingOffer offer;
    Fill(30);
    bay->SpawnThief(false);  // another factory is on screen
    EXPECT_EQ(offer.shown, 0);
    ShowFactory();
    bay->SpawnThief(false);
    EXPECT_EQ(offer.shown, 1);
    bay->SpawnThief(true);  // the tutorial's thief: no offer
    EXPECT_EQ(offer.shown, 1);
    // The offer does not decide whether a thief comes: all three are in play, though only one led
    // to an offer.
    EXPECT_EQ(bay->thiefCount, 3);
}

TEST_F(Thieves, AThiefOffScreenStealsSilently) {
    engine::AudioClipLibrary library{std::filesystem::path(BELTBAY_SOURCE_ASSETS)};
    engine::RecordingAudioDevice device;
    // The library and the device are made current before the audio manager exists and before its
    // clip is loaded from that library.
    engine::AudioClipLibrary::SetCurrent(&library);
    engine::AudioDevice::SetCurrent(&device);
    auto* audio = world.CreateNode("Audio")->AddComponent<game::AudioManager>();
    audio->thiefSoundClip = library.Load("sfx/thief_alarm");
    Fill(20);
    struct Case {
        bool onScreen;
        bool tutorialShown;
        bool heard;
    };
    // Being on screen decides about the laugh and the vibration, with one warning pulse for each
    // package taken. The alarm also needs isThiefTutShown to be false, so the third case is felt
    // and seen to laugh but not heard.
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{true, true, false}}) {
        SCOPED_TRACE(c.onScreen);
        manager->currFactory = c.onScreen ? factory : nullptr;
        game::GlobalClass::isThiefTutShown = c.tutorialShown;
        // Calls recorded in the round before would count towards this one, so both recorders are
        // emptied before the thief is sent.
        device.ClearCalls();
        haptics.Clear();
        bay->SpawnThief(true);
        LoadingThief* thief = OnlyThief();
        ASSERT_NE(thief, nullptr);
        ASSERT_TRUE(RunUntil([&] { return thief->thisState == ThiefState::ToEscapePos; }, 30.0));
        const auto loot = static_cast<int>(thief->thisPackageList.size());
        EXPECT_EQ(device.CountPlays("sfx/thief_alarm") > 0, c.heard);
        EXPECT_EQ(haptics.Count(services::HapticPulse::Warning), c.onScreen ? loot : 0);
        EXPECT_EQ(thief->laughParticle->isPlaying(), c.onScreen);
        // The thief is taken out of play before the next round; otherwise two would be in the
        // bay's list and OnlyThief would return null. The 20 packages are enough for three thefts
        // of at most 3 each.
        thief->Release();
    }
}

// A hired guard removes every thief at once, keeps new ones away for HireSecurity_Duration seconds
// though the bay is full, and goes back to its pool when the duty ends; then thieves come again.
TEST_F(Thieves, AGuardRemovesEveryThiefAndKeepsThemAwayForItsDuty) {
    manager->gameData.HireSecurity_Duration = 90;
    ShowFactory();
    Fill(120);
    bay->InitLoading();
    for (int i = 0; i < 3; ++i) {
        bay->SpawnThief(true);
    }
    runner.RunFor(0.5);
    ASSERT_EQ(bay->thiefCount, 3);
    // The list is copied because hiring the guard empties the bay's own. The thieves themselves
    // belong to the pool, so the copied pointers can still be read afterwards.
    std::vector<LoadingThief*> thieves = bay->thiefList;

    factory->HireSecurity();
    EXPECT_TRUE(bay->isHireSecurity);
    EXPECT_EQ(bay->thiefCount, 0);
    EXPECT_TRUE(bay->thiefList.empty());
    for (const LoadingThief* t : thieves) {
        EXPECT_FALSE(t->isActive);
    }
    EXPECT_EQ(Out(manager->thiefPool), 0u);
    EXPECT_EQ(Out(manager->thiefParticlePool), 3u) << "a puff for each";
    ASSERT_NE(bay->securityGO, nullptr);
    EXPECT_TRUE(bay->securityGO->activeInHierarchy());
    EXPECT_LT(glm::length(bay->securityGO->position() - bay->node().position()), 1e-3f);
    EXPECT_EQ(Out(manager->securityPool), 1u);

    // On duty: the watch's 20 s checks send no one and nothing is stolen.
    runner.RunFor(89.0);
    EXPECT_EQ(Out(manager->thiefPool), 0u);
    EXPECT_EQ(factory->counters.packagesStolen, 0);
    EXPECT_EQ(bay->currStorageIndex, 120);
    EXPECT_TRUE(bay->isHireSecurity);

    runner.RunFor(1.5);  // the duty ends at 90 s
    EXPECT_FALSE(bay->isHireSecurity);
    EXPECT_FALSE(factory->isHireSecurityActive);
    EXPECT_EQ(bay->securityGO, nullptr);
    EXPECT_EQ(Out(manager->securityPool), 0u);
    // The bay still holds 120, so the next check is at most 20 s away. The remaining time lets the
    // thief walk to the bay, because the counter moves only when it takes something.
    ASSERT_TRUE(RunUntil([&] { return factory->counters.packagesStolen > 0; }, 30.0)) << "thieves come again";
}

TEST_F(Thieves, TheThiefPrefabsLoadWithTheirParts) {
    Node* root = world.Instantiate("prefabs/thief.json");
    ASSERT_NE(root, nullptr) << log.text();
    auto* thief = root->GetComponent<LoadingThief>();
    ASSERT_NE(thief, nullptr);
    EXPECT_TRUE(thief->packagePos->IsChildOf(*root));
    ASSERT_NE(thief->laughParticle, nullptr);
    EXPECT_GT(thief->thiefSpeed, 0.f);
    EXPECT_NE(root->GetComponent<engine::BoxCollider>(), nullptr) << "taps find the thief";
    for (const char* file : {"prefabs/thief.json", "prefabs/security_guard.json"}) {
        Node* figure = world.Instantiate(file);
        ASSERT_NE(figure, nullptr) << file;
        std::vector<engine::MeshRenderer*> renderers;
        figure->GetComponentsInChildren(renderers);
        EXPECT_GE(renderers.size(), 4u) << file;
        for (const engine::MeshRenderer* r : renderers) {
            // Searching backwards from position 0 can match only at the very start, so the result
            // is 0 exactly when the material name begins with worker_shirt.
            EXPECT_NE(r->materialName().rfind("worker_shirt", 0), 0u) << file << ": not dressed as a worker";
        }
    }
    Node* puff = world.Instantiate("prefabs/thief_puff.json");
    ASSERT_NE(puff, nullptr);
    EXPECT_NE(puff->GetComponent<game::PooledParticleSystem>(), nullptr);
    // Every route of the bay has a way in, a point at the bay and a way out.
    EXPECT_EQ(bay->thiefRoute.size(), 2u);
    for (const game::ThiefRoute* route : bay->thiefRoute) {
        EXPECT_GE(route->PointCount(), 3);
    }
    // The log belongs to the site and is there before its pools and bay are built, so this also
    // covers materials of the prefabs loaded during set-up.
    EXPECT_EQ(log.text().find("no material named"), std::string::npos) << log.text();
}

}  // namespace
