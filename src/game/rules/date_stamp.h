#pragma once

// The one text form of a moment the save uses ("PauseTime", "LastSaveDate", "BoostTime", ...):
// UTC to the second, "2030-03-14T09:00:00Z". It reads the same on every device whatever its
// language or time zone, so a save moved between devices or a change of locale never breaks it.
#include <chrono>
#include <optional>
#include <string_view>

#include "engine/core/fixed_text.h"

namespace game {

class DateStamp {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    // Room for the text of any moment of the calendar (years -32767 to 32767), put together
    // in place: a save of a moment takes nothing from the heap.
    static constexpr std::size_t kTextRoom = 32;
    using Text = engine::FixedText<kTextRoom>;

    // UTC, whole seconds (the fraction is dropped).
    static Text Format(TimePoint time);
    // Reads the form above (a fraction of a second is accepted and kept). No value for anything
    // else, including calendar dates that do not exist.
    static std::optional<TimePoint> Parse(std::string_view text);
};

}  // namespace game
