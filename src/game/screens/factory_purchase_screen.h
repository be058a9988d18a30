#pragma once

// The popup that builds the next factory for credit: it names the factory, shows its price and
// offers the build button only when the player could afford it as the popup opened (it is not
// looked at again while the popup stays open). Building takes the price, starts the build on the
// factory's lot and glides the camera there. The platform back key leaves this popup open.
//
// Scene fields, besides the screen's: "yesFactory", "factoryText", "factoryCost", "factoryImage"
// (the factory's picture, coloured with the factory's own colour), "factoryColours".
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/world.h"
#include "game/screens/screen_base.h"

namespace engine {
class UiButton;
class UiImage;
class UiText;
}  // namespace engine

namespace game {

class FactoryBase;

class FactoryPurchaseScreen : public ScreenBase, public engine::Singleton<FactoryPurchaseScreen> {
  public:
    // Build titles by factory index; the first factory is never offered.
    static constexpr std::array<std::string_view, 6> kBuildTitles = {"",
                                                                     "BUILD WATCH FACTORY",
                                                                     "BUILD MOBILE FACTORY",
                                                                     "BUILD TEDDY FACTORY",
                                                                     "BUILD SODA FACTORY",
                                                                     "BUILD CHEESE FACTORY"};

    engine::UiButton* yesFactory = nullptr;
    engine::UiText* factoryText = nullptr;
    engine::UiText* factoryCost = nullptr;
    engine::UiImage* factoryImage = nullptr;
    std::vector<engine::Vec3> factoryColours;
    FactoryBase* m_currBase = nullptr;

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;

    void InitFactoryPurchaseScreen(FactoryBase* _base);

    using ScreenBase::InitScreen;
    void InitScreen() override;
    void ButtonClick(engine::UiButton* _button) override;
    void ExitScreen() override;

  private:
    std::string m_cost;
};

}  // namespace game
