#include "game/screens/upgrade_screen_text.h"

#include <array>
#include <charconv>

#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"

namespace game {

float UpgradeScreenText::Share(int level, int count) {
    if (count <= 0) {
        return 1.f;
    }
    return static_cast<float>(level) / static_cast<float>(count);
}

void UpgradeScreenText::LabelAndNumber(engine::UiText* text, std::string& buffer, std::string_view label,
                                       int number) {
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number);
    buffer.assign(label);
    buffer.append(digits.data(), result.ptr);
    if (text != nullptr) {
        text->SetText(buffer);
    }
}

void UpgradeScreenText::TintTitleBar(engine::UiImage* bar, const std::vector<engine::Vec3>& colours,
                                     int factoryIndex) {
    if (bar == nullptr || factoryIndex < 0 || factoryIndex >= static_cast<int>(colours.size())) {
        return;
    }
    const engine::Vec3& c = colours[static_cast<std::size_t>(factoryIndex)];
    bar->color = {c.x, c.y, c.z, 1.f};
}

void UpgradeScreenText::LabelAndDecimal(engine::UiText* text, std::string& buffer, std::string_view label,
                                        float value, std::string_view suffix) {
    std::array<char, 32> digits{};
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
