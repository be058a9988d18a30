/*
 * Replays a timed list of input steps. Parse checks JSON text and sorts its steps by time, Add
 * inserts further ones, and Feed starts those that are due: wheel and back steps report at once,
 * button presses go through a resolver, and taps and drags become strokes in m_active that advance
 * once per Feed call. Steps before m_next have already started. The strokes all drive finger 0.
 */
#include "engine/input/input_script.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/input/input.h"

namespace engine {

using nlohmann::json;

namespace {

// Far above any real screen, time or zoom; keeps every value a float can hold.
constexpr double kMaxMagnitude = 1e9;

bool ReadNumber(const json& j, double lowest, double& out) {
    if (!j.is_number()) {
        return false;
    }
    const double value = j.get<double>();
    // Negated so that NaN, which fails both comparisons, is refused too. On failure `out` keeps
    // its value, which lets callers set a default first.
    if (!(value >= lowest && value <= kMaxMagnitude)) {
        return false;
    }
    out = value;
    return true;
}

bool ReadPoint(const json& j, Vec2& out) {
    double x = 0.0;
    double y = 0.0;
    // The size test must come before the indexing. Both numbers go to locals, so `out` changes
    // only when the whole point is valid.
    if (!j.is_array() || j.size() != 2 || !ReadNumber(j[0], -kMaxMagnitude, x) ||
        !ReadNumber(j[1], -kMaxMagnitude, y)) {
        return false;
    }
    out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

// One step; false with the reason, naming the field, in `error`.
bool ParseStep(const json& s, InputScript::Step& step, std::string& error) {
    using Kind = InputScript::Step::Kind;
    if (!s.is_object()) {
        error = "a step is a JSON object";
        return false;
    }
    // Null means the key is absent. A key that is present with the wrong type still selects its
    // action and gets that action's own error.
    const auto field = [&s](const char* name) -> const json* {
        const auto it = s.find(name);
        return it == s.end() ? nullptr : &*it;
    };
    const json* t = field("t");
    if (t == nullptr || !ReadNumber(*t, 0.0, step.t)) {
        error = "needs a time \"t\", a number of seconds, 0 or more";
        return false;
    }
    // Read before the action is known: taps use it as their duration, while a drag overwrites it
    // below.
    if (const json* hold = field("hold"); hold != nullptr && !ReadNumber(*hold, 0.0, step.duration)) {
        error = "\"hold\" must be a number of seconds, 0 or more";
        return false;
    }
    // The first key found in this order decides the action: a step with both "tap" and "press" is
    // a tap, and its "press" is ignored.
    if (const json* tap = field("tap")) {
        step.kind = Kind::Tap;
        if (!ReadPoint(*tap, step.from)) {
            error = "\"tap\" must be a point [x, y]";
            return false;
        }
    } else if (const json* object = field("tap_object")) {
        step.kind = Kind::TapObject;
        if (!object->is_string()) {
            error = "\"tap_object\" must be an object path (text)";
            return false;
        }
        step.name = object->get<std::string>();
    } else if (const json* drag = field("drag")) {
        step.kind = Kind::Drag;
        if (!drag->is_object()) {
            error = "\"drag\" must be an object with \"from\", \"to\" and \"duration\"";
            return false;
        }
        const auto from = drag->find("from");
        const auto to = drag->find("to");
        if (from == drag->end() || to == drag->end() || !ReadPoint(*from, step.from) ||
            !ReadPoint(*to, step.to)) {
            error = "\"drag\" needs \"from\" and \"to\" points [x, y]";
            return false;
        }
        // Set before the lookup, so it stands when "duration" is missing.
        step.duration = 0.5;
        if (const auto duration = drag->find("duration");
            duration != drag->end() && !ReadNumber(*duration, -kMaxMagnitude, step.duration)) {
            error = "\"drag\" field \"duration\" must be a number of seconds";
            return false;
        }
        // Feed divides by the duration, so zero and negative values, such as -2, become 0.01 s.
        if (step.duration <= 0.0) {
            step.duration = 0.01;
        }
    } else if (const json* pinch = field("pinch")) {
        step.kind = Kind::Pinch;
        double amount = 0.0;
        if (!ReadNumber(*pinch, -kMaxMagnitude, amount)) {
            error = "\"pinch\" must be a number of wheel steps";
            return false;
        }
        step.amount = static_cast<float>(amount);
    } else if (const json* press = field("press")) {
        step.kind = Kind::Press;
        if (!press->is_string()) {
            error = "\"press\" must be a button name (text)";
            return false;
        }
        step.name = press->get<std::string>();
        // The lower bound is the step's own time: with "t" 5, an "until" of 4 is refused, while 5
        // is accepted and gives a single try.
        if (const json* until = field("until"); until != nullptr && !ReadNumber(*until, step.t, step.until)) {
            error = "\"until\" must be a game time no earlier than \"t\"";
            return false;
        }
    } else if (field("back") != nullptr) {
        // Only the key's presence counts; its value is not read.
        step.kind = Kind::Back;
    } else {
        error = "no known action (tap, tap_object, drag, pinch, press, back)";
        return false;
    }
    return true;
}

}  // namespace

// Drops the old steps and retries first, so a failed parse leaves none of either. Strokes already
// in m_active are kept and run to their end in later Feed calls.
bool InputScript::Parse(const std::string& text, std::string& error) {
    m_steps.clear();
    m_retries.clear();
    m_next = 0;
    if (text.size() > kMaxScriptBytes) {
        error = "longer than " + std::to_string(kMaxScriptBytes) + " bytes";
        return false;
    }
    // The false argument turns exceptions off: malformed text gives a discarded value, caught by
    // the next test.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_array()) {
        error = "a script is a JSON list of steps";
        return false;
    }
    // Collected in a local list, so that an error in a late step does not leave the earlier ones
    // in m_steps.
    std::vector<Step> steps;
    steps.reserve(doc.size());
    for (std::size_t i = 0; i < doc.size(); ++i) {
        Step step;
        std::string problem;
        if (!ParseStep(doc[i], step, problem)) {
            error = "step " + std::to_string(i) + ": " + problem;
            return false;
        }
        steps.push_back(std::move(step));
    }
    // Feed stops at the first step not yet due, so it needs ascending times. The stable sort keeps
    // steps of equal time in script order.
    std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) { return a.t < b.t; });
    m_steps = std::move(steps);
    return true;
}

