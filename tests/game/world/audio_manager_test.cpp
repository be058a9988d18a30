// Music and sound effects: the music switch, the effects and their one-shot objects, the fade.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/support/log_capture.h"

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_clip_library.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/recording_audio_device.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/world.h"
#include "game/director/game_components.h"
#include "game/world/audio_manager.h"
#include "game/world/audio_source_3d.h"
#include "game/world/global_class.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioCall;
using engine::AudioSource;
using game::AudioManager;
using game::AudioSource3D;
using game::GlobalClass;
using Kind = AudioCall::Kind;

// Loads the manager from a small scene file, so the tests also cover how its fields are set from a
// scene, and records what reaches the audio device. The clips come from the game's real assets, so
// the tests work with each clip's own length instead of fixed times.
class AudioManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Library and device are reached through global pointers, so both are set before the scene
        // creates components that use them.
        engine::AudioClipLibrary::SetCurrent(&library);
        engine::AudioDevice::SetCurrent(&device);
        // The process number and the test's name keep tests that run at the same time from
        // overwriting each other's scene file.
        dir = fs::temp_directory_path() / ("beltbay-audio-manager-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // completely written before the scene is loaded. The AudioSource on the manager's node is
        // the one that becomes its music player.
        std::ofstream(dir / "scene.json") << R"({"nodes": [
            {"name": "Audio", "components": [
                {"type": "AudioSource"},
                {"type": "AudioManager", "menuBg": "music/background", "mouseDownClip": "sfx/button_click",
                 "packageSoundclip": "sfx/package_placed", "transSoundClip": "sfx/money_transaction",
                 "thiefSoundClip": "sfx/thief_alarm", "factoryUnlockSoundclip": "sfx/factory_unlock"}]}]})";
        assets = std::make_unique<engine::AssetStore>(dir);
        game::RegisterGameComponents(registry);
        world = std::make_unique<engine::World>(5);
        world->SetAssets(assets.get());
        world->SetRegistry(&registry);
        // Assets, registry and scene list must all be in place before LoadSceneNow, whose 0 is the
        // position in this list.
        world->SetSceneList({"scene.json"});
        ASSERT_TRUE(world->LoadSceneNow(0));
        manager = AudioManager::instance();
        ASSERT_NE(manager, nullptr);
    }
    // The world goes first, while the device and the library its components use are still current;
    // then the global pointers are cleared, before the objects they point to are destroyed.
    void TearDown() override {
        world.reset();
        engine::AudioDevice::SetCurrent(nullptr);
        engine::AudioClipLibrary::SetCurrent(nullptr);
        fs::remove_all(dir);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->Step(1.0 / 60.0);
        }
    }
    // Frames until `seconds` of real time have passed.
    void RealSeconds(double seconds) {
        // Uses unscaled time, so it also ends while the game is paused. It stops at the first
        // frame that reaches the target and can overshoot by almost one frame.
        const double until = world->time().unscaledTime() + seconds;
        while (world->time().unscaledTime() < until) {
            world->Step(1.0 / 60.0);
        }
    }
    // Sound objects that have played out stay under the root, switched off, to be used again. The
    // test for activeSelf leaves those out, so the result holds the sounds in progress.
    std::vector<engine::Node*> OneShots() const {
        std::vector<engine::Node*> out;
        for (std::size_t i = 0; i < world->root().childCount(); ++i) {
            engine::Node* n = world->root().GetChild(i);
            if (n->name() == "OneShotAudio" && !n->isDestroyed() && n->activeSelf()) {
                out.push_back(n);
            }
        }
        return out;
    }
    // The pointers lead into the device's own list of calls, so use them before more calls are
    // recorded or cleared. The tests ask for a fresh list instead of keeping an old one.
    std::vector<const AudioCall*> Plays() const {
        std::vector<const AudioCall*> out;
        for (const auto& c : device.calls()) {
            if (c.kind == Kind::Play) {
                out.push_back(&c);
            }
        }
        return out;
    }

    // The world is declared after everything it uses, so even without the explicit reset in
    // TearDown it would be destroyed before the assets, the registry and the device.
    engine::AudioClipLibrary library{fs::path(BELTBAY_SOURCE_ASSETS)};
    engine::RecordingAudioDevice device;
    engine::ComponentRegistry registry;
    fs::path dir;
    std::unique_ptr<engine::AssetStore> assets;
    std::unique_ptr<engine::World> world;
    AudioManager* manager = nullptr;
};

