#pragma once

#include <cstdint>

#include "envelope.h"
#include "sample_buffer.h"

namespace soundsynth {

// The building blocks the game's sounds are made of. Times in seconds, frequencies in Hz; every
// function adds into the buffer. Partials at or above 45% of the sample rate are left out, so
// nothing folds back as aliasing.

double MidiHz(double midiNote);

// A sine that starts at `start`, glides exponentially from `fromHz` to `toHz` over `glide`
// seconds, with a smooth `attack` and an exponential decay of time constant `tau`.
void AddSweep(SampleBuffer& out, double start, double fromHz, double toHz, double glide, double amp,
              double attack, double tau);

// A struck metal bar or bell: inharmonic partials (1, 2, 2.76, 5.40, 8.93 times `hz`), the higher
// ones dying faster. `tau` is the decay of the lowest partial.
void AddBell(SampleBuffer& out, double start, double hz, double amp, double tau, double brightness = 1.0);

// Filtered white noise under an attack and exponential decay: `kind` 0 band-pass at `hz` with
// quality `q`, 1 low-pass at `hz`, 2 high-pass at `hz`.
void AddNoise(SampleBuffer& out, std::uint32_t seed, double start, double length, int kind, double hz,
              double q, double amp, double attack, double tau);
// The same, with the level rising over `rise` seconds before the decay (a cymbal swell).
void AddNoiseSwell(SampleBuffer& out, std::uint32_t seed, double start, double rise, double tau, double hz,
                   double amp);

// A brassy note: frequency modulation (1:1) whose index follows the envelope, so the tone
// brightens as it swells, with a light vibrato after the first 0.15 s.
void AddBrass(SampleBuffer& out, double start, double gate, double hz, double amp, const Envelope& env);

// A soft electric-piano / bell lead: 1:1 frequency modulation with a decaying index, a touch of
// second harmonic and a delayed vibrato.
void AddSoftLead(SampleBuffer& out, double start, double gate, double hz, double amp);

// A warm pad note: three harmonics, each as a pair detuned by a few cents.
void AddPad(SampleBuffer& out, double start, double gate, double hz, double amp);

// A mallet pluck (marimba-like): a sine with a quickly dying partial near four times its pitch.
void AddMallet(SampleBuffer& out, double start, double hz, double amp, double tau);

// A round bass note: sine with a little second and third harmonic.
void AddBass(SampleBuffer& out, double start, double gate, double hz, double amp);

// A two-tone warning beep with odd harmonics (a softened square), phase `phase` carried between
// beeps; returns the phase at the end.
double AddBeep(SampleBuffer& out, double start, double length, double hz, double amp, double phase);

}  // namespace soundsynth