// Makes room in all three lists, because Feed copies a started step into m_active or m_retries.
void InputScript::Reserve(std::size_t count) {
    m_steps.reserve(m_steps.size() + count);
    m_active.reserve(m_active.size() + count);
    m_retries.reserve(m_retries.size() + count);
}

void InputScript::Add(Step step) {
    // Drops the steps already started before the vector would have to grow: with 8 steps filling a
    // capacity of 8 and m_next at 5, 3 remain and the insert needs no allocation.
    if (m_steps.size() == m_steps.capacity() && m_next > 0) {
        m_steps.erase(m_steps.begin(), m_steps.begin() + static_cast<std::ptrdiff_t>(m_next));
        m_next = 0;
    }
    const auto first = m_steps.begin() + static_cast<std::ptrdiff_t>(m_next);
    // Searches only from m_next on, so a step with a time already past is still placed among the
    // waiting ones and starts at the next Feed. Among equal times it goes last.
    const auto at =
        std::upper_bound(first, m_steps.end(), step.t, [](double t, const Step& s) { return t < s.t; });
    m_steps.insert(at, std::move(step));
}

void InputScript::Feed(double now, Input& input) {
    // Starts all steps that have come due since the last call, so a long frame skips none. Retries
    // and strokes are handled after this loop, so a step started here gets its first try or press
    // in the same call.
    while (m_next < m_steps.size() && m_steps[m_next].t <= now) {
        const Step& s = m_steps[m_next++];
        switch (s.kind) {
            case Step::Kind::Tap:
                m_active.push_back({s, Stroke::kPressPending});
                if (s.duration > 0.0) {  // a held tap is a drag that stays put
                    // With both ends at the same point, only the drag's timing has an effect: the
                    // finger lifts once the hold time has passed.
                    m_active.back().step.kind = Step::Kind::Drag;
                    m_active.back().step.to = s.from;
                }
                break;
            case Step::Kind::Drag:
                m_active.push_back({s, Stroke::kPressPending});
                break;
            case Step::Kind::TapObject: {
                // Works on a copy, since the step is rewritten as a plain tap or drag. The
                // object's position is looked up once, here, so the stroke does not follow an
                // object that moves later.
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
                // Only a step with an "until" later than its time is retried; otherwise one failed
                // try logs the warning.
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
        // The button is tried before the deadline is checked, so a last try can fall just after
        // it: with `until` 2.0 and calls at 1.9 and 2.1, the one at 2.1 still tries, then gives
        // up.
        if (!taken && now <= s.until) {
            ++i;
            continue;
        }
        if (!taken) {
            log::Warn("script: no button named '{}' could be pressed by {} s", s.name, s.until);
        }
        // Erasing moves the next retry into slot i, so i stays put. `s` refers to the erased
        // element, so the warning has to come first.
        m_retries.erase(m_retries.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Taps last two frames (down, then up); drags move the pointer linearly over their duration.
    for (std::size_t i = 0; i < m_active.size();) {
        Active& a = m_active[i];
        bool finished = false;
        if (a.step.kind == Step::Kind::Tap) {
            // The press and the lift go out in separate calls, so a frame begun between them sees
            // the finger down.
            if (a.stroke == Stroke::kPressPending) {
                input.ReportPointer(0, true, a.step.from);
                a.stroke = Stroke::kReleasePending;
            } else {
                input.ReportPointer(0, false, a.step.from);
                finished = true;
            }
        } else {
            // Share of the duration that has passed, capped at 1: a drag starting at 2.0 s and
            // lasting 0.5 s is halfway, k = 0.5, at 2.25 s.
            const double k = std::min(1.0, (now - a.step.t) / a.step.duration);
            const Vec2 p = a.step.from + (a.step.to - a.step.from) * static_cast<float>(k);
            if (a.stroke == Stroke::kPressPending) {
                // Presses at the start point even if the call comes late and `p` is already
                // further on, so the drag begins where the script says.
                input.ReportPointer(0, true, a.step.from);
                a.stroke = Stroke::kMoving;
            } else if (a.stroke == Stroke::kMoving) {
                input.ReportPointer(0, true, p);
                // The lift waits for the next call, so the end point is reported with the finger
                // still down. Even a drag that is long overdue therefore takes three calls: press,
                // move, lift.
                if (k >= 1.0) {
                    a.stroke = Stroke::kReleasePending;
                }
            } else {
                input.ReportPointer(0, false, a.step.to);
                finished = true;
            }
        }
        if (finished) {
            // As with the retries, the next stroke slides into slot i, so i advances only when
            // nothing was erased.
            m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

}  // namespace engine
