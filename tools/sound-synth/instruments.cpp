/*
 * Synthesizes single notes and noise bursts and passes them, sample by sample, to the caller's
 * buffer. The Add functions share one pattern: turn the start time into an index, work out how
 * many samples the sound lasts, then multiply an oscillator or filtered noise by an envelope.
 * Nothing carries over between calls, except the phase that AddBeep takes and returns so that
 * beeps can be chained.
 */
#include "instruments.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "biquad.h"
#include "noise.h"

namespace soundsynth {

namespace {

constexpr double kTwoPi = 2.0 * M_PI;

// The limit sits a little under half the sample rate, above which a tone would fold back as a
// wrong pitch. At 44100 Hz it is 19845 Hz.
bool Audible(const SampleBuffer& out, double hz) {
    return hz > 0.0 && hz < 0.45 * out.rate();
}

// Rounds up so a fraction of a sample still counts: 0.012 s at 44100 Hz is 529.2, giving 530.
std::size_t Samples(const SampleBuffer& out, double seconds) {
    return static_cast<std::size_t>(std::ceil(seconds * out.rate()));
}

// Vibrato depth that fades in after `delay` seconds.
double Vibrato(double t, double delay, double rateHz, double depth) {
    if (t < delay) {
        return 0.0;
    }
    // Depth grows over 0.3 s, and the sine is timed from the delay, so the pitch leaves its steady
    // value without a jump.
    const double fade = std::min(1.0, (t - delay) / 0.3);
    return depth * fade * std::sin(kTwoPi * rateHz * (t - delay));
}

}  // namespace

// Each 12 notes double the frequency from 440 Hz at note 69, so note 72 gives about 523.3 Hz.
// Fractional notes work too.
double MidiHz(double midiNote) {
    return 440.0 * std::pow(2.0, (midiNote - 69.0) / 12.0);
}

void AddSweep(SampleBuffer& out, double start, double fromHz, double toHz, double glide, double amp,
              double attack, double tau) {
    const std::size_t first = out.IndexOf(start);
    // After 9.2 time constants the decay is down to about 0.0001, or -80 dB, so the tail can stop
    // there unheard.
    const std::size_t n = Samples(out, attack + 9.2 * tau);
    const double dt = 1.0 / out.rate();
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        const double x = glide > 0.0 ? std::min(t / glide, 1.0) : 1.0;
        // Glides by equal ratios rather than equal steps in Hz: halfway from 1800 to 1100 Hz is
        // about 1407 Hz. Both ends must be above zero.
        const double hz = fromHz * std::pow(toHz / fromHz, x);
        const double env = t < attack ? t / attack : std::exp(-(t - attack) / tau);
        if (Audible(out, hz)) {
            out.Add(first + i, amp * env * std::sin(phase));
        }
        // Phase is summed step by step because the pitch changes; computing it as hz times t would
        // bend the glide. It also advances through samples skipped as inaudible.
        phase += kTwoPi * hz * dt;
    }
}

void AddBell(SampleBuffer& out, double start, double hz, double amp, double tau, double brightness) {
    // The upper ratios are not whole numbers, which gives the metallic colour, and kTau makes
    // higher partials die sooner.
    static constexpr std::array<double, 5> kRatio{1.0, 2.0, 2.76, 5.40, 8.93};
    static constexpr std::array<double, 5> kAmp{1.0, 0.45, 0.35, 0.18, 0.08};
    static constexpr std::array<double, 5> kTau{1.0, 0.7, 0.5, 0.3, 0.2};
    const std::size_t first = out.IndexOf(start);
    const double dt = 1.0 / out.rate();
    const double attack = 0.001;
    double level = 1.0;
    for (std::size_t k = 0; k < kRatio.size(); ++k) {
        const double f = hz * kRatio[k];
        const double a = amp * kAmp[k] * level;
        // Runs before the audibility test, so a skipped partial still counts as a step. With
        // brightness 0.8 the third partial is scaled by 0.64 on top of its kAmp.
        level *= brightness;
        if (!Audible(out, f)) {
            continue;
        }
        const double partialTau = tau * kTau[k];
        const std::size_t n = Samples(out, attack + 9.2 * partialTau);
        for (std::size_t i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) * dt;
            const double env = t < attack ? t / attack : std::exp(-(t - attack) / partialTau);
            out.Add(first + i, a * env * std::sin(kTwoPi * f * t));
        }
    }
}

