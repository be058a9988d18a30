// sound-synth: makes the game's music and sound effects from scratch (additive and FM synthesis,
// envelopes, filtered noise) and writes them as 16-bit mono WAVE files under assets/audio/.
// Every run writes the same bytes: noise comes from fixed seeds.
#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "game_sounds.h"
#include "wav_writer.h"

int main(int argc, char** argv) {
    CLI::App app{"Synthesises the game's music and sound effects as WAVE files."};
    std::string outDir = "assets/audio";
    std::string only;
    bool list = false;
    app.add_option("--out", outDir, "the audio folder of the assets (files go to <out>/<name>.wav)");
    app.add_option("--only", only, "make only the sound of this name (e.g. sfx/button_click)");
    app.add_flag("--list", list, "list the sounds and exit");
    CLI11_PARSE(app, argc, argv);

    int made = 0;
    for (const auto& sound : soundsynth::GameSounds()) {
        if (list) {
            std::cout << sound.name << "  " << sound.description << "\n";
            continue;
        }
        if (!only.empty() && sound.name != only) {
            continue;
        }
        const soundsynth::SampleBuffer buffer = sound.make();
        const std::filesystem::path path = std::filesystem::path(outDir) / (sound.name + ".wav");
        std::string error;
        if (!soundsynth::WavWriter::WriteMono16(path, buffer.samples(), buffer.rate(), error)) {
            std::cerr << "sound-synth: " << error << "\n";
            return 1;
        }
        std::printf("%-24s %6.3f s  %5d Hz  peak %5.1f dBFS  rms %5.1f dBFS  %s\n", sound.name.c_str(),
                    buffer.seconds(), buffer.rate(), 20.0 * std::log10(buffer.Peak()),
                    20.0 * std::log10(buffer.Rms()), path.string().c_str());
        ++made;
    }
    if (!list && made == 0) {
        std::cerr << "sound-synth: no sound is called \"" << only << "\" (see --list)\n";
        return 2;
    }
    return 0;
}
