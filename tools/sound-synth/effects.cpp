// The five short effects, at 44.1 kHz.
#include <algorithm>
#include <array>

#include "game_sounds.h"
#include "instruments.h"
#include "noise.h"

namespace soundsynth {

namespace {
constexpr int kEffectRate = 44100;
}

// A soft, woody "tock": a short falling blip with a quieter body under it and a tiny noise tick.
SampleBuffer MakeButtonClick() {
    SampleBuffer out(kEffectRate, 0.09);
    AddSweep(out, 0.0, 1800.0, 1100.0, 0.012, 0.8, 0.0006, 0.012);
    AddSweep(out, 0.0, 1800.0 * 2.7, 1100.0 * 2.7, 0.012, 0.22, 0.0004, 0.005);
    AddSweep(out, 0.0, 520.0, 420.0, 0.02, 0.45, 0.001, 0.018);
    AddNoise(out, 0x00C11C4u, 0.0, 0.012, 2, 3000.0, 0.7, 0.3, 0.0003, 0.0018);
    out.FadeEdges(0.0, 0.01);
    out.Normalize(0.55);
    return out;
}

// "Cha-ching": a short metallic rattle (band-passed noise and a quick clank), then two bright bells
// a fourth apart, slightly detuned against each other so they shimmer, with a few sparkles.
SampleBuffer MakeMoneyTransaction() {
    SampleBuffer out(kEffectRate, 0.95);
    // "cha"
    AddNoise(out, 0xCA50u, 0.0, 0.08, 0, 4500.0, 1.8, 0.9, 0.001, 0.022);
    AddBell(out, 0.0, 2200.0, 0.18, 0.03, 0.8);
    AddNoise(out, 0xCA51u, 0.045, 0.06, 0, 5200.0, 2.2, 0.5, 0.001, 0.015);
    // "ching"
    const double ching = 0.085;
    AddBell(out, ching, 1975.5, 0.5, 0.32, 0.75);
    AddBell(out, ching, 1975.5 * 1.0018, 0.25, 0.28, 0.6);
    AddBell(out, ching + 0.004, 2637.0, 0.42, 0.3, 0.7);
    AddBell(out, ching + 0.004, 2637.0 * 0.9984, 0.2, 0.26, 0.6);
    Noise sparkle(0x5EA4C1Eu);
    for (int i = 0; i < 6; ++i) {
        const double at = ching + 0.03 + sparkle.Range(0.0, 0.35);
        AddBell(out, at, sparkle.Range(5200.0, 7600.0), 0.05, 0.05, 0.3);
    }
    out.FadeEdges(0.0, 0.08);
    out.Normalize(0.8);
    return out;
}

// A short rising fanfare: brassy C5, E5, G5, then a held C major chord with C6 on top, a soft
// timpani under the chord, a cymbal swell into it and bell sparkles over it.
SampleBuffer MakeFactoryUnlock() {
    SampleBuffer out(kEffectRate, 2.1);
    const Envelope stab{0.012, 0.09, 0.7, 0.05};
    const Envelope held{0.02, 0.25, 0.72, 0.3};
    AddBrass(out, 0.00, 0.10, MidiHz(72), 0.28, stab);
    AddBrass(out, 0.12, 0.10, MidiHz(76), 0.28, stab);
    AddBrass(out, 0.24, 0.10, MidiHz(79), 0.30, stab);
    const double chord = 0.38;
    const double gate = 0.85;
    AddBrass(out, chord, gate, MidiHz(72), 0.16, held);
    AddBrass(out, chord, gate, MidiHz(76), 0.15, held);
    AddBrass(out, chord, gate, MidiHz(79), 0.15, held);
    AddBrass(out, chord, gate, MidiHz(84), 0.26, held);
    AddSweep(out, chord, MidiHz(48) * 1.1, MidiHz(48), 0.05, 0.35, 0.004, 0.32);
    AddNoiseSwell(out, 0xF4F4u, chord - 0.16, 0.16, 0.3, 6000.0, 0.07);
    Noise sparkle(0x5A4CC1Eu);
    static constexpr std::array<int, 5> kPentatonic{96, 98, 100, 103, 105};  // C7 D7 E7 G7 A7
    for (int i = 0; i < 10; ++i) {
        const double at = chord + 0.05 + sparkle.Range(0.0, 0.9);
        const int note = kPentatonic[static_cast<std::size_t>(sparkle.NextBits() % kPentatonic.size())];
        AddBell(out, at, MidiHz(note), sparkle.Range(0.08, 0.14), 0.12, 0.4);
    }
    out.FadeEdges(0.0, 0.15);
    out.Saturate(1.2);
    out.Normalize(0.8);
    return out;
}

// A short two-tone warning, "nee-naw" three times: softened square beeps (odd harmonics that fall
// off quickly) at B5 and G5.
SampleBuffer MakeThiefAlarm() {
    SampleBuffer out(kEffectRate, 0.92);
    double phase = 0.0;
    const double beep = 0.14;
    for (int i = 0; i < 6; ++i) {
        const double hz = i % 2 == 0 ? MidiHz(83) : MidiHz(79);
        phase = AddBeep(out, i * (beep + 0.005), beep, hz, 0.5, phase);
    }
    out.FadeEdges(0.0, 0.02);
    out.Normalize(0.38);
    return out;
}

// A soft cardboard thump: a falling low sine, a burst of dull (low-passed) noise and a tiny pop.
SampleBuffer MakePackagePlaced() {
    SampleBuffer out(kEffectRate, 0.24);
    AddSweep(out, 0.0, 200.0, 70.0, 0.08, 0.9, 0.002, 0.05);
    AddNoise(out, 0xB0C5u, 0.0, 0.09, 1, 1200.0, 0.7, 0.8, 0.001, 0.016);
    AddSweep(out, 0.001, 520.0, 380.0, 0.02, 0.3, 0.001, 0.012);
    out.FadeEdges(0.0, 0.03);
    out.Normalize(0.75);
    return out;
}

}  // namespace soundsynth