void AddNoise(SampleBuffer& out, std::uint32_t seed, double start, double length, int kind, double hz,
              double q, double amp, double attack, double tau) {
    Noise noise(seed);
    // Kind 0 is band-pass, 1 is low-pass and any other value is high-pass.
    Biquad filter = kind == 0   ? Biquad::BandPass(out.rate(), hz, q)
                    : kind == 1 ? Biquad::LowPass(out.rate(), hz, q)
                                : Biquad::HighPass(out.rate(), hz, q);
    const std::size_t first = out.IndexOf(start);
    // The burst stops at length whatever its level, so length should span several tau. For 0.012 s
    // with tau 0.0018 and attack 0.0003, the envelope has fallen to about 0.0015.
    const std::size_t n = Samples(out, length);
    const double dt = 1.0 / out.rate();
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        const double env = t < attack ? t / attack : std::exp(-(t - attack) / tau);
        // The envelope is applied after the filter, so the filter's own start-up is also shaped by
        // the attack.
        out.Add(first + i, amp * env * filter.Process(noise.Next()));
    }
}

void AddNoiseSwell(SampleBuffer& out, std::uint32_t seed, double start, double rise, double tau, double hz,
                   double amp) {
    Noise noise(seed);
    Biquad filter = Biquad::HighPass(out.rate(), hz);
    const std::size_t first = out.IndexOf(start);
    const std::size_t n = Samples(out, rise + 9.2 * tau);
    const double dt = 1.0 / out.rate();
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        // The squared rise is at a quarter of full level halfway through, and both branches meet
        // at 1 when t equals rise. To land the peak on a beat, start the swell rise seconds
        // earlier.
        const double env = t < rise ? std::pow(t / rise, 2.0) : std::exp(-(t - rise) / tau);
        out.Add(first + i, amp * env * filter.Process(noise.Next()));
    }
}

void AddBrass(SampleBuffer& out, double start, double gate, double hz, double amp, const Envelope& env) {
    const std::size_t first = out.IndexOf(start);
    const std::size_t n = Samples(out, env.Length(gate));
    const double dt = 1.0 / out.rate();
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        const double level = env.Level(t, gate);
        // Modulation depth follows loudness, from 0.3 in silence to 2.3 at full level, so the tone
        // brightens in the attack and dulls in the release.
        const double index = 0.3 + 2.0 * level;
        const double f = hz * (1.0 + Vibrato(t, 0.15, 5.5, 0.004));
        // Modulation adds overtones above the pitch, so the test leaves room for three times f; at
        // 44100 Hz, notes from 6615 Hz up are silent.
        if (Audible(out, f * 3.0)) {
            out.Add(first + i, amp * level * std::sin(phase + index * std::sin(phase)));
        }
        phase += kTwoPi * f * dt;
    }
}

void AddSoftLead(SampleBuffer& out, double start, double gate, double hz, double amp) {
    const Envelope env{0.02, 0.4, 0.6, 0.22};
    const std::size_t first = out.IndexOf(start);
    const std::size_t n = Samples(out, env.Length(gate));
    const double dt = 1.0 / out.rate();
    double phase = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        const double level = env.Level(t, gate);
        // Unlike the brass, brightness here depends on time alone: the index falls from 1.25
        // towards 0.25 even while the note is held.
        const double index = 0.25 + 1.0 * std::exp(-t / 0.3);
        const double f = hz * (1.0 + Vibrato(t, 0.3, 5.0, 0.003));
        const double tone = std::sin(phase + index * std::sin(phase)) + 0.12 * std::sin(2.0 * phase);
        out.Add(first + i, amp * level * tone);
        phase += kTwoPi * f * dt;
    }
}

