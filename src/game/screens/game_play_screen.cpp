/*
 * Drives the main in-game HUD: the bottom buttons, the factory list, the four video offers and the
 * manager button. Clicks arrive in two ways: the bottom buttons and the list's close button
 * through ButtonClick, by button name, and the offers, factory rows and manager button through
 * OnMessage, by message text. An offer goes from its Show method or timer to its click method,
 * which opens a popup, then to ViewMonetisationAd, which asks for a video or serves the tutorial,
 * and ends in its Complete method. The flag beside each offer stays set along that whole path and
 * keeps the offer from being raised twice; the Complete method clears it.
 */
#include "game/screens/game_play_screen.h"

#include <array>
#include <string>

#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_image.h"
#include "engine/ui/ui_text.h"
#include "game/director/gameplay_manager.h"
#include "game/factory/factory_base.h"
#include "game/factory/upgrade_cost.h"
#include "game/rules/number_handler.h"
#include "game/screens/hire_manager_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/world/ad_requests.h"
#include "game/world/analytic_manager.h"
#include "game/world/camera_move.h"
#include "game/world/global_class.h"
#include "game/world/tutorial_events.h"

namespace game {

namespace {

// Scene references may be unset, so the helpers here accept null and do nothing.
void SetActive(engine::Node* node, bool active) {
    if (node != nullptr) {
        node->SetActive(active);
    }
}

void SetAllActive(const std::vector<engine::Node*>& nodes, bool active) {
    for (engine::Node* node : nodes) {
        SetActive(node, active);
    }
}

void LogAnalytics(std::string_view event) {
    AnalyticManager::Event(event);
}

void SetText(engine::UiText* text, std::string_view value) {
    if (text != nullptr) {
        text->SetText(value);
    }
}

// Gives null for a null node or an index past the last child, so results can go straight into
// SetActive.
engine::Node* Child(engine::Node* node, std::size_t index) {
    return node != nullptr && index < node->childCount() ? node->GetChild(index) : nullptr;
}

// The number at the end of a message ("OnFactorySelect3" -> 3); false when there is none.
bool TrailingIndex(std::string_view message, std::string_view prefix, int& out) {
    // Exactly one digit may follow the prefix: "OnFactorySelect3" gives 3, while
    // "OnFactorySelect12" is one character too long and is refused. `out` is left alone on
    // refusal.
    if (message.size() != prefix.size() + 1 || !message.starts_with(prefix)) {
        return false;
    }
    const char c = message.back();
    if (c < '0' || c > '9') {
        return false;
    }
    out = c - '0';
    return true;
}

// Decimal purpose texts of the offer ids, so a request builds no string.
const std::array<std::string, 5> kOfferPurposes = {"0", "1", "2", "3", "4"};

}  // namespace

void GamePlayScreen::Awake() {
    ScreenBase::Awake();
    RegisterInstance(this);
    SecurityOffer::Register(this);
    initPos = node().localPosition();
    // One text per factory button, in the same order; SetFactoryCredit writes the prices into
    // these.
    m_costTexts.assign(factoryBtn.size(), std::string());
    for (std::string& text : m_costTexts) {
        text.reserve(24);
    }
}

void GamePlayScreen::OnDestroy() {
    SecurityOffer::Unregister(this);
    UnregisterInstance(this);
}

void GamePlayScreen::InitScreen() {
    ScreenBase::InitScreen();
    if (const GameplayManager* manager = GameplayManager::instance()) {
        SetText(vipTruckDescription, manager->gameData.vip_truck_offer);
        SetText(expeditLoadingDescription, manager->gameData.hire_employees_offer);
        SetText(expeditProductionDescription, manager->gameData.production_speed_offer);
    }
    // The camera shows and hides the main buttons as it nears and leaves the factories.
    if (CameraMove* camera = CameraMove::instance(); camera != nullptr && camera->mainButtonBase == nullptr) {
        camera->mainButtonBase = mainButtonBase;
    }
    OnScreenLoadComplete();
    SetActive(vipTruckGO, false);
    // Starts with the security, loading and production offers down; the VIP offer has its own
    // timer, started next.
    OnFactorySwitch();
    ScheduleVipTruckInterval();
    // The manager button comes up as the game starts and again every 100 s, so a factory without
    // its manager can always be given one.
    if (!m_managerLoopStarted) {
        m_managerLoopStarted = true;
        ShowManagerButton();
        StartRoutine(ManagerShowLoop());
    }
}

void GamePlayScreen::ExitScreen() {
    ScreenBase::ExitScreen();
    node().SetLocalPosition(initPos);
}

// Blocks the HUD's buttons during the tutorial steps before the VIP step. Offer messages do not
// pass through this test; ButtonClick and OnManagerClick call it themselves.
bool GamePlayScreen::IsButtonBlocked() {
    return GlobalClass::isTutorialActive && GlobalClass::tutorialStep < tutorial_step::kVipStart;
}

void GamePlayScreen::UpdateInput() {
    if (!GlobalClass::isGameRunning) {
        return;
    }
    // The tutorial's VIP step points at the offer while it shows (a repeat changes nothing).
    if (GlobalClass::isTutorialActive && isVipTruckGoActive &&
        GlobalClass::tutorialStep == tutorial_step::kVipStart) {
        if (TutorialEvents* tutorial = TutorialEvents::instance()) {
            tutorial->SetTutorials(tutorial_step::kVipStart);
        }
    }
    // The ring doubles as the button's lifetime: each call takes off one step, and when it is
    // empty the button goes away until ShowManagerButton refills it. It drains in the map view
    // too, where the button is hidden but its flag stays set.
    if (isManagerButtonActive && managerTimer != nullptr) {
        managerTimer->SetFillAmount(managerTimer->fillAmount - kManagerRingStep);
        if (managerTimer->fillAmount <= 0.f) {
            isManagerButtonActive = false;
            RefreshManagerButton();
        }
    }
}

void GamePlayScreen::ButtonClick(engine::UiButton* _button) {
    if (!isUpdateInput || IsButtonBlocked() || _button == nullptr) {
        return;
    }
    ScreenBase::ButtonClick(_button);
    const std::string& name = _button->name();
    // While any popup is open only the factory list's close button is obeyed, so a second popup
    // cannot be opened from the bottom buttons.
    if (IsPopupPresent()) {
        if (name == "CloseFactory") {
            CloseFactoryPopup();
        }
        return;
    }
    if (name == "ChangeFactory") {
        SetBottomButtons(false);
        LogAnalytics("new_factory_button_click");
        ShowFactoryPopup();
    } else if (name == "Upgrade") {
        SetBottomButtons(false);
        LogAnalytics("production_button_click");
        OnProductClick();
    } else if (name == "Distribution") {
        SetBottomButtons(false);
        LogAnalytics("distribution_button_click");
        OnDistributionClick();
    } else if (name == "Map") {
        GameplayManager::OnButtonClick();
        if (CameraMove* camera = CameraMove::instance()) {
            camera->OnMapButtonPress();
        }
        // Read after the camera has handled the press, so the buttons follow the view as it now
        // is: hidden in the map, shown outside it.
        SetBottomButtons(!GlobalClass::isZoomCam);
        RefreshManagerButton();
    }
}

void GamePlayScreen::SetBottomButtons(bool status) {
    SetAllActive(bottomBtns, status);
}

void GamePlayScreen::SetProductNotif(bool status) {
    SetActive(productNotif, status);
}

void GamePlayScreen::SetDistributionNotif(bool status) {
    SetActive(distribNotif, status);
}

void GamePlayScreen::SetFactoryNotif(bool status) {
    SetActive(factoryNotif, status);
}

void GamePlayScreen::ShowFactoryPopup() {
    SetFactoryNotif(false);
    GameplayManager::OnButtonClick();
    // Marks a popup as open, which makes ButtonClick ignore the bottom buttons until
    // CloseFactoryPopup clears the mark.
    SetPopupPresent(true);
    SetFactoryCredit();
    SetActive(factoryPopup, true);
}

void GamePlayScreen::CloseFactoryPopup() {
    GameplayManager::OnButtonClick();
    SetPopupPresent(false);
    SetActive(factoryPopup, false);
    SetBottomButtons(true);
}

// Prepares the rows of the factory list from `factoryUnlocked`. With 2 unlocked, rows 0 and 1 lose
// their price (child 1) and child 3, row 2 is shown as the next one to buy with child 2 on, and
// later rows only get their price text written.
void GamePlayScreen::SetFactoryCredit() {
    const GameplayManager* manager = GameplayManager::instance();
    if (manager == nullptr) {
        return;
    }
    auto costText = [this](std::size_t i) -> engine::UiText* {
        engine::Node* child = Child(factoryBtn[i], 1);
        return child != nullptr ? child->GetComponent<engine::UiText>() : nullptr;
    };
    auto writeCost = [&](std::size_t i) {
        // There may be more buttons than factories, and a factory may have no upgrade data; such a
        // row keeps its old text.
        if (i >= manager->factories.size() || manager->factories[i]->thisUpgrades == nullptr) {
            return;
        }
        NumberHandler::GetString(manager->factories[i]->thisUpgrades->m_factoryCost, m_costTexts[i]);
        SetText(costText(i), m_costTexts[i]);
    };
    // writeCost indexes this by button, so its size must match before the first call.
    m_costTexts.resize(factoryBtn.size());
    for (std::size_t i = 0; i < factoryBtn.size(); ++i) {
        writeCost(i);
    }
    // Clamped at zero, because a negative count would turn into a huge unsigned value and every
    // row would count as unlocked.
    const auto unlocked = static_cast<std::size_t>(std::max(0, manager->factoryUnlocked));
    for (std::size_t i = 0; i < factoryBtn.size() && i < unlocked; ++i) {
        SetActive(factoryBtn[i], true);
        SetActive(Child(factoryBtn[i], 3), false);
        SetActive(Child(factoryBtn[i], 1), false);
    }
    // The count is also the index of the next factory, so it must still be a valid row; when all
    // rows are unlocked there is no next one.
    if (manager->factoryUnlocked <= 5 && unlocked < factoryBtn.size()) {
        SetActive(factoryBtn[unlocked], true);
        SetActive(Child(factoryBtn[unlocked], 2), true);
        writeCost(unlocked);
    }
}

// With 2 factories unlocked, index 0 or 1 switches to that factory, 2 opens the purchase popup for
// the next one, and a higher index is ignored with the list left open.
void GamePlayScreen::OnFactorySelect(int index) {
    GameplayManager* manager = GameplayManager::instance();
    if (manager == nullptr) {
        return;
    }
    if (index >= 0 && index <= manager->factoryUnlocked - 1) {
        CloseFactoryPopup();
        manager->CurrFactory(nullptr);
        manager->SwitchFactory(index, true, false);
    } else if (index == manager->factoryUnlocked) {
        // The list is closed first, as closing clears the popup mark that the purchase screen then
        // sets for itself.
        CloseFactoryPopup();
        if (index < static_cast<int>(manager->factories.size())) {
            manager->OpenFactoryPurchaseScreen(manager->factories[static_cast<std::size_t>(index)]);
        }
    }
}

// Drops the offers tied to the factory being left. Flags and nodes are cleared together, since a
// flag left set would stop its Show method from raising the offer again. The VIP offer is not
// touched and carries over to the next factory.
void GamePlayScreen::OnFactorySwitch() {
    isSecurityGoActive = false;
    isExpeditLoadingGOActive = false;
    isExpeditProductionGOActive = false;
    SetActive(securityGO, false);
    SetActive(expeditLoadingGO, false);
    SetActive(expeditProductionGO, false);
}

void GamePlayScreen::OnProductClick() {
    const GameplayManager* manager = GameplayManager::instance();
    if (ProductionUpgradeScreen* screen = ProductionUpgradeScreen::instance();
        screen != nullptr && manager != nullptr) {
        screen->InitFactoryUpgradeScreen(manager->currFactory);
    }
    GameplayManager::OnButtonClick();
}

void GamePlayScreen::OnDistributionClick() {
    const GameplayManager* manager = GameplayManager::instance();
    if (TruckUpgradeScreen* screen = TruckUpgradeScreen::instance();
        screen != nullptr && manager != nullptr) {
        screen->InitTruckUpgradeScreen(manager->currFactory);
    }
    GameplayManager::OnButtonClick();
}

// ---- offers ----

void GamePlayScreen::ViewMonetisationAd(int id) {
    switch (id) {
        case kVipTruckOffer:
            SetActive(vipTruckPopUp, false);
            break;
        case kSecurityOffer:
            SetActive(securityPopUp, false);
            break;
        case kExpeditLoadingOffer:
            SetActive(expeditLoadingPopUp, false);
            break;
        case kExpeditProductionOffer:
            SetActive(expeditProductionPopUp, false);
            break;
        default:
            // An unknown id stops here, so only the four offer ids reach the purpose table below.
            return;
    }
    // Must come before the video request: an offer served by the tutorial needs no video.
    if (ServeTutorialOffer(id)) {
        return;
    }
    GameplayManager::OnButtonClick();
    const GameplayManager* manager = GameplayManager::instance();
    if (AdRequests* ads = AdRequests::instance()) {
        ads->ShowRewardVideo(kOfferPurposes[static_cast<std::size_t>(id)],
                             manager != nullptr ? manager->currFactory : nullptr);
    } else {
        // No ads manager: the request cannot be served, and the offer closes as after a failed video.
        engine::log::Warn("GamePlayScreen: no ads manager; offer {} closes without a video", id);
        // Without this the offer's flag would stay set and the offer would not be raised again.
        ViewAdComplete(id);
    }
}

// Returns true only when the running tutorial step and the offer belong together and a first
// factory exists; otherwise the caller goes on to the normal video. Each branch first closes the
// offer as a finished video would, then starts the reward itself.
bool GamePlayScreen::ServeTutorialOffer(int id) {
    const int step = GlobalClass::tutorialStep;
    const bool served = GlobalClass::isTutorialActive &&
                        ((step == tutorial_step::kVipTruckWaiting && id == kVipTruckOffer) ||
                         (step == tutorial_step::kLoadingBoostOffer && id == kExpeditLoadingOffer) ||
                         (step == tutorial_step::kProductionBoostOffer && id == kExpeditProductionOffer));
    // The tutorial's offers are on the house, and always for the first factory.
    FactoryBase* first = GameplayManager::FirstFactory();
    if (!served || first == nullptr) {
        return false;
    }
    TutorialEvents* tutorial = TutorialEvents::instance();
    switch (id) {
        case kVipTruckOffer:
            OnVipTruckComplete();
            first->SpawnVIPTruck();
            break;
        case kExpeditLoadingOffer:
            OnExpLoadComplete();
            first->StartExpeditLoading();
            if (tutorial != nullptr) {
                tutorial->SetTutorials(12);
            }
            break;
        // `served` lets only three ids through, so this branch is the production offer.
        default:
            OnExpProdComplete();
            first->StartExpeditProduction();
            if (tutorial != nullptr) {
                tutorial->OnVipTutorialComplete();
            }
            break;
    }
    return true;
}

// Only closes the offer and clears its flag; no reward is given here, which is why it suits videos
// that were not earned as well. Ids that are not offers are ignored.
void GamePlayScreen::ViewAdComplete(int id) {
    switch (id) {
        case kVipTruckOffer:
            OnVipTruckComplete();
            break;
        case kSecurityOffer:
            OnSecurityHireComplete();
            break;
        case kExpeditLoadingOffer:
            OnExpLoadComplete();
            break;
        case kExpeditProductionOffer:
            OnExpProdComplete();
            break;
        default:
            break;
    }
}

void GamePlayScreen::OnCancelVipTruckAd() {
    // A VIP video closed without reward while the tutorial offered the VIP truck: the thief
    // lesson comes next.
    TutorialEvents* tutorial = TutorialEvents::instance();
    if (tutorial != nullptr && GlobalClass::tutorialStep == tutorial_step::kVipTruckWaiting) {
        tutorial->CheckToStartThief();
    }
}

void GamePlayScreen::ScheduleVipTruckInterval() {
    // Cancelling first keeps a single timer pending, however many callers ask for a new interval.
    CancelInvoke("OnVipTruckInterval");
    const GameplayManager* manager = GameplayManager::instance();
    const float interval = manager != nullptr ? static_cast<float>(manager->gameData.VIPTruck_Interval) : 0.f;
    Invoke("OnVipTruckInterval", interval, [this] { OnVipTruckInterval(); });
}

// Raises the VIP offer unless one is already up, the current factory has a VIP truck active or the
// tutorial is not that far; in those cases it tries again after another interval. Once raised, no
// timer runs until OnVipTruckComplete starts the next one.
void GamePlayScreen::OnVipTruckInterval() {
    const GameplayManager* manager = GameplayManager::instance();
    const FactoryBase* current = manager != nullptr ? manager->currFactory : nullptr;
    const bool tutorialBlocks =
        GlobalClass::isTutorialActive && GlobalClass::tutorialStep < tutorial_step::kVipStart;
    if (isVipTruckGoActive || (current != nullptr && current->isVipTruckActive) || tutorialBlocks) {
        ScheduleVipTruckInterval();
        return;
    }
    isVipTruckGoActive = true;
    SetActive(vipTruckGO, true);
}

// `isTut` picks between two sets of popup objects, and exactly one set is turned on. The offer's
// icon is hidden but `isVipTruckGoActive` stays set, so the offer still counts as up while its
// popup is open.
void GamePlayScreen::OnVipTruckClick(bool isTut) {
    SetAllActive(vipTruckPopUpGOs, !isTut);
    SetAllActive(vipTruckTutGOs, isTut);
    LogAnalytics("vip_customer_button_click");
    GameplayManager::OnButtonClick();
    SetActive(vipTruckGO, false);
    SetActive(vipTruckPopUp, true);
}

void GamePlayScreen::OnVipTruckComplete() {
    isVipTruckGoActive = false;
    SetActive(vipTruckPopUp, false);
    // The wait for the next offer starts when this one closes, not when it was raised.
    ScheduleVipTruckInterval();
}

// The flag stays set through the click and the popup until OnSecurityHireComplete, so repeated
// calls in between change nothing.
void GamePlayScreen::ShowSecurityGO() {
    if (isSecurityGoActive) {
        return;
    }
    SetActive(securityGO, true);
    isSecurityGoActive = true;
}

void GamePlayScreen::OnSecurityHireClick() {
    LogAnalytics("security_button_click");
    GameplayManager::OnButtonClick();
    SetActive(securityGO, false);
    SetActive(securityPopUp, true);
}

void GamePlayScreen::OnSecurityHireComplete() {
    isSecurityGoActive = false;
    SetActive(securityPopUp, false);
}

// Not offered while the current factory already has the loading boost running. With no current
// factory only the flag is tested.
void GamePlayScreen::ShowExpeditLoadingGO() {
    const GameplayManager* manager = GameplayManager::instance();
    const FactoryBase* current = manager != nullptr ? manager->currFactory : nullptr;
    if (isExpeditLoadingGOActive || (current != nullptr && current->isExpeditLoadingActive)) {
        return;
    }
    isExpeditLoadingGOActive = true;
    SetActive(expeditLoadingGO, true);
}

// Works like OnVipTruckClick: one of the two object sets is shown, and the flag stays set until
// OnExpLoadComplete.
void GamePlayScreen::OnExpeditLoadingClick(bool isTut) {
    SetAllActive(expeditLoadingPopUpGOs, !isTut);
    SetAllActive(expeditLoadingTutGOs, isTut);
    LogAnalytics("boost_emplyees_click");
    GameplayManager::OnButtonClick();
    SetActive(expeditLoadingGO, false);
    SetActive(expeditLoadingPopUp, true);
}

void GamePlayScreen::OnExpLoadComplete() {
    isExpeditLoadingGOActive = false;
    SetActive(expeditLoadingPopUp, false);
}

// The production twin of ShowExpeditLoadingGO, tested against the factory's production boost
// instead.
void GamePlayScreen::ShowExpeditProductionGO() {
    const GameplayManager* manager = GameplayManager::instance();
    const FactoryBase* current = manager != nullptr ? manager->currFactory : nullptr;
    if (isExpeditProductionGOActive || (current != nullptr && current->isExpeditProductionActive)) {
        return;
    }
    isExpeditProductionGOActive = true;
    SetActive(expeditProductionGO, true);
}

void GamePlayScreen::OnExpeditProductionClick(bool isTut) {
    SetAllActive(expeditProductionPopUpGOs, !isTut);
    SetAllActive(expeditProductionTutGOs, isTut);
    LogAnalytics("boost_production_speed_click");
    GameplayManager::OnButtonClick();
    SetActive(expeditProductionGO, false);
    SetActive(expeditProductionPopUp, true);
}

void GamePlayScreen::OnExpProdComplete() {
    isExpeditProductionGOActive = false;
    SetActive(expeditProductionPopUp, false);
}

// Takes back the two boost offers only; unlike OnFactorySwitch it leaves the security offer up.
// Popups already open are not closed.
void GamePlayScreen::HideExpeditLoadingProductionGO() {
    isExpeditLoadingGOActive = false;
    isExpeditProductionGOActive = false;
    SetActive(expeditLoadingGO, false);
    SetActive(expeditProductionGO, false);
}

// ---- the manager button ----

engine::Routine GamePlayScreen::ManagerShowLoop() {
    for (;;) {
        // Waits first, because InitScreen has already shown the button once before starting this
        // loop.
        co_await engine::Seconds{kManagerShowSeconds};
        ShowManagerButton();
    }
}

void GamePlayScreen::ShowManagerButton() {
    const GameplayManager* manager = GameplayManager::instance();
    const FactoryBase* factory = manager != nullptr ? manager->currFactory : nullptr;
    // A raised multiplier or a full count of watched videos each mean the manager is hired. With
    // no current factory the button is still shown.
    if (factory != nullptr && (factory->managerMultiplier > 1 ||
                               factory->currManagerVideoCount >= HireManagerScreen::kVideosPerManager)) {
        return;  // this factory has its manager
    }
    if (managerTimer != nullptr) {
        managerTimer->SetFillAmount(1.f);
    }
    // Set with the ring already full, as UpdateInput starts draining as soon as it sees the flag.
    isManagerButtonActive = true;
    RefreshManagerButton();
}

// The flag says the button is due, the zoom state whether it may be seen, so a button hidden by
// the map comes back on return if its ring has not run out.
void GamePlayScreen::RefreshManagerButton() {
    SetActive(managerObject, isManagerButtonActive && !GlobalClass::isZoomCam);
}

void GamePlayScreen::OnManagerClick() {
    // The click arrives as a message and so skips the test in ButtonClick; it is repeated here.
    if (IsButtonBlocked()) {
        return;
    }
    SetBottomButtons(false);
    HireManagerScreen* screen = HireManagerScreen::instance();
    if (screen != nullptr) {
        const GameplayManager* manager = GameplayManager::instance();
        screen->InitHireManagerScreen(manager != nullptr ? manager->currFactory : nullptr);
    } else {
        engine::log::Info("GamePlayScreen: no hire-manager screen in the scene");
        // No popup opened, so nothing would bring the bottom buttons back later.
        SetBottomButtons(true);
    }
    // The button goes down on a click in either case and returns with a later pass of
    // ManagerShowLoop.
    isManagerButtonActive = false;
    RefreshManagerButton();
}

// Fixed messages are compared whole; the other three carry an offer id or factory index as their
// last digit. Messages that match nothing are ignored.
void GamePlayScreen::OnMessage(std::string_view message) {
    int index = 0;
    if (message == "OnVipTruckClick") {
        OnVipTruckClick(false);
    } else if (message == "OnSecurityHireClick") {
        OnSecurityHireClick();
    } else if (message == "OnExpeditLoadingClick") {
        OnExpeditLoadingClick(false);
    } else if (message == "OnExpeditProductionClick") {
        OnExpeditProductionClick(false);
    } else if (message == "OnManagerClick") {
        OnManagerClick();
    } else if (TrailingIndex(message, "ViewMonetisationAd", index)) {
        ViewMonetisationAd(index);
    } else if (TrailingIndex(message, "ViewAdComplete", index)) {
        GameplayManager::OnButtonClick();
        ViewAdComplete(index);
    } else if (TrailingIndex(message, "OnFactorySelect", index)) {
        OnFactorySelect(index);
    }
}

// The strings are the names the scene's fields are bound by, so renaming a member is harmless but
// changing its string breaks the link to the scene.
void GamePlayScreen::Reflect(engine::FieldVisitor& v) {
    ScreenBase::Reflect(v);
    v.Ref("bottomBtns", bottomBtns);
    v.Ref("managerObject", managerObject);
    v.Ref("managerTimer", managerTimer);
    v.Ref("mainButtonBase", mainButtonBase);
    v.Ref("productNotif", productNotif);
    v.Ref("distribNotif", distribNotif);
    v.Ref("factoryNotif", factoryNotif);
    v.Ref("factoryPopup", factoryPopup);
    v.Ref("vipTruckGO", vipTruckGO);
    v.Ref("vipTruckPopUp", vipTruckPopUp);
    v.Ref("vipTruckDescription", vipTruckDescription);
    v.Ref("vipTruckPopUpGOs", vipTruckPopUpGOs);
    v.Ref("vipTruckTutGOs", vipTruckTutGOs);
    v.Ref("securityGO", securityGO);
    v.Ref("securityPopUp", securityPopUp);
    v.Ref("expeditLoadingGO", expeditLoadingGO);
    v.Ref("expeditLoadingPopUp", expeditLoadingPopUp);
    v.Ref("expeditLoadingDescription", expeditLoadingDescription);
    v.Ref("expeditLoadingPopUpGOs", expeditLoadingPopUpGOs);
    v.Ref("expeditLoadingTutGOs", expeditLoadingTutGOs);
    v.Ref("expeditProductionGO", expeditProductionGO);
    v.Ref("expeditProductionPopUp", expeditProductionPopUp);
    v.Ref("expeditProductionDescription", expeditProductionDescription);
    v.Ref("expeditProductionPopUpGOs", expeditProductionPopUpGOs);
    v.Ref("expeditProductionTutGOs", expeditProductionTutGOs);
    v.Ref("factoryBtn", factoryBtn);
}

}  // namespace game
