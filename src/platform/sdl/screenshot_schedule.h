#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Screenshots asked for at game times, from "T:FILE.png" texts (T in seconds of game time, the
// file a PNG path). Each is taken once, on the first frame whose game time has reached T.
class ScreenshotSchedule {
  public:
    struct Shot {
        double time = 0.0;
        std::string file;
    };

    // Adds one "T:FILE.png"; false with `error` when it is not of that form.
    bool Add(std::string_view request, std::string& error) {
        const std::size_t colon = request.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            error = "expected T:FILE.png, got '" + std::string(request) + "'";
            return false;
        }
        const std::string timeText(request.substr(0, colon));
        double t = 0.0;
        const auto [end, ec] = std::from_chars(timeText.data(), timeText.data() + timeText.size(), t);
        if (ec != std::errc() || end != timeText.data() + timeText.size() || !std::isfinite(t) || t < 0.0) {
            error = "the time in '" + std::string(request) + "' is not a number of seconds (0 or more)";
            return false;
        }
        std::string file(request.substr(colon + 1));
        if (file.size() < 5 || !EndsWithPngIgnoringCase(file)) {
            error = "the file in '" + std::string(request) + "' is not a .png path";
            return false;
        }
        const Shot shot{t, std::move(file)};
        // Kept in time order; shots of the same time keep the order they were asked in.
        const auto at = std::upper_bound(m_shots.begin(), m_shots.end(), shot.time,
                                         [](double value, const Shot& s) { return value < s.time; });
        m_shots.insert(at, shot);
        return true;
    }

    // The next shot due at game time `now` (within a microsecond), or null; call repeatedly
    // until null, as several can fall on one frame.
    const Shot* NextDue(double now) {
        if (m_next < m_shots.size() && m_shots[m_next].time <= now + 1e-6) {
            return &m_shots[m_next++];
        }
        return nullptr;
    }

    bool empty() const { return m_shots.empty(); }
    bool done() const { return m_next >= m_shots.size(); }
    std::size_t size() const { return m_shots.size(); }
    const std::vector<Shot>& shots() const { return m_shots; }

  private:
    static bool EndsWithPngIgnoringCase(const std::string& file) {
        const std::string_view tail = std::string_view(file).substr(file.size() - 4);
        const char* png = ".png";
        for (std::size_t i = 0; i < 4; ++i) {
            const char c = tail[i];
            const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            if (lower != png[i]) {
                return false;
            }
        }
        return true;
    }

    std::vector<Shot> m_shots;
    std::size_t m_next = 0;
};

}  // namespace engine