void AddPad(SampleBuffer& out, double start, double gate, double hz, double amp) {
    static constexpr std::array<double, 3> kHarmonic{1.0, 2.0, 3.0};
    static constexpr std::array<double, 3> kAmp{1.0, 0.22, 0.07};
    const Envelope env{0.35, 0.8, 0.75, 0.7};
    const double detune = std::pow(2.0, 4.0 / 1200.0);  // four cents
    const std::size_t first = out.IndexOf(start);
    const std::size_t n = Samples(out, env.Length(gate));
    const double dt = 1.0 / out.rate();
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        const double level = env.Level(t, gate);
        double tone = 0.0;
        for (std::size_t k = 0; k < kHarmonic.size(); ++k) {
            const double f = hz * kHarmonic[k];
            // Tests the higher of the two detuned copies, so neither can pass the limit.
            if (!Audible(out, f * detune)) {
                continue;
            }
            // The copies sit four cents above and below f and drift in and out of step; at 440 Hz
            // they beat about twice a second. The offset of 1.0 keeps them from starting aligned,
            // and 0.5 holds the pair within kAmp.
            tone +=
                kAmp[k] * 0.5 * (std::sin(kTwoPi * f * detune * t) + std::sin(kTwoPi * f / detune * t + 1.0));
        }
        out.Add(first + i, amp * level * tone);
    }
}

void AddMallet(SampleBuffer& out, double start, double hz, double amp, double tau) {
    const std::size_t first = out.IndexOf(start);
    const std::size_t n = Samples(out, 0.002 + 9.2 * tau);
    const double dt = 1.0 / out.rate();
    // Checked once, since the pitch is fixed; a high note loses only its overtone and keeps its
    // fundamental.
    const bool overtone = Audible(out, hz * 3.93);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        const double attack = std::min(1.0, t / 0.002);
        double tone = std::exp(-t / tau) * std::sin(kTwoPi * hz * t);
        if (overtone) {
            // This overtone decays in 15% of the main tone's time constant, leaving a brief knock
            // and then a nearly pure sine.
            tone += 0.25 * std::exp(-t / (tau * 0.15)) * std::sin(kTwoPi * hz * 3.93 * t);
        }
        out.Add(first + i, amp * attack * tone);
    }
}

void AddBass(SampleBuffer& out, double start, double gate, double hz, double amp) {
    const Envelope env{0.008, 0.35, 0.55, 0.06};
    const std::size_t first = out.IndexOf(start);
    const std::size_t n = Samples(out, env.Length(gate));
    const double dt = 1.0 / out.rate();
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        const double w = kTwoPi * hz * t;
        const double tone = std::sin(w) + 0.28 * std::sin(2.0 * w) + 0.1 * std::sin(3.0 * w);
        // Level releases from whatever the envelope had reached at the gate, so a note shorter
        // than the attack ends without a jump.
        out.Add(first + i, amp * env.Level(t, gate) * tone);
    }
}

double AddBeep(SampleBuffer& out, double start, double length, double hz, double amp, double phase) {
    static constexpr std::array<double, 4> kHarmonic{1.0, 3.0, 5.0, 7.0};
    static constexpr std::array<double, 4> kAmp{1.0, 0.33, 0.15, 0.07};
    const std::size_t first = out.IndexOf(start);
    const std::size_t n = Samples(out, length);
    const double dt = 1.0 / out.rate();
    const double ramp = 0.006;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * dt;
        // Rises over 6 ms and falls over the last 12 ms. A beep under 18 ms never reaches full
        // level: one of 12 ms peaks at about 0.67.
        const double env = std::min({1.0, t / ramp, (length - t) / (2.0 * ramp)});
        double tone = 0.0;
        for (std::size_t k = 0; k < kHarmonic.size(); ++k) {
            if (Audible(out, hz * kHarmonic[k])) {
                tone += kAmp[k] * std::sin(kHarmonic[k] * phase);
            }
        }
        out.Add(first + i, amp * std::max(env, 0.0) * tone);
        phase += kTwoPi * hz * dt;
    }
    // Passing this into the next beep continues the wave without a jump, even at a new pitch.
    // Dropping whole turns changes nothing, because the harmonics are whole multiples of the
    // phase.
    return std::fmod(phase, kTwoPi);
}

}  // namespace soundsynth
