#include "engine/input/input_script.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace engine {

using nlohmann::json;

namespace {
bool ReadPoint(const json& j, Vec2& out) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) {
        return false;
    }
    out = {j[0].get<float>(), j[1].get<float>()};
    return true;
}
}  // namespace

bool InputScript::Parse(const std::string& text, std::string& error) {
    m_steps.clear();
    m_retries.clear();
    m_next = 0;
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
        error = "a script is a JSON list of steps";
        return false;
    }
    for (std::size_t i = 0; i < doc.size(); ++i) {
        const json& s = doc[i];
        const std::string where = "step " + std::to_string(i);
        if (!s.is_object() || !s.contains("t") || !s["t"].is_number() || s["t"].get<double>() < 0.0) {
            error = where + ": needs a time \"t\" in seconds";
            return false;
        }
        Step step;
        step.t = s["t"].get<double>();
        if (s.contains("hold") && (!s["hold"].is_number() || s["hold"].get<double>() < 0.0)) {
            error = where + ": \"hold\" is a number of seconds";
            return false;
        }
        step.duration = s.value("hold", 0.0);
        if (s.contains("tap")) {
            step.kind = Step::Kind::Tap;
            if (!ReadPoint(s["tap"], step.from)) {
                error = where + ": \"tap\" needs [x, y]";
                return false;
            }
        } else if (s.contains("tap_object") && s["tap_object"].is_string()) {
            step.kind = Step::Kind::TapObject;
            step.name = s["tap_object"].get<std::string>();
        } else if (s.contains("drag") && s["drag"].is_object()) {
            const json& d = s["drag"];
            step.kind = Step::Kind::Drag;
            if (!d.contains("from") || !d.contains("to") || !ReadPoint(d["from"], step.from) ||
                !ReadPoint(d["to"], step.to)) {
                error = where + ": \"drag\" needs \"from\" and \"to\" points";
                return false;
            }
            step.duration = d.value("duration", 0.5);
            if (step.duration <= 0.0) {
                step.duration = 0.01;
            }
        } else if (s.contains("pinch") && s["pinch"].is_number()) {
            step.kind = Step::Kind::Pinch;
            step.amount = s["pinch"].get<float>();
        } else if (s.contains("press") && s["press"].is_string()) {
            step.kind = Step::Kind::Press;
            step.name = s["press"].get<std::string>();
            if (s.contains("until") && (!s["until"].is_number() || s["until"].get<double>() < step.t)) {
                error = where + ": \"until\" is a game time no earlier than \"t\"";
                return false;
            }
            step.until = s.value("until", 0.0);
        } else if (s.contains("back")) {
            step.kind = Step::Kind::Back;
        } else {
            error = where + ": no known action (tap, tap_object, drag, pinch, press, back)";
            return false;
        }
        m_steps.push_back(std::move(step));
    }
    std::stable_sort(m_steps.begin(), m_steps.end(), [](const Step& a, const Step& b) { return a.t < b.t; });
    return true;
}

void InputScript::Feed(double now, Input& input) {
    while (m_next < m_steps.size() && m_steps[m_next].t <= now) {
        const Step& s = m_steps[m_next++];
        switch (s.kind) {
            case Step::Kind::Tap:
                m_active.push_back({s, Stroke::kPressPending});
                if (s.duration > 0.0) {  // a held tap is a drag that stays put
                    m_active.back().step.kind = Step::Kind::Drag;
                    m_active.back().step.to = s.from;
                }
                break;
            case Step::Kind::Drag:
                m_active.push_back({s, Stroke::kPressPending});
                break;
            case Step::Kind::TapObject: {
                Active a{s, Stroke::kPressPending};
                Vec2 p;
                if (m_resolvers.objectToScreen != nullptr &&
                    m_resolvers.objectToScreen(m_resolvers.ctx, s.name, p)) {
                    a.step.kind = s.duration > 0.0 ? Step::Kind::Drag : Step::Kind::Tap;
                    a.step.from = p;
                    a.step.to = p;
                    m_active.push_back(a);
                } else {
                    log::Warn("script: cannot tap '{}': no such object on screen", s.name);
                }
                break;
            }
            case Step::Kind::Pinch:
                input.ReportWheel(s.amount);
                break;
            case Step::Kind::Press:
                if (s.until > s.t) {
                    m_retries.push_back(s);
                } else if (m_resolvers.pressButton == nullptr ||
                           !m_resolvers.pressButton(m_resolvers.ctx, s.name)) {
                    log::Warn("script: no button named '{}' to press", s.name);
                }
                break;
            case Step::Kind::Back:
                input.ReportBackKey();
                break;
        }
    }
    for (std::size_t i = 0; i < m_retries.size();) {
        const Step& s = m_retries[i];
        const bool taken =
            m_resolvers.pressButton != nullptr && m_resolvers.pressButton(m_resolvers.ctx, s.name);
        if (!taken && now <= s.until) {
            ++i;
            continue;
        }
        if (!taken) {
            log::Warn("script: no button named '{}' could be pressed by {} s", s.name, s.until);
        }
        m_retries.erase(m_retries.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Taps last two frames (down, then up); drags move the pointer linearly over their duration.
    for (std::size_t i = 0; i < m_active.size();) {
        Active& a = m_active[i];
        bool finished = false;
        if (a.step.kind == Step::Kind::Tap) {
            if (a.stroke == Stroke::kPressPending) {
                input.ReportPointer(0, true, a.step.from);
                a.stroke = Stroke::kReleasePending;
            } else {
                input.ReportPointer(0, false, a.step.from);
                finished = true;
            }
        } else {
            const double k = std::min(1.0, (now - a.step.t) / a.step.duration);
            const Vec2 p = a.step.from + (a.step.to - a.step.from) * static_cast<float>(k);
            if (a.stroke == Stroke::kPressPending) {
                input.ReportPointer(0, true, a.step.from);
                a.stroke = Stroke::kMoving;
            } else if (a.stroke == Stroke::kMoving) {
                input.ReportPointer(0, true, p);
                if (k >= 1.0) {
                    a.stroke = Stroke::kReleasePending;
                }
            } else {
                input.ReportPointer(0, false, a.step.to);
                finished = true;
            }
        }
        if (finished) {
            m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace engine
