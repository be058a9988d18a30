// beltbay: the game, in a window or headless.
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include "engine/core/log.h"
#include "game_session.h"
#include "platform/sdl/screenshot_schedule.h"
#include "run_options.h"

// Binds the options to the fields of a RunOptions, lets the parser check their form, and passes
// the result to RunGame, whose return value becomes the exit code. Mistakes that can be seen in
// the text alone are refused here; those that need the settings or the contents of a file are
// found by RunGame.
int main(int argc, char** argv) {
    // Log lines go to standard error, so a report on standard output stays clean JSON.
    spdlog::set_default_logger(
        std::make_shared<spdlog::logger>("", std::make_shared<spdlog::sinks::stderr_color_sink_mt>()));
    CLI::App cli{"Beltbay: run factories, fill trucks, grow rich."};
    // The parser keeps references to these fields and writes them during parse, so they must live
    // until then. An option that is not given leaves its field at the default.
    app::RunOptions opt;
    bool version = false;
    cli.add_flag("--headless", opt.headless, "run without a window, on a virtual clock");
    cli.add_option("--sim-seconds", opt.simSeconds, "seconds of game time to run, then quit")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // A validator returns an empty text to accept and a message to refuse. std::stod
                // stops at the first character it cannot use, so "12abc" gives 12 with `used` at 2
                // of 5 characters and is refused. It throws for "abc" or for a number out of
                // range, and "inf", "nan" and "-1" fail the comparison.
                try {
                    std::size_t used = 0;
                    const double value = std::stod(text, &used);
                    if (used == text.size() && value >= 0.0 && std::isfinite(value)) {
                        return {};
                    }
                } catch (const std::exception&) {
                }
                return "must be a number of seconds, 0 or more, not " + text;
            },
            "SECONDS"));
    cli.add_option("--report", opt.report, "write a JSON report at the end to FILE (- for standard output)");
    cli.add_option("--seed", opt.seed, "seed of the game's random generator");
    cli.add_option("--data-dir", opt.dataDir, "folder of the save and the game's files");
    cli.add_option(
        "--config-url", opt.configUrl,
        "http(s) address of the remote tuning configuration (default: the remote_config_url setting)");
    cli.add_option("--set", opt.settingOverrides, "KEY=VALUE, a build setting for this run (repeatable)");
    // The check covers existence only; contents and size are examined when RunGame reads the file.
    cli.add_option("--script", opt.scriptFile, "timed input to play (JSON)")->check(CLI::ExistingFile);
    cli.add_option("--scenario", opt.scenarioFile,
                   "start from this stage of the game (JSON: the saved levels, credit, factories open); "
                   "it is written into the save of --data-dir")
        ->check(CLI::ExistingFile);
    cli.add_option("--screenshot-at", opt.screenshots, "T:FILE.png, a screenshot at game time T (repeatable)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // A throwaway schedule tests the form with the same code that reads it, so both
                // agree on what is valid. It is new for each value, so entries are not compared
                // with one another here.
                engine::ScreenshotSchedule form;
                std::string error;
                return form.Add(text, error) ? std::string() : error;
            },
            "T:FILE.png"));
    cli.add_option("--log-level", opt.logLevel, "debug, info, warn, error or off")
        ->check(CLI::IsMember({"debug", "info", "warn", "error", "off"}));
    cli.add_flag("--frame-stats", opt.frameStats,
                 "in the window: report draw calls and frame-time percentiles at the end");
    cli.add_flag("--fixed-frames", opt.fixedFrames,
                 "in the window: every frame is 1/60 s of game time, whatever the clock says, so a "
                 "script or screenshot run plays the same on a busy machine");
    // The names in the check must match those AutoPlayer::ParsePolicy understands, because RunGame
    // does not test the outcome of that call.
    cli.add_option("--autoplay", opt.autoplay,
                   "let the game play itself: idle (buys nothing), greedy (the cheapest upgrade the moment "
                   "it is affordable) or payback (what pays itself back soonest, factories included)")
        ->check(CLI::IsMember({"idle", "greedy", "payback"}));
    cli.add_option("--autoplay-taps", opt.autoplayTaps,
                   "taps a minute the automatic player gives the current factory's lines, workers and trucks")
        ->check(CLI::Range(0.0, 600.0));
    cli.add_flag("--autoplay-videos", opt.autoplayVideos,
                 "the automatic player takes every offer and watches its video (the ad network's fill "
                 "decides whether one plays)");
    cli.add_option("--timeline", opt.timelineFile,
                   "write the run's economy to FILE as JSON lines: a line a game minute and one per "
                   "purchase, offer and video");
    cli.add_flag("--version", version, "print the version and quit");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        // A request for help is also a ParseError, so it has to be caught first; otherwise asking
        // for help would end with the bad-arguments code.
        return cli.exit(e);
    } catch (const CLI::ParseError& e) {
        // Called for the message it prints. Its own return value is dropped, so every parse error
        // gives the same exit code as the bad arguments RunGame finds.
        cli.exit(e);
        return app::kExitBadArguments;
    }
    // Reached only after a successful parse, so --version next to an invalid option still reports
    // the error.
    if (version) {
        std::printf("beltbay %s\n", BELTBAY_VERSION);
        return app::kExitOk;
    }
    // Set before RunGame, so that the messages from loading the settings already follow the chosen
    // level.
    engine::log::SetLevel(opt.logLevel);
    // The program's path serves to locate the default asset folder.
    return app::RunGame(opt, argv[0]);
}
