// beltbay: the game, in a window or headless.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/asset_store.h"
#include "engine/backend/headless/headless_runner.h"
#include "engine/core/log.h"
#include "engine/input/input_script.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/world.h"
#include "game/game_components.h"
#include "services/app/data_dir.h"

namespace {

struct Options {
    bool headless = false;
    double simSeconds = 0.0;
    std::string report;
    std::uint64_t seed = 1;
    std::string dataDir;
    std::string configUrl;
    std::string scriptFile;
    std::vector<std::string> screenshots;
    std::string logLevel = "info";
};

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

int RunHeadless(const Options& opt, const std::filesystem::path& exe) {
    const auto wallStart = std::chrono::steady_clock::now();
    const std::filesystem::path dataDir = services::ResolveDataDir(
        opt.dataDir.empty() ? std::nullopt : std::optional<std::filesystem::path>(opt.dataDir));
    if (!services::EnsurePrivateDir(dataDir)) {
        return 1;
    }

    engine::AssetStore assets(engine::AssetStore::LocateDefaultRoot(exe));
    engine::ComponentRegistry registry;
    game::RegisterGameComponents(registry);

    engine::World world(opt.seed);
    world.SetAssets(&assets);
    world.SetRegistry(&registry);
    try {
        world.SetSceneList(ReadSceneList(assets));
    } catch (const std::exception& e) {
        engine::log::Error("scene list: {}", e.what());
        return 1;
    }

    engine::InputScript script;
    if (!opt.scriptFile.empty()) {
        std::ifstream in(opt.scriptFile);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string error;
        if (!in || !script.Parse(text, error)) {
            engine::log::Error("script {}: {}", opt.scriptFile, in ? error : "cannot read the file");
            return 2;
        }
    }

    if (!world.LoadSceneNow(0)) {
        return 1;
    }
    engine::HeadlessRunner runner(world);
    runner.SetScript(&script);
    const std::uint64_t frames = runner.RunFor(opt.simSeconds);

    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    nlohmann::json report;
    report["sim_seconds"] = world.time().time();
    report["frames"] = frames;
    report["fixed_steps"] = world.time().fixedStepCount();
    report["wall_seconds"] = wall;
    if (!opt.report.empty()) {
        const std::string text = report.dump(2) + "\n";
        if (opt.report == "-") {
            std::fwrite(text.data(), 1, text.size(), stdout);
        } else {
            std::ofstream out(opt.report);
            out << text;
            if (!out) {
                engine::log::Error("cannot write the report to {}", opt.report);
                return 1;
            }
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Beltbay: run factories, fill trucks, grow rich."};
    Options opt;
    bool version = false;
    app.add_flag("--headless", opt.headless, "run without a window, on a virtual clock");
    app.add_option("--sim-seconds", opt.simSeconds, "seconds of game time to run, then quit")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--report", opt.report, "write a JSON report at the end to FILE (- for standard output)");
    app.add_option("--seed", opt.seed, "seed of the game's random generator");
    app.add_option("--data-dir", opt.dataDir, "folder of the save and the game's files");
    app.add_option("--config-url", opt.configUrl, "address of the remote tuning configuration");
    app.add_option("--script", opt.scriptFile, "timed input to play (JSON)")->check(CLI::ExistingFile);
    app.add_option("--screenshot-at", opt.screenshots,
                   "T:FILE.png, a screenshot at game time T (repeatable)");
    app.add_option("--log-level", opt.logLevel, "debug, info, warn, error or off");
    app.add_flag("--version", version, "print the version and quit");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return 2;
    }
    if (version) {
        std::printf("beltbay %s\n", BELTBAY_VERSION);
        return 0;
    }
    engine::log::SetLevel(opt.logLevel);
    if (!opt.headless) {
        engine::log::Warn("the window is not built yet; running headless");
    }
    return RunHeadless(opt, argv[0]);
}
