/*
 * Formats labelled numbers, computes bar shares and picks title colours, all without state of its
 * own. The label helpers build the string in a buffer the caller owns and then hand it to the
 * text, so the buffer is updated even when the text is null. TintTitleBar rests on Contrast, which
 * in turn compares the Luminance of two colours.
 */
#include "game/screens/upgrade_screen_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "engine/scene/node.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"

namespace game {

engine::UiImage* UpgradeScreenText::BarBeside(const engine::UiButton* button) {
    if (button == nullptr || button->node().parent() == nullptr) {
        return nullptr;
    }
    engine::Node* bg = button->node().parent()->Find("FillBg");
    return bg != nullptr && bg->childCount() > 0 ? bg->GetChild(0)->GetComponent<engine::UiImage>() : nullptr;
}

// The share is not clamped: level 3 of 4 gives 0.75, and a level above the count gives more than
// 1.
float UpgradeScreenText::Share(int level, int count) {
    if (count <= 0) {
        return 1.f;
    }
    return static_cast<float>(level) / static_cast<float>(count);
}

void UpgradeScreenText::MakeRoom(engine::UiText* text, std::string& buffer, std::size_t room) {
    // Reserving changes capacity, not content, so a text already on show stays as it is.
    buffer.reserve(room);
    if (text != nullptr) {
        text->text.reserve(room);
    }
}

void UpgradeScreenText::LabelAndNumber(engine::UiText* text, std::string& buffer, std::string_view label,
                                       int number) {
    // The longest int, -2147483648, takes 11 characters, so the conversion always fits and its
    // error code needs no check.
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    buffer.assign(label);
    buffer.append(digits.data(), result.ptr);
    if (text != nullptr) {
        text->SetText(buffer);
    }
}

namespace {

float Luminance(const engine::Vec3& c) {
    // Undoes the sRGB curve, since the weights below apply to linear light; channels are expected
    // in the range 0 to 1.
    auto linear = [](float v) { return v <= 0.03928f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(c.x) + 0.7152f * linear(c.y) + 0.0722f * linear(c.z);
}

// The title's two choices: white, and the dark ink of the cards' texts.
constexpr engine::Vec3 kWhite{1.f, 1.f, 1.f};
constexpr engine::Vec3 kInk{0.11f, 0.14f, 0.2f};

}  // namespace

float UpgradeScreenText::Contrast(const engine::Vec3& a, const engine::Vec3& b) {
    const float la = Luminance(a);
    const float lb = Luminance(b);
    // Putting the lighter colour on top makes the order of arguments irrelevant. White on black
    // gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

void UpgradeScreenText::TintTitleBar(engine::UiImage* bar, engine::UiText* title,
                                     const std::vector<engine::Vec3>& colours, int factoryIndex) {
    if (factoryIndex < 0 || factoryIndex >= static_cast<int>(colours.size())) {
        return;
    }
    const engine::Vec3& c = colours[static_cast<std::size_t>(factoryIndex)];
    if (bar != nullptr) {
        bar->color = {c.x, c.y, c.z, 1.f};
    }
    if (title != nullptr) {
        // White wins a tie. A yellow bar of 1, 1, 0 has a contrast of about 1.07 with white and
        // 14.5 with the ink, so its title turns dark.
        const engine::Vec3& text = Contrast(c, kWhite) >= Contrast(c, kInk) ? kWhite : kInk;
        title->color = {text.x, text.y, text.z, 1.f};
    }
}

void UpgradeScreenText::LabelAndDecimal(engine::UiText* text, std::string& buffer, std::string_view label,
                                        float value, std::string_view suffix) {
    std::array<char, 32> digits{};
    // Seven digits hide float rounding, so 1.1f prints as "1.1"; from 10000000 upwards the format
    // switches to an exponent.
    const auto result =
        std::to_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general, 7);
    buffer.assign(label);
    buffer.append(digits.data(), result.ptr);
    buffer.append(suffix);
    if (text != nullptr) {
        text->SetText(buffer);
    }
}

}  // namespace game