TEST_F(AudioManagerTest, TheSceneSetsTheClipsAndTheMusicPlayerIsTheManagersSource) {
    EXPECT_EQ(manager->menuBg.name(), "music/background");
    EXPECT_EQ(manager->mouseDownClip.name(), "sfx/button_click");
    EXPECT_EQ(manager->packageSoundclip.name(), "sfx/package_placed");
    EXPECT_EQ(manager->transSoundClip.name(), "sfx/money_transaction");
    EXPECT_EQ(manager->thiefSoundClip.name(), "sfx/thief_alarm");
    EXPECT_EQ(manager->factoryUnlockSoundclip.name(), "sfx/factory_unlock");
    EXPECT_EQ(manager->BgSource, manager->node().GetComponent<AudioSource>());
    EXPECT_FLOAT_EQ(manager->currBGVol, 1.f);
    EXPECT_TRUE(device.calls().empty());  // nothing plays before the game starts the music
}

TEST_F(AudioManagerTest, MusicStartsLoopingWhenTheSettingIsOn) {
    manager->OnMenuLoad();
    const auto plays = Plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]->clip, manager->menuBg);
    EXPECT_TRUE(plays[0]->settings.loop);
    EXPECT_FLOAT_EQ(plays[0]->settings.volume, 1.f);
    EXPECT_FLOAT_EQ(plays[0]->settings.spatialBlend, 0.f);
    // Two and a half lengths lie well beyond the first repeat; music started without looping would
    // have ended by then.
    RealSeconds(manager->menuBg.length() * 2.5);
    EXPECT_TRUE(manager->BgSource->isPlaying());
    // Asking again while it plays does not restart it.
    manager->PlayMuteBG();
    EXPECT_EQ(Plays().size(), 1u);
}

TEST_F(AudioManagerTest, MusicStaysSilentWhenTheSettingIsOff) {
    // Turning music on takes the value 1 exactly. Other numbers, even a positive 2, leave it
    // silent, so the setting is not a volume to be scaled.
    for (int setting : {0, 2, -1}) {
        GlobalClass::MusicVoulme = setting;
        manager->OnMenuLoad();
        EXPECT_TRUE(Plays().empty()) << setting;
        EXPECT_FALSE(manager->BgSource->isPlaying()) << setting;
        EXPECT_FLOAT_EQ(manager->BgSource->volume(), 0.f) << setting;
    }
}

TEST_F(AudioManagerTest, TurningMusicOffStopsItAndOnRestartsItFromTheBeginning) {
    manager->OnMenuLoad();
    // Kept to tell a restart from a resume: a new start gets a new voice.
    const engine::VoiceId first = manager->BgSource->voice();
    // Lets the music run for 1.5 seconds, so that there is a position it could wrongly be resumed
    // from.
    Frames(90);

    GlobalClass::MusicVoulme = 0;
    // PlayMuteBG serves both directions: it reads the setting and then stops or starts the music.
    // Changing the setting alone does nothing, so this call has to follow each change.
    manager->PlayMuteBG();
    EXPECT_FALSE(manager->BgSource->isPlaying());
    EXPECT_FALSE(device.IsPlaying(first));
    EXPECT_FLOAT_EQ(manager->BgSource->volume(), 0.f);

    GlobalClass::MusicVoulme = 1;
    manager->PlayMuteBG();
    EXPECT_TRUE(manager->BgSource->isPlaying());
    const auto plays = Plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_NE(plays[1]->voice, first);  // a new start, not a resume
    EXPECT_TRUE(plays[1]->settings.loop);
    EXPECT_FLOAT_EQ(plays[1]->settings.volume, 1.f);
    EXPECT_EQ(plays[1]->clip, manager->menuBg);
}

