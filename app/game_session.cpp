/*
 * Takes parsed options through a whole run and turns the outcome into an exit code. Input is
 * checked first, so a bad argument ends the run before the world exists. The world is then built,
 * and an inner block holds the services, sound and helpers that depend on it, so they are
 * destroyed before it. Within that block the services are published before the first scene loads,
 * the headless or windowed loop runs, and the game is saved and measured while its objects are
 * alive. The report is written after the block has closed.
 */
#include "game_session.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app_services.h"
#include "engine/assets/asset_store.h"
#include "engine/audio/audio_clip_library.h"
#include "engine/audio/recording_audio_device.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/core/bounded_file.h"
#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/input/object_screen_resolver.h"
#include "engine/render/camera.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/engine_components.h"
#include "engine/scene/world.h"
#include "engine/scene/world_facilities.h"
#include "engine/ui/ui_event_system.h"
#include "game/director/ads_manager.h"
#include "game/director/application_pause.h"
#include "game/director/auto_player.h"
#include "game/director/economy_timeline.h"
#include "game/director/factory_report.h"
#include "game/director/factory_scenario.h"
#include "game/director/game_components.h"
#include "game/director/gameplay_manager.h"
#include "game/director/local_data_manager.h"
#include "game/director/r_config_manager.h"
#include "game/factory/factory_base.h"
#include "game/screens/loading_screen.h"
#include "game/screens/top_banner_ui.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "platform/sdl/sdl_audio_device.h"
#include "services/app/data_dir.h"
#include "services/app/data_dir_lock.h"
#include "services/prefs/sqlite_preference_store.h"
#include "services/remote_config/config_address.h"
#include "services/settings/settings.h"
#include "tracked_remote_config.h"
#include "window_runner.h"

namespace app {

namespace {

using Clock = std::chrono::steady_clock;

// A missing file, a wrong shape or a missing "scenes" array gives an empty list rather than an
// error. Entries that are not strings are skipped and the rest keep their order, so ["a", 3, "b"]
// yields a, b, and b moves up to position 1.
std::vector<std::string> ReadSceneList(engine::AssetStore& assets) {
    std::vector<std::string> scenes;
    const nlohmann::json* list = assets.LoadJson("scenes/scenes.json");
    if (list != nullptr && list->is_object() && list->contains("scenes") && (*list)["scenes"].is_array()) {
        for (const auto& s : (*list)["scenes"]) {
            if (s.is_string()) {
                scenes.push_back(s.get<std::string>());
            }
        }
    }
    return scenes;
}

// The settings file, the environment, then --config-url and the --set pairs. Nullopt (with a
// message) for a bad command-line value; faults of the file or the environment are logged by the
// settings and the run goes on with the values that were good.
std::optional<int> LoadSettings(const RunOptions& opt, const engine::AssetStore& assets,
                                services::Settings& settings) {
    // The sources are applied from the most general to the most specific, so the order of these
    // calls decides which value stands when several give the same key.
    settings.LoadFile(assets.root() / "config" / "settings.json");
    settings.ApplyEnvironment();
    if (!opt.configUrl.empty()) {
        // Checked before it is stored, so the message can name the option the player typed.
        if (!services::ParseConfigAddress(opt.configUrl)) {
            std::fprintf(stderr, "--config-url: not an http:// or https:// address\n");
            return kExitBadArguments;
        }
        settings.SetFromText(services::setting_keys::kRemoteConfigUrl, opt.configUrl,
                             services::Settings::Source::CommandLine);
    }
    // Applied after --config-url, so a --set pair for the same address key comes last.
    if (!settings.ApplyOverrides(std::span<const std::string>(opt.settingOverrides))) {
        std::fprintf(stderr, "--set: every pair must be KEY=VALUE with a known key and a valid value\n");
        return kExitBadArguments;
    }
    // An address the game would only find unusable later, when it is fetched.
    const std::string& configUrl = settings.GetString(services::setting_keys::kRemoteConfigUrl);
    // Looks at the source because a --set pair can also carry the address. One from the file or
    // the environment is not refused here, and neither is an empty one.
    if (settings.SourceOf(services::setting_keys::kRemoteConfigUrl) ==
            services::Settings::Source::CommandLine &&
        !configUrl.empty() && !services::ParseConfigAddress(configUrl)) {
        std::fprintf(stderr, "--set: %s must be an http:// or https:// address\n",
                     std::string(services::setting_keys::kRemoteConfigUrl).c_str());
        return kExitBadArguments;
    }
    // No value means the run may go on; a value is the exit code RunGame returns at once.
    return std::nullopt;
}

// On a virtual clock (headless, or fixed frames in the window) the game would race through the fetch's time
// limit while the request is on the wire. While a fetch or an activation is outstanding and its answer has
// not arrived, the run waits for it in real time, up to the client's own timeout and a margin; after one wait
// that long it stops waiting and lets the game's own time limit decide.
class NetworkWait {
  public:
    // The five seconds are the margin over the client's own timeout: with a timeout of 10 the wait
    // lasts at most about 15 real seconds. The margin lets the client report its own timeout
    // before this limit is reached.
    NetworkWait(TrackedRemoteConfig& config, engine::MainThreadQueue& queue, double timeoutSeconds)
        : m_config(config), m_queue(queue), m_limit(std::chrono::duration<double>(timeoutSeconds + 5.0)) {}

