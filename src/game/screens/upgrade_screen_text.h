#pragma once

// Small text and bar helpers the two upgrade popups share.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace engine {
class UiButton;
class UiImage;
class UiText;
}  // namespace engine

namespace game {

struct UpgradeScreenText {
    // level / count as a bar share; a count of zero or less shows a full bar.
    static float Share(int level, int count);
    // Room for `room` characters in `buffer` and in the `text` it is shown in (null: the buffer's
    // only), made as the screen wakes so that showing it in play allocates nothing.
    static void MakeRoom(engine::UiText* text, std::string& buffer, std::size_t room);
    // `label` followed by `number` in decimal, written into `buffer` and shown in `text`.
    static void LabelAndNumber(engine::UiText* text, std::string& buffer, std::string_view label, int number);
    // Colours the title bar with the factory's own colour (colours by factory index; an index
    // without one leaves the bar as it is), and the title white or dark ink, whichever reads better
    // on that colour.
    static void TintTitleBar(engine::UiImage* bar, engine::UiText* title,
                             const std::vector<engine::Vec3>& colours, int factoryIndex);
    // The contrast ratio of two colours (1 to 21), from their relative luminance.
    static float Contrast(const engine::Vec3& a, const engine::Vec3& b);
    // `label` followed by `value` in the general format (at most 7 significant digits, no trailing
    // zeros) and `suffix`: 4.5 gives "4.5", 2.75 gives "2.75", 3 gives "3".
    static void LabelAndDecimal(engine::UiText* text, std::string& buffer, std::string_view label,
                                float value, std::string_view suffix);
    // A popup's progress bar: the image on the first child of the "FillBg" object beside the
    // button (null when there is none).
    static engine::UiImage* BarBeside(const engine::UiButton* button);
};

}  // namespace game