TEST_F(AudioManagerTest, EachEffectPlaysItsClipOnceIn2DAtTheSoundSetting) {
    struct Case {
        std::function<void(AudioManager&)> play;
        const char* clip;
    };
    const Case cases[] = {
        {[](AudioManager& m) { m.PlayMouseClickSound(); }, "sfx/button_click"},
        {[](AudioManager& m) { m.PlayTransSoundClip(); }, "sfx/money_transaction"},
        {[](AudioManager& m) { m.PlayOnFactoryUnlockSoundClip(); }, "sfx/factory_unlock"},
        {[](AudioManager& m) { m.PlayThiefSoundClip(); }, "sfx/thief_alarm"},
        {[](AudioManager& m) { m.PlayPackageSoundClip(); }, "sfx/package_placed"},
    };
    // For effects the setting is used as the volume itself. At 0 the sound is still started and
    // recorded, at volume 0, whereas the music is not started at all.
    for (int setting : {1, 0}) {
        GlobalClass::SoundVoulme = setting;
        for (const Case& c : cases) {
            // Drops the calls of the previous case, so that the single play found below belongs to
            // this effect.
            device.ClearCalls();
            c.play(*manager);
            const auto plays = Plays();
            ASSERT_EQ(plays.size(), 1u) << c.clip;
            EXPECT_EQ(plays[0]->clip.name(), c.clip);
            EXPECT_FALSE(plays[0]->settings.loop) << c.clip;
            EXPECT_FLOAT_EQ(plays[0]->settings.volume, static_cast<float>(setting)) << c.clip;
            EXPECT_FLOAT_EQ(plays[0]->settings.spatialBlend, 0.f) << c.clip;
            // Even silent, the effect has its one-shot object, at the origin, for the clip's length.
            const auto shots = OneShots();
            ASSERT_EQ(shots.size(), 1u) << c.clip;
            EXPECT_EQ(shots[0]->position(), engine::Vec3(0.f));
            auto* source = shots[0]->GetComponent<AudioSource>();
            ASSERT_NE(source, nullptr);
            EXPECT_FLOAT_EQ(source->volume(), static_cast<float>(setting));
            const float length = source->clip().length();
            // The object must still be there shortly before the clip's end and be gone within
            // about a frame after it. That also leaves no sound over for the next case.
            RealSeconds(length - 0.05);
            EXPECT_EQ(OneShots().size(), 1u) << c.clip;
            EXPECT_TRUE(source->isPlaying()) << c.clip;
            RealSeconds(0.05 + 1.0 / 60.0);
            EXPECT_TRUE(OneShots().empty()) << c.clip;
        }
    }
}

TEST_F(AudioManagerTest, TwoEffectsInOneFrameBothPlayInFull) {
    manager->PlayMouseClickSound();
    manager->PlayMouseClickSound();
    const auto shots = OneShots();
    ASSERT_EQ(shots.size(), 2u);
    auto* a = shots[0]->GetComponent<AudioSource>();
    auto* b = shots[1]->GetComponent<AudioSource>();
    EXPECT_NE(a->voice(), b->voice());
    // The margin of 0.03 seconds is larger than the frame by which RealSeconds may overshoot,
    // about 0.017, so the clips cannot have ended yet. The next 0.05 seconds then carry the time
    // past their end.
    RealSeconds(manager->mouseDownClip.length() - 0.03);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_TRUE(b->isPlaying());
    EXPECT_EQ(device.playingCount(), 2u);
    RealSeconds(0.05);
    EXPECT_TRUE(OneShots().empty());
    // Both ended by themselves, not by being cut off.
    for (const auto& c : device.calls()) {
        EXPECT_NE(c.kind, Kind::Stop);
    }
}

TEST_F(AudioManagerTest, OneShotsOutliveAPausedGameOnlyAsLongAsTheirSound) {
    // With the game's time stopped, an object whose end was counted in game time would stay for
    // good, so its life has to be measured in real time.
    world->time().SetTimeScale(0.f);
    manager->PlayThiefSoundClip();
    ASSERT_EQ(OneShots().size(), 1u);
    RealSeconds(manager->thiefSoundClip.length() + 0.05);
    EXPECT_TRUE(OneShots().empty());
}

TEST_F(AudioManagerTest, RollOverPlaysNothing) {
    manager->PlayRollOverSound();
    EXPECT_TRUE(device.calls().empty());
    EXPECT_TRUE(OneShots().empty());
}

TEST_F(AudioManagerTest, FadeOutStepsTheMusicDownOverFiveFramesAndKeepsItPlaying) {
    manager->OnMenuLoad();
    manager->FadeOutBg();
    // The first value is read before any frame has run and is already 0.8: FadeOutBg takes its
    // first step of 0.2 at once. Four more frames bring the volume to 0, and the fifth must not
    // push it below.
    std::vector<float> volumes{manager->BgSource->volume()};
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        volumes.push_back(manager->BgSource->volume());
    }
    const std::vector<float> expected{0.8f, 0.6f, 0.4f, 0.2f, 0.f, 0.f};
    ASSERT_EQ(volumes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(volumes[i], expected[i], 1e-5f) << i;
    }
    EXPECT_TRUE(manager->BgSource->isPlaying());
    // Asks the device as well, since the fade has to reach the voice that is already sounding and
    // not just the source's own value.
    EXPECT_NEAR(device.SettingsOf(manager->BgSource->voice())->volume, 0.f, 1e-6f);
}

