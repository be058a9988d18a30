#pragma once

#include <cmath>

namespace soundsynth {

// An ADSR envelope: a smooth rise over `attack`, an exponential fall towards `sustain` with time
// constant `decay`, held while the note's gate is open, then an exponential release with time
// constant `release`. Times in seconds.
struct Envelope {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 0.7;
    double release = 0.1;

    double Held(double t) const {
        if (t < 0.0) {
            return 0.0;
        }
        if (t < attack) {
            const double x = t / attack;
            return x * x * (3.0 - 2.0 * x);  // smoothstep: no click at the start
        }
        return sustain + (1.0 - sustain) * std::exp(-(t - attack) / decay);
    }
    // The level `t` seconds after the start of a note held for `gate` seconds.
    double Level(double t, double gate) const {
        if (t < gate) {
            return Held(t);
        }
        return Held(gate) * std::exp(-(t - gate) / release);
    }
    // How long a note of `gate` seconds sounds (until about -80 dB).
    double Length(double gate) const { return gate + 9.2 * release; }
};

}  // namespace soundsynth
