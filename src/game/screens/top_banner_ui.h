#pragma once

// The band at the top of the HUD: the player's credit in display text with the credit per minute
// under it, the build version, the settings control and, when cheats are on, a hidden debug panel
// that five quick taps on the debug control open.
//
// The game manager writes the two numbers after every credit change and whenever output changes;
// the texts are copied into kept buffers, so a steady stream of new amounts allocates nothing.
//
// Scene fields: "creditPerMinText", "currCreditText", "versionCode" (UiText), "debugView" (a node),
// "creditInput", "factoryUnlockInput", "hireManagerInput" (UiTextInput).
// Controls call operations by message: "OnSettingScreenClick", "OnDebugClick", "HideDebugView",
// "SetCredit", "UnlockFactory", "SetManager", "HideOnBoarding", "ShowAdDebugger", "DummyButton1",
// "DummyButton2", "ResetAll".
#include <string>
#include <string_view>

#include "engine/scene/world.h"

namespace engine {
class Node;
class UiText;
class UiTextInput;
}  // namespace engine

namespace game {

class TopBannerUI : public engine::Component, public engine::Singleton<TopBannerUI> {
  public:
    static constexpr std::string_view kVersion = "v 0.16";
    // Taps on the debug control that open the panel, and the seconds they must fall within.
    static constexpr int kDebugTaps = 5;
    static constexpr float kDebugTapWindow = 2.f;

    engine::UiText* creditPerMinText = nullptr;
    engine::UiText* currCreditText = nullptr;
    engine::UiText* versionCode = nullptr;
    engine::Node* debugView = nullptr;
    engine::UiTextInput* creditInput = nullptr;
    engine::UiTextInput* factoryUnlockInput = nullptr;
    engine::UiTextInput* hireManagerInput = nullptr;
    int touchCount = 0;

    // Sets the version text. (The banner does not register itself: the accessor finds it.)
    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;
    void OnMessage(std::string_view message) override;

    // The credit text, shown unchanged.
    void SetCurrCredit(std::string_view _text);
    // The credit per minute, shown followed by "/m".
    void SetCreditPerMin(std::string_view _text);
    // Opens the settings popup unless a popup is up or the tutorial blocks the HUD.
    void OnSettingScreenClick();

    // Whether cheats are on: the tuning record's cheat_mode, or the build setting of that name.
    static bool CheatsEnabled();
    void OnDebugClick();
    void ResetTimer();
    void ShowDebugView();
    void HideDebugView();
    void SetCredit();
    void UnlockFactory();
    void SetManager();
    void HideOnBoarding();
    void ShowAdDebugger();
    void DummyButton1();
    void DummyButton2();
    void ResetAll();

    const std::string& creditText() const { return m_creditText; }
    const std::string& creditPerMinTextValue() const { return m_perMinText; }

  private:
    std::string m_creditText;
    std::string m_perMinText;
};

}  // namespace game