TEST_F(AudioManagerTest, PositionalOneShotsSoundFromTheirPoint) {
    // The arguments are the clip, the point and the volume. The source is returned so that a
    // caller can go on working with the sound.
    AudioSource* source = AudioSource3D::PlayClip3DAtPoint(manager->thiefSoundClip, {4.f, 0.f, -2.f}, 0.5f);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->node().name(), "OneShotAudio");
    EXPECT_EQ(source->node().position(), engine::Vec3(4.f, 0.f, -2.f));
    const auto plays = Plays();
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_FLOAT_EQ(plays[0]->settings.spatialBlend, 1.f);
    EXPECT_FLOAT_EQ(plays[0]->settings.volume, 0.5f);
    EXPECT_EQ(plays[0]->settings.position, engine::Vec3(4.f, 0.f, -2.f));

    // No clip, no object.
    EXPECT_EQ(AudioSource3D::PlayClip2D(engine::SoundClip(), 1.f), nullptr);
    // The one object counted is the positional sound from above, which has not ended because no
    // frame has run since. A call without a clip returns null, so callers that use the result must
    // check it.
    EXPECT_EQ(OneShots().size(), 1u);
}

TEST_F(AudioManagerTest, PlayedOutObjectsServeTheNextSoundsInsteadOfNewOnes) {
    // The scene made sound objects ready; playing does not add to the scene until they are all busy.
    const std::size_t children = world->root().childCount();
    AudioSource* first = AudioSource3D::PlayClip2D(manager->mouseDownClip, 1.f);
    AudioSource* second = AudioSource3D::PlayClip2D(manager->mouseDownClip, 1.f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(&first->node(), &second->node()) << "overlapping sounds have their own objects";
    // The objects made ready are already children of the root, so starting a sound only switches
    // one on and the number of children stays the same.
    EXPECT_EQ(world->root().childCount(), children);
    RealSeconds(manager->mouseDownClip.length() + 0.1);
    EXPECT_TRUE(OneShots().empty());

    // The played-out objects serve the next sounds, with the new sound's place and settings.
    AudioSource* a = AudioSource3D::PlayClip3DAtPoint(manager->packageSoundclip, {1.f, 2.f, 3.f}, 0.25f);
    AudioSource* b = AudioSource3D::PlayClip2D(manager->transSoundClip, 0.5f);
    // Which of the two objects serves which sound is left open; what counts is that both are used
    // again.
    EXPECT_TRUE((&a->node() == &first->node() || &a->node() == &second->node()));
    EXPECT_TRUE((&b->node() == &first->node() || &b->node() == &second->node()));
    EXPECT_EQ(a->node().position(), engine::Vec3(1.f, 2.f, 3.f));
    // An object may have served the other kind of sound before, so the blend is checked for both:
    // 1 for a sound at a point, 0 for a flat one.
    EXPECT_FLOAT_EQ(a->spatialBlend(), 1.f);
    EXPECT_FLOAT_EQ(b->spatialBlend(), 0.f);
    EXPECT_EQ(a->clip(), manager->packageSoundclip);
    EXPECT_TRUE(a->isPlaying());
    const auto plays = Plays();
    // The two clicks from the start are still in the list, so index 2 is the first sound played on
    // a reused object.
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_FLOAT_EQ(plays[2]->settings.volume, 0.25f);

    // Only a new peak of overlapping sounds makes one more object.
    for (std::size_t i = 2; i < AudioManager::kOneShotReserve; ++i) {
        AudioSource3D::PlayClip2D(manager->transSoundClip, 0.5f);
    }
    EXPECT_EQ(world->root().childCount(), children);
    AudioSource* extra = AudioSource3D::PlayClip2D(manager->transSoundClip, 0.5f);
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(extra->isPlaying());
    // With the reserve used up, a sound is not dropped and does not cut off another one; it gets a
    // new object under the root.
    EXPECT_EQ(world->root().childCount(), children + 1);
    EXPECT_EQ(OneShots().size(), AudioManager::kOneShotReserve + 1);
}

// Works without the fixture, because its scene supplies the source and the clips whose absence is
// tested here. The inner block ends the world before the device is taken away.
TEST(AudioManagerScene, MissingClipsAndSourceAreReportedAndTheRestWorks) {
    engine::RecordingAudioDevice device;
    engine::AudioDevice::SetCurrent(&device);
    {
        // Opened before the manager is added, since both reports are made while that happens and
        // the checks follow without a frame.
        testsupport::LogCapture log;
        engine::World world(9);
        engine::Node* n = world.CreateNode("Audio");
        auto* m = n->AddComponent<AudioManager>();
        ASSERT_NE(m->BgSource, nullptr);  // added, so the music has a player
        EXPECT_TRUE(log.Contains("no audio source"));
        EXPECT_TRUE(log.Contains("no clip for menuBg, mouseDownClip, packageSoundclip"));
        m->OnMenuLoad();
        m->PlayMouseClickSound();
        // With no clips set, neither the music nor the click may reach the device, and both calls
        // must return normally.
        EXPECT_TRUE(device.calls().empty());
        EXPECT_EQ(AudioManager::instance(), m);
    }
    engine::AudioDevice::SetCurrent(nullptr);
}

}  // namespace
