// The background music: a light 32-second loop in C major at 120 beats a minute, sixteen bars of
// one chord each, at 22.05 kHz. Notes near the end ring on into the start, so it loops seamlessly.
#include <array>
#include <vector>

#include "game_sounds.h"
#include "instruments.h"
#include "noise.h"

namespace soundsynth {

namespace {

constexpr int kMusicRate = 22050;
constexpr double kBeat = 0.5;  // seconds, 120 beats a minute
constexpr double kBar = 4 * kBeat;
constexpr int kBars = 16;

struct Chord {
    int bass;                // the root, in the bass octave
    int fifth;               // the fifth above it
    std::array<int, 3> pad;  // a close voicing around middle C
};

// C G Am F | C G F G | Am Em F C | Dm G C G (the last G leads back to the first C).
constexpr Chord kC{48, 55, {60, 64, 67}};
constexpr Chord kG{43, 50, {59, 62, 67}};
constexpr Chord kAm{45, 52, {60, 64, 69}};
constexpr Chord kF{41, 48, {60, 65, 69}};
constexpr Chord kEm{40, 47, {59, 64, 67}};
constexpr Chord kDm{50, 57, {62, 65, 69}};
constexpr std::array<Chord, kBars> kChords{kC,  kG,  kAm, kF, kC,  kG, kF, kG,
                                           kAm, kEm, kF,  kC, kDm, kG, kC, kG};

struct Note {
    double beat;
    double beats;
    int midi;
};

// The tune, bar by bar: mostly chord tones on the strong beats, stepwise in between.
const std::array<std::vector<Note>, kBars>& Melody() {
    static const std::array<std::vector<Note>, kBars> kMelody{{
        {{0, 1.5, 76}, {1.5, 0.5, 74}, {2, 1, 72}, {3, 1, 76}},
        {{0, 1.5, 74}, {1.5, 0.5, 71}, {2, 2, 67}},
        {{0, 1, 72}, {1, 1, 76}, {2, 1.5, 81}, {3.5, 0.5, 79}},
        {{0, 1, 77}, {1, 1, 76}, {2, 2, 72}},
        {{0, 1, 76}, {1, 1, 79}, {2, 1.5, 84}, {3.5, 0.5, 83}},
        {{0, 1.5, 79}, {1.5, 0.5, 77}, {2, 2, 74}},
        {{0, 1, 72}, {1, 1, 77}, {2, 1, 81}, {3, 1, 79}},
        {{0, 2, 79}, {2, 1, 77}, {3, 1, 74}},
        {{0, 1.5, 76}, {1.5, 0.5, 72}, {2, 2, 69}},
        {{0, 1.5, 71}, {1.5, 0.5, 74}, {2, 2, 76}},
        {{0, 1, 77}, {1, 1, 76}, {2, 1, 72}, {3, 1, 69}},
        {{0, 3, 72}, {3, 1, 76}},
        {{0, 1, 77}, {1, 1, 74}, {2, 1, 69}, {3, 1, 74}},
        {{0, 1.5, 79}, {1.5, 0.5, 77}, {2, 2, 74}},
        {{0, 1, 76}, {1, 1, 72}, {2, 1, 79}, {3, 1, 76}},
        {{0, 2, 74}},
    }};
    return kMelody;
}

}  // namespace

SampleBuffer MakeBackgroundMusic() {
    SampleBuffer out(kMusicRate, kBars * kBar, /*loop=*/true);
    Noise humanise(0x70E5u);
    static constexpr std::array<int, 8> kArp{0, 2, 1, 2, 3, 2, 1, 2};

    for (int bar = 0; bar < kBars; ++bar) {
        const double t0 = bar * kBar;
        const Chord& chord = kChords[static_cast<std::size_t>(bar)];

        // Pad: the chord held for the bar.
        for (int note : chord.pad) {
            AddPad(out, t0, kBar - 0.05, MidiHz(note), 0.07);
        }

        // Bass: root, a pickup on the root, the fifth, a pickup an octave up.
        AddBass(out, t0, 1.4 * kBeat, MidiHz(chord.bass), 0.22);
        AddBass(out, t0 + 1.5 * kBeat, 0.4 * kBeat, MidiHz(chord.bass), 0.16);
        AddBass(out, t0 + 2.0 * kBeat, 1.4 * kBeat, MidiHz(chord.fifth), 0.2);
        AddBass(out, t0 + 3.5 * kBeat, 0.4 * kBeat, MidiHz(chord.bass + 12), 0.13);

        // Mallet arpeggio in eighths, an octave above the pad.
        const std::array<int, 4> tones{chord.pad[0] + 12, chord.pad[1] + 12, chord.pad[2] + 12,
                                       chord.pad[0] + 24};
        for (int i = 0; i < 8; ++i) {
            const double velocity = (i % 2 == 0 ? 1.0 : 0.75) * humanise.Range(0.85, 1.05);
            AddMallet(out, t0 + i * 0.5 * kBeat,
                      MidiHz(tones[static_cast<std::size_t>(kArp[static_cast<std::size_t>(i)])]),
                      0.075 * velocity, 0.2);
        }

        // Lead.
        for (const Note& n : Melody()[static_cast<std::size_t>(bar)]) {
            AddSoftLead(out, t0 + n.beat * kBeat, n.beats * kBeat - 0.04, MidiHz(n.midi), 0.17);
        }

        // Light percussion: a soft kick on one and three, a shaker on the off-beats, and in the
        // second half a rim tick on two and four.
        for (int beat = 0; beat < 4; beat += 2) {
            AddSweep(out, t0 + beat * kBeat, 120.0, 50.0, 0.06, 0.2, 0.002, 0.07);
        }
        for (int i = 0; i < 8; ++i) {
            const double accent = i % 2 == 1 ? 1.0 : 0.45;
            AddNoise(out, 0x5A4Eu + static_cast<std::uint32_t>(bar * 8 + i), t0 + i * 0.5 * kBeat, 0.08, 2,
                     7000.0, 0.7, 0.05 * accent * humanise.Range(0.8, 1.1), 0.004, 0.018);
        }
        if (bar >= 8) {
            for (int beat = 1; beat < 4; beat += 2) {
                AddNoise(out, 0x417Cu + static_cast<std::uint32_t>(bar * 4 + beat), t0 + beat * kBeat, 0.06,
                         0, 2200.0, 3.0, 0.12, 0.001, 0.012);
            }
        }
    }
    out.Normalize(0.55);
    return out;
}

}  // namespace soundsynth
