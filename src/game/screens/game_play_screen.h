#pragma once

// The HUD: the screen that stays over the factory view for the whole game. Its bottom buttons open
// the production and distribution popups and the factory list, and switch the map view; badges on
// them show when an upgrade or the next factory is affordable; it runs the rewarded offers that
// appear in play (the VIP truck, the security guard, the two expedite boosts) and the manager
// button with its countdown ring.
//
// Scene fields, besides the screen's: "bottomBtns", "managerObject", "managerTimer" (a UiImage with
// a radial fill), "mainButtonBase", "productNotif", "distribNotif", "factoryNotif", "factoryPopup",
// "vipTruckGO", "vipTruckPopUp", "vipTruckDescription", "vipTruckPopUpGOs", "securityGO",
// "securityPopUp", "expeditLoadingGO", "expeditLoadingPopUp", "expeditLoadingDescription",
// "expeditLoadingPopUpGOs", "expeditProductionGO", "expeditProductionPopUp",
// "expeditProductionDescription", "expeditProductionPopUpGOs", "factoryBtn" (six nodes: child 1 the
// cost text, child 2 the next-factory marker, child 3 the marker hidden on open factories). The
// three "...PopUpGOs" lists are hidden in an offer's tutorial form (free of charge), and the
// "vipTruckTutGOs", "expeditLoadingTutGOs" and "expeditProductionTutGOs" lists shown only then.
//
// Buttons named "CloseFactory", "ChangeFactory", "Upgrade", "Distribution" and "Map" report to
// ButtonClick. Other controls call operations by message: "OnVipTruckClick", "OnSecurityHireClick",
// "OnExpeditLoadingClick", "OnExpeditProductionClick", "ViewMonetisationAd<id>" (the watch
// controls, id 0, 2, 3 or 4), "ViewAdComplete<id>" (a popup's close control: the offer ends),
// "OnManagerClick", "OnFactorySelect<index>" (the list's buttons, 0 to 5).
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/scene/world.h"
#include "game/factory/security_offer.h"
#include "game/screens/ad_reward_targets.h"
#include "game/screens/screen_base.h"

namespace engine {
class Node;
class UiImage;
class UiText;
}  // namespace engine

namespace game {

class FactoryBase;

class GamePlayScreen : public ScreenBase,
                       public HudAdTarget,
                       public SecurityOffer,
                       public engine::Singleton<GamePlayScreen> {
  public:
    // Offer ids: the purpose text of their videos.
    static constexpr int kVipTruckOffer = 0;
    static constexpr int kSecurityOffer = 2;
    static constexpr int kExpeditLoadingOffer = 3;
    static constexpr int kExpeditProductionOffer = 4;
    // Seconds between two showings of the manager button, and the ring's loss per frame.
    static constexpr double kManagerShowSeconds = 100.0;
    static constexpr float kManagerRingStep = 0.001f;

    std::vector<engine::Node*> bottomBtns;
    engine::Node* managerObject = nullptr;
    engine::UiImage* managerTimer = nullptr;
    engine::Node* mainButtonBase = nullptr;
    engine::Node* productNotif = nullptr;
    engine::Node* distribNotif = nullptr;
    engine::Node* factoryNotif = nullptr;
    engine::Node* factoryPopup = nullptr;
    engine::Node* vipTruckGO = nullptr;
    engine::Node* vipTruckPopUp = nullptr;
    engine::UiText* vipTruckDescription = nullptr;
    std::vector<engine::Node*> vipTruckPopUpGOs;
    std::vector<engine::Node*> vipTruckTutGOs;
    engine::Node* securityGO = nullptr;
    engine::Node* securityPopUp = nullptr;
    engine::Node* expeditLoadingGO = nullptr;
    engine::Node* expeditLoadingPopUp = nullptr;
    engine::UiText* expeditLoadingDescription = nullptr;
    std::vector<engine::Node*> expeditLoadingPopUpGOs;
    std::vector<engine::Node*> expeditLoadingTutGOs;
    engine::Node* expeditProductionGO = nullptr;
    engine::Node* expeditProductionPopUp = nullptr;
    engine::UiText* expeditProductionDescription = nullptr;
    std::vector<engine::Node*> expeditProductionPopUpGOs;
    std::vector<engine::Node*> expeditProductionTutGOs;
    std::vector<engine::Node*> factoryBtn;
    bool isVipTruckGoActive = false;
    bool isSecurityGoActive = false;
    bool isExpeditLoadingGOActive = false;
    bool isExpeditProductionGOActive = false;
    bool isManagerButtonActive = false;
    engine::Vec3 initPos{0.f};

    void Awake() override;
    void OnDestroy() override;
    void Reflect(engine::FieldVisitor& v) override;
    void OnMessage(std::string_view message) override;

    using ScreenBase::InitScreen;
    // Opens the HUD: descriptions from the tuning data, arming, the VIP button hidden, the
    // per-factory offers reset, and the first VIP offer scheduled.
    void InitScreen() override;
    // The base close; the screen goes back to where it was created.
    void ExitScreen() override;
    void EndGame() { ExitScreen(); }
    void UpdateInput() override;
    void ButtonClick(engine::UiButton* _button) override;
    // The tutorial holds the HUD's buttons until its step 9.
    static bool IsButtonBlocked();

    void SetBottomButtons(bool status);
    void SetProductNotif(bool status);
    void SetDistributionNotif(bool status);
    void SetFactoryNotif(bool status);

    void ShowFactoryPopup();
    void CloseFactoryPopup();
    void SetFactoryCredit();
    void OnFactorySelect(int index);
    void OnFactorySwitch();
    void OnProductClick();
    void OnDistributionClick();

    void ViewMonetisationAd(int id);
    // The tutorial's free offers (VIP truck in step 10, loading boost in 12, production boost in
    // 13, all on the first factory): true when `id` was served that way, without a video.
    bool ServeTutorialOffer(int id);
    void ViewAdComplete(int id) override;
    void OnCancelVipTruckAd() override;
    void OnVipTruckInterval();
    void OnVipTruckClick(bool isTut);
    void OnVipTruckComplete();
    void ShowSecurityGO() override;
    void OnSecurityHireClick();
    void OnSecurityHireComplete();
    void ShowExpeditLoadingGO() override;
    void OnExpeditLoadingClick(bool isTut);
    void OnExpLoadComplete();
    void ShowExpeditProductionGO() override;
    void OnExpeditProductionClick(bool isTut);
    void OnExpProdComplete();
    void HideExpeditLoadingProductionGO();

    engine::Routine ManagerShowLoop();
    void ShowManagerButton();
    void OnManagerClick();

  private:
    void ScheduleVipTruckInterval();
    // The manager button shows while its offer runs, except in the map view, which shows no
    // factory to hire for; it comes back with the factory view if its ring still runs.
    void RefreshManagerButton();
    // The factory list's kept cost texts (one per factory), so filling it allocates nothing.
    std::vector<std::string> m_costTexts;
    bool m_managerLoopStarted = false;
};

}  // namespace game
