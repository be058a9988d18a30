/*
 * Filters a stream of samples one at a time. A factory turns rate, frequency and q into five
 * coefficients, and Process combines them with the last two inputs and outputs, so each stream
 * needs its own object and its samples must arrive in order.
 */
#pragma once

#include <cmath>

namespace soundsynth {

// A second-order filter (the usual audio-cookbook forms), for shaping noise.
class Biquad {
  public:
    static Biquad BandPass(double rate, double centre, double q) {
        const double w = 2.0 * M_PI * centre / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        // Dividing by a0 here lets Process do without that term; the gain at the centre frequency
        // comes out as 1.
        return Biquad(alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos(w) / a0, (1.0 - alpha) / a0);
    }
    static Biquad LowPass(double rate, double cutoff, double q = 0.7071) {
        const double w = 2.0 * M_PI * cutoff / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        return Biquad((1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0,
                      (1.0 - alpha) / a0);
    }
    static Biquad HighPass(double rate, double cutoff, double q = 0.7071) {
        const double w = 2.0 * M_PI * cutoff / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        const double a0 = 1.0 + alpha;
        return Biquad((1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0,
                      (1.0 - alpha) / a0);
    }

    double Process(double x) {
        const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        // The older slot is filled first; setting m_x1 before m_x2 would lose the previous input.
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

  private:
    Biquad(double b0, double b1, double b2, double a1, double a2)
        : m_b0(b0), m_b1(b1), m_b2(b2), m_a1(a1), m_a2(a2) {}
    double m_b0, m_b1, m_b2, m_a1, m_a2;
    // Zero history acts as silence before the first sample.
    double m_x1 = 0.0, m_x2 = 0.0, m_y1 = 0.0, m_y2 = 0.0;
};

}  // namespace soundsynth