    // Blocks the main thread until something is queued for it. It returns at once when no request
    // is outstanding or when work is already queued, since the coming frames have something to
    // process then. The test is for any queued work, not for the answer in particular, so a later
    // frame may wait again with a fresh deadline.
    void AfterFrame() {
        if (m_gaveUp || m_config.Outstanding() == 0 || m_queue.Pending() > 0) {
            return;
        }
        // Measured on the steady clock, because the game's own time stands still while this loop
        // runs.
        const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(m_limit);
        while (m_queue.Pending() == 0) {
            if (Clock::now() >= deadline) {
                engine::log::Warn(
                    "the remote configuration did not answer in time; the game's time limit decides");
                // Stays set for the rest of the run, so a silent server costs one full wait and
                // not one per frame.
                m_gaveUp = true;
                return;
            }
            // A short sleep keeps the loop from occupying a processor core while the request is on
            // the wire.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

  private:
    TrackedRemoteConfig& m_config;
    engine::MainThreadQueue& m_queue;
    std::chrono::duration<double> m_limit;
    bool m_gaveUp = false;
};

// The caller owns the device and must release it before the world, because the recording device's
// clock reads the world by reference.
std::unique_ptr<engine::AudioDevice> OpenAudio(bool headless, engine::World& world) {
    if (!headless) {
        return engine::SdlAudioDevice::Open();
    }
    auto recording = std::make_unique<engine::RecordingAudioDevice>();
    // Unscaled time is used, so the recorded times do not follow the game's time scale.
    recording->SetClock([&world] { return world.time().unscaledTime(); });
    return recording;
}

// Takes the clip library and the sound device back from the engine when the run ends.
struct AudioGuard {
    AudioGuard() = default;
    AudioGuard(const AudioGuard&) = delete;
    AudioGuard& operator=(const AudioGuard&) = delete;
    // The guard is declared after the clips and the device in RunGame, so it is destroyed before
    // them and the global pointers are cleared while both objects still exist. Early returns are
    // covered in the same way.
    ~AudioGuard() {
        engine::AudioDevice::SetCurrent(nullptr);
        engine::AudioClipLibrary::SetCurrent(nullptr);
    }
};

// Collects the figures from the live game objects, so it has to run before the services and the
// world are torn down. Managers that do not exist are allowed for: the basic keys are still
// written with neutral values such as "0", an empty array or -1, which lets a reader rely on them.
// The camera and hud entries are the exception and are left out when their object is missing.
nlohmann::json Report(engine::World& world, std::uint64_t frames, double wallSeconds) {
    nlohmann::json report;
    report["sim_seconds"] = world.time().time();
    report["frames"] = frames;
    report["fixed_steps"] = world.time().fixedStepCount();
    report["wall_seconds"] = wallSeconds;
    const game::GameplayManager* manager = game::GameplayManager::instance();
    // The manager existing is not enough: it must also have finished its initialisation, so a run
    // that ended during loading reports false.
    report["initialised"] = manager != nullptr && manager->isInitCompleted;
    report["credit"] = manager != nullptr ? manager->playerCredit.ToString() : "0";
    report["credit_per_min"] = manager != nullptr ? manager->creditPerMin.ToString() : "0";
    report["factory_unlocked"] = manager != nullptr ? manager->factoryUnlocked : 0;
    report["offline_minutes"] = manager != nullptr ? manager->offlineMinutes : 0;
    const game::RConfigManager* loader = game::RConfigManager::instance();
    report["tuning_source"] = std::string(
        game::ToString(loader != nullptr ? loader->tuningSource() : game::TuningSource::Packaged));
    report["tuning_records"] = nlohmann::json::object();
    // Without a loader the loop runs over an empty list, which leaves tuning_records as an empty
    // object rather than null.
    for (const auto& [record, source] : loader != nullptr
                                            ? loader->RecordSources()
                                            : std::vector<std::pair<std::string, game::TuningSource>>{}) {
        report["tuning_records"][record] = std::string(game::ToString(source));
    }
    report["factories"] =
        manager != nullptr ? game::FactoryReport::Factories(*manager) : nlohmann::json::array();
    report["credit_earned"] =
        manager != nullptr ? game::FactoryReport::CreditEarned(*manager).ToString() : "0";
    report["upgrades_bought"] =
        manager != nullptr ? game::FactoryReport::UpgradesBought(*manager) : nlohmann::json::array();
    report["offers"] = manager != nullptr ? game::FactoryReport::Offers(*manager) : nlohmann::json::object();
    const game::AdsManager* ads = game::AdsManager::instance();
    report["tutorial_state"] = game::FactoryReport::TutorialState();
    report["tutorial_done"] = game::FactoryReport::TutorialDone();
    report["ads"] = game::FactoryReport::Ads(ads != nullptr ? ads->counters : game::AdsCounters{});
    // -1 stands for no current factory, so it cannot be confused with a factory whose index is 0.
    report["current_factory"] =
        manager != nullptr && manager->currFactory != nullptr ? manager->currFactory->factoryindex : -1;
    if (const engine::Camera* camera = engine::Camera::main(world)) {
        const engine::Vec3 p = camera->node().position();
        report["camera"] = {{"position", {p.x, p.y, p.z}},
                            {"size", camera->orthographicSize},
                            {"map_view", game::GlobalClass::isZoomCam.get()}};
    }
    if (const game::TopBannerUI* banner = game::TopBannerUI::instance()) {
        // What the HUD shows now: the banner's two texts.
        report["hud"] = {{"credit_text", banner->creditText()},
                         {"credit_per_min_text", banner->creditPerMinTextValue()}};
    }
    return report;
}

// A target of "-" means standard output. Returns false, after logging, when the file stream
// reports a failure, and RunGame turns that into its failure code.
bool WriteReport(const std::string& target, const nlohmann::json& report) {
    const std::string text = report.dump(2) + "\n";
    if (target == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return true;
    }
    std::ofstream out(target);
    out << text;
    // A failed open also leaves the stream in a failed state, and writing to it does nothing, so
    // this one test covers an unusable path as well.
    if (!out) {
        engine::log::Error("cannot write the report to {}", target);
        return false;
    }
    return true;
}

}  // namespace

// The order of the local variables matters as much as the order of the calls: they are destroyed
// in reverse, and later ones hold pointers or references to earlier ones. Moving a declaration can
// leave something pointing at a destroyed object during shutdown, even on an early return.
int RunGame(const RunOptions& opt, const std::filesystem::path& executable) {
    // Taken before anything is loaded, so wall_seconds in the report includes the start-up as well
    // as the play.
    const auto wallStart = Clock::now();

    engine::AssetStore assets(engine::AssetStore::LocateDefaultRoot(executable));
    services::Settings settings;
    // Tests whether a code is present, not what its value is.
    if (const std::optional<int> bad = LoadSettings(opt, assets, settings)) {
        return *bad;
    }

    // Read and parsed before the data folder is touched, so a faulty script leaves no trace there.
    // Parse runs only if the read succeeded, and both put their reason in the same `error`, so the
    // message fits whichever step failed. With no file given the script stays empty but is still
    // passed on, because the automatic player taps through it.
    engine::InputScript script;
    if (!opt.scriptFile.empty()) {
        std::string text;
        std::string error;
        if (!engine::ReadBoundedFile(opt.scriptFile, engine::InputScript::kMaxScriptBytes, text, error) ||
            !script.Parse(text, error)) {
            std::fprintf(stderr, "--script %s: %s\n", opt.scriptFile.c_str(), error.c_str());
            return kExitBadArguments;
        }
    }

    // Only parsed here; it is written into the save later, once the preference store is open. A
    // malformed scenario is therefore refused before the save can be changed.
    game::FactoryScenario scenario;
    if (!opt.scenarioFile.empty()) {
        std::string text;
        std::string error;
        if (!engine::ReadBoundedFile(opt.scenarioFile, game::FactoryScenario::kMaxFileBytes, text, error) ||
            !game::FactoryScenario::Parse(text, scenario, error)) {
            std::fprintf(stderr, "--scenario %s: %s\n", opt.scenarioFile.c_str(), error.c_str());
            return kExitBadArguments;
        }
    }

    // An empty option is passed as no value, which leaves the choice of folder to ResolveDataDir.
    const std::filesystem::path dataDir = services::ResolveDataDir(
        opt.dataDir.empty() ? std::nullopt : std::optional<std::filesystem::path>(opt.dataDir));
    if (!services::EnsurePrivateDir(dataDir)) {
        std::fprintf(stderr, "--data-dir %s: the folder cannot be made or used\n", dataDir.c_str());
        return kExitBadArguments;
    }
    // Comes after the folder is known to exist and before the services open files in it. Being
    // declared ahead of the world and the services, the lock is held until both are gone, which
    // includes whatever the services do while they shut down.
    const services::DataDirLock dataDirLock(dataDir);
    if (dataDirLock.HeldElsewhere()) {
        std::fprintf(stderr, "--data-dir %s: another game is running on this folder\n", dataDir.c_str());
        return kExitBadArguments;
    }

    engine::ComponentRegistry registry;
    engine::RegisterEngineComponents(registry);
    game::RegisterGameComponents(registry);

    // The world owns the main-thread queue the services post to, so it outlives them.
    engine::World world(opt.seed);
    // The world is given the addresses of the assets and the registry. Both are declared above it
    // and so outlive it.
    world.MakeCurrent();
    world.SetAssets(&assets);
    world.SetRegistry(&registry);
    world.SetSceneList(ReadSceneList(assets));

    // These two sit outside the block because they are still needed, or filled, across its end:
    // the report is written after the services are destroyed.
    std::uint64_t frames = 0;
    nlohmann::json report;
    {
        // The closing brace of this block destroys the services while the world and its queue
        // still exist. Keep anything that uses a service inside it.
        AppServices services(settings, dataDir, world.mainQueue(), !opt.headless);
        if (services.prefs().InUse()) {
            // Playing on would save nothing: the player's progress of this run would be lost.
            std::fprintf(stderr, "--data-dir %s: the save is in use by another game or program\n",
                         dataDir.c_str());
            return kExitBadArguments;
        }

        // Sounds: clips from the assets' audio folder; the mixer in a window (recorded calls when
        // there is no sound device), recorded calls headless, on the game's clock.
        engine::AudioClipLibrary clips(assets.root());
        // Set before the first scene loads, so components that start there already find the clips
        // and the device.
        engine::AudioClipLibrary::SetCurrent(&clips);
        std::unique_ptr<engine::AudioDevice> audio = OpenAudio(opt.headless, world);
        engine::AudioDevice::SetCurrent(audio.get());
        const AudioGuard audioGuard;
        services.Publish();
        // Has to follow Publish, which supplies the preference store, and precede the scene load,
        // after which the game may read its save. If it fails the run stops, since playing on
        // would start from a different stage than the one asked for.
        if (!opt.scenarioFile.empty() && (game::GameServices::Get().prefs == nullptr ||
                                          !scenario.WriteTo(*game::GameServices::Get().prefs))) {
            engine::log::Error("the scenario could not be written into the save");
            return kExitFailure;
        }

        // Collisions and triggers, tweens, the interface's input, the materials of the renderers.
        engine::WorldFacilities facilities(world);
        // One set of resolvers serves both the script and the automatic player, so a target is
        // looked up in the same way for either.
        const engine::InputScript::Resolvers resolvers =
            engine::UiEventSystem::WithPressResolver(engine::ObjectScreenResolver::For(world));
        script.SetResolvers(resolvers);
        // The automatic player presses through the same resolvers and taps through the script.
        std::optional<game::AutoPlayer> autoPlayer;
        if (!opt.autoplay.empty()) {
            game::AutoPlayer::Options play;
            // The command line accepts just idle, greedy and payback for this option, so the name
            // has been checked before it is parsed here.
            game::AutoPlayer::ParsePolicy(opt.autoplay, play.policy);
            play.tapsPerMinute = opt.autoplayTaps;
            play.videos = opt.autoplayVideos;
            autoPlayer.emplace(play, opt.seed, resolvers, script);
        }
        // Declared before the timeline that writes into it, so the stream is destroyed after its
        // user.
        std::ofstream timelineOut;
        std::optional<game::EconomyTimeline> timeline;
        if (!opt.timelineFile.empty()) {
            timelineOut.open(opt.timelineFile);
            if (!timelineOut) {
                engine::log::Error("cannot write the timeline to {}", opt.timelineFile);
                return kExitFailure;
            }
            timeline.emplace(timelineOut);
        }
        // What the automatic player and the timeline do after every frame, in the window as headless.
        const auto afterGameFrame = [&autoPlayer, &timeline, &world] {
            // Game time, not real time, so taps and timeline lines fall at the same game moments
            // however fast the machine runs.
            const double now = world.time().time();
            if (autoPlayer) {
                autoPlayer->AfterFrame(now);
            }
            if (timeline) {
                timeline->AfterFrame(now);
            }
        };

        // From here on the game's own objects come into being; all that they look up through the
        // world or the service table has to be in place by now.
        if (!world.LoadSceneNow(0)) {
            return kExitFailure;
        }
        NetworkWait networkWait(services.remoteConfig(), world.mainQueue(),
                                settings.GetDouble(services::setting_keys::kRemoteConfigTimeoutSeconds));
        if (opt.headless) {
            if (!opt.screenshots.empty()) {
                engine::log::Warn("--screenshot-at needs the window; headless runs take no pictures");
            }
            engine::HeadlessRunner runner(world);
            runner.SetScript(&script);
            const double frameLength = runner.frameLength();
            // The services advance first, then the run waits for an outstanding answer, and the
            // automatic player acts last. The same constant frame length is passed every time, so
            // the simulated ads advance with the virtual clock.
            runner.SetAfterFrame([&services, &networkWait, frameLength, &afterGameFrame](engine::World&) {
                services.AfterFrame(frameLength);
                networkWait.AfterFrame();
                afterGameFrame();
            });
            frames = runner.RunFor(opt.simSeconds);
        } else {
            WindowOptions window;
            window.simSeconds = opt.simSeconds;
            window.screenshots = opt.screenshots;
            window.script = &script;
            window.frameStats = opt.frameStats;
            // The map view and the factory view apart; loading-screen frames in neither.
            window.frameViews = {"map", "factory"};
            // The result is an index into frameViews: 0 for the map, 1 for the factory, and -1 for
            // a frame that belongs to neither. Changing the order of the names above means
            // changing these numbers too.
            window.frameViewOf = [](engine::World&) {
                const game::LoadingScreen* loading = game::LoadingScreen::instance();
                if (game::GameplayManager::instance() == nullptr ||
                    (loading != nullptr && loading->isShowing())) {
                    return -1;
                }
                return game::GlobalClass::isZoomCam ? 0 : 1;
            };
            window.window.msaaSamples =
                static_cast<int>(settings.GetInt(services::setting_keys::kMsaaSamples));
            window.report = opt.report.empty() ? nullptr : &report;  // else printed on its own line
            // On fixed frames the game's start must not depend on how fast the network answers
            // either: the run waits for it as a headless one does.
            window.fixedFrameSeconds = opt.fixedFrames ? engine::HeadlessRunner::kDefaultFrameLength : 0.0;
            const bool waitForNetwork = opt.fixedFrames;
            // The frames are counted here because RunWindowed returns an exit code, while the
            // headless runner returns the count itself. Without fixed frames the network wait is
            // skipped, as it would freeze the window and game time follows the real clock anyway.
            window.afterFrame = [&services, &frames, &networkWait, waitForNetwork, &afterGameFrame](
                                    engine::World&, double frameSeconds) {
                services.AfterFrame(frameSeconds);
                if (waitForNetwork) {
                    networkWait.AfterFrame();
                }
                afterGameFrame();
                ++frames;
            };
            window.onPause = [](bool paused) { game::OnApplicationPause(paused); };
            // A window that ends with an error leaves here, so neither the quit save nor the
            // report below is made.
            if (const int code = RunWindowed(world, window); code != kExitOk) {
                return code;
            }
        }

        // The quit save point, then the figures, while the game and its services still exist.
        if (game::LocalDataManager* save = game::LocalDataManager::instance()) {
            save->OnApplicationQuit();
        }
        // Follows the quit save and receives the final game time, so the timeline is closed at the
        // moment the report describes.
        if (timeline) {
            timeline->Finish(world.time().time());
        }
        const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
        nlohmann::json figures = Report(world, frames, wall);
        if (autoPlayer) {
            figures["autoplay"] = {
                {"policy", std::string(game::AutoPlayer::ToString(autoPlayer->options().policy))},
                {"taps_per_min", opt.autoplayTaps},
                {"videos", opt.autoplayVideos}};
        }
        // The value is still null, not an object, unless the window filled it. A key present in
        // both takes the window's value.
        if (report.is_object()) {
            figures.update(report);  // what the window added (frame_stats)
        }
        // Moved out of the block, so the figures outlive the objects they were read from.
        report = std::move(figures);
    }
    // Runs after the services have shut down. A report that cannot be written makes the run fail
    // even though the game itself went well.
    if (!opt.report.empty() && !WriteReport(opt.report, report)) {
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace app
