#include "game/director/auto_player.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/ui/ui_button.h"
#include "game/director/gameplay_manager.h"
#include "game/distribution/truck.h"
#include "game/factory/factory_base.h"
#include "game/factory/loading_area.h"
#include "game/factory/loading_thief.h"
#include "game/factory/process_line.h"
#include "game/factory/upgrade_cost.h"
#include "game/rules/game_data.h"
#include "game/rules/output_estimate.h"
#include "game/screens/game_play_screen.h"
#include "game/screens/hire_manager_screen.h"
#include "game/screens/production_upgrade_screen.h"
#include "game/screens/screen_base.h"
#include "game/screens/truck_upgrade_screen.h"
#include "game/tutorial/tutorial_manager.h"
#include "game/tutorial/tutorial_screen.h"
#include "game/tutorial/tutorial_state.h"
#include "game/world/game_services.h"
#include "game/world/global_class.h"
#include "services/ads/ad_mediation.h"

namespace game {

namespace {

// The buy buttons of the nine upgrade kinds: six rows of the production popup, three of the
// distribution popup.
constexpr std::array<const char*, 9> kRowButtons = {
    "yesProduct",
    "yesProcessLine",
    "yesProcessLineUpgrade",
    "yesWorkerCountUpgrade",
    "yesWorkerSpeedUpgrade",
    "yesWorkerCapacityUpgrade",
    "yesTruckCount",
    "yesTruckLoadSpeed",
    "yesTruckCapacity",
};
constexpr int kFirstDistributionKind = 6;
// The HUD's offers, each opening a popup with a "WatchButton".
// The upgrade rows' watch-ad buttons, by kind: shown instead of an unaffordable row's price while a
// video is ready.
constexpr std::array<const char*, 9> kRowVideoButtons = {
    "WatchAdYesProduct",     "WatchAdYesProcessLine",       "WatchAdYesProcessLineUpgrade",
    "WatchAdYesWorkerCount", "WatchAdYesWorkerSpeed",       "WatchAdYesWorkerCapacity",
    "WatchAdYesTruckCount",  "WatchAdYesTruckLoadingSpeed", "WatchAdYesTruckCapacity",
};
// Game seconds between two looks for an upgrade video.
constexpr double kRowVideoInterval = 30.0;
constexpr std::array<const char*, 4> kOffers = {"VipTruck", "Security", "ExpeditLoading",
                                                "ExpeditProduction"};

// Seconds a press is tried before the purchase is given up, and between two tries of it.
constexpr double kPressPatience = 3.0;
constexpr double kPressRetry = 0.25;
// A watch button asks for one video: pressed again only when none came (a second press would only
// be refused while the first one's reward is on its way).
constexpr double kVideoRetry = 2.5;
// Seconds between two looks at the prices, and between two looks for offers.
constexpr double kDecisionInterval = 0.5;
constexpr double kOfferInterval = 2.0;
// Frames a tutorial overlay is read before its button is pressed, and seconds between the
// tutorial's taps and presses.
constexpr int kTutorialReadFrames = 45;
constexpr double kTutorialRetry = 0.5;
// Game seconds over which the delivered income is measured.
constexpr double kMeasureInterval = 60.0;

}  // namespace

bool AutoPlayer::ParsePolicy(std::string_view text, Policy& out) {
    for (const Policy p : {Policy::Idle, Policy::Greedy, Policy::Payback}) {
        if (text == ToString(p)) {
            out = p;
            return true;
        }
    }
    return false;
}

std::string_view AutoPlayer::ToString(Policy policy) {
    switch (policy) {
        case Policy::Idle:
            return "idle";
        case Policy::Greedy:
            return "greedy";
        case Policy::Payback:
            return "payback";
    }
    return "idle";
}

AutoPlayer::AutoPlayer(const Options& options, std::uint64_t seed,
                       const engine::InputScript::Resolvers& resolvers, engine::InputScript& taps)
    : m_options(options), m_random(seed ^ 0x6a09e667f3bcc908ull), m_resolvers(resolvers), m_taps(taps) {
    m_presses.reserve(kPressRoom);  // the longest list: building a factory, then its upgrade
    m_taps.Reserve(kTapRoom);
}

void AutoPlayer::AfterFrame(double now) {
    GameplayManager* manager = GameplayManager::instance();
    if (manager == nullptr || !manager->isInitCompleted) {
        return;
    }
    Measure(now, *manager);
    if (const services::AdMediation* ads = GameServices::Get().ads;
        ads != nullptr && ads->ShownCard() != nullptr) {
        // An ad covers the screen: the player waits for it to end (presses give it more time). A
        // watch press is not repeated the moment the video ends: its reward is still on its way.
        m_pressDeadline = now + kPressPatience;
        if (m_nextTry > 0.0) {
            m_nextTry = std::max(m_nextTry, now + kVideoRetry);
        }
        return;
    }
    if (FollowTutorial(now)) {
        return;
    }
    if (m_options.tapsPerMinute > 0.0) {
        Tap(now, *manager);
    }
    if (m_pressIndex < m_presses.size()) {
        PressQueued(now, *manager);
        return;
    }
    if (m_options.videos && now >= m_nextOfferCheck) {
        m_nextOfferCheck = now + kOfferInterval;
        WatchOffers();
        if (m_presses.empty()) {
            WatchManagerVideos(*manager);
        }
        if (!m_presses.empty()) {
            m_pressDeadline = now + kPressPatience;
            return;
        }
    }
    if (m_options.policy != Policy::Idle && now >= m_nextDecision) {
        m_nextDecision = now + kDecisionInterval;
        Decide(now, *manager);
    }
}

void AutoPlayer::Measure(double now, const GameplayManager& manager) {
    if (m_lastMeasure >= 0.0 && now - m_lastMeasure < kMeasureInterval) {
        return;
    }
    const double minutes = m_lastMeasure >= 0.0 ? (now - m_lastMeasure) / 60.0 : 0.0;
    m_earnedAtMeasure.resize(manager.factories.size(), 0.0);
    m_measuredIncome.resize(manager.factories.size(), -1.0);
    // Room for every upgrade of every factory and the next factory, made as the game starts.
    m_choices.reserve(manager.factories.size() * static_cast<std::size_t>(kFactory) + 1);
    for (std::size_t i = 0; i < manager.factories.size(); ++i) {
        const FactoryBase* f = manager.factories[i];
        const double earned = f != nullptr ? f->counters.creditEarned.ToDouble() : 0.0;
        if (minutes > 0.0 && static_cast<int>(i) < manager.factoryUnlocked) {
            m_measuredIncome[i] = (earned - m_earnedAtMeasure[i]) / minutes;
        }
        m_earnedAtMeasure[i] = earned;
    }
    m_lastMeasure = now;
}

double AutoPlayer::IncomeGain(const FactoryBase& f, int kind) const {
    // What the factory makes a minute by the HUD's estimate, and what trucks actually paid for
    // it over the last minute: where the second falls short, the bay or the trucks hold it back.
    const double estimate = f.currOutput.ToDouble();
    const auto index = static_cast<std::size_t>(f.factoryindex);
    const double measured = index < m_measuredIncome.size() && m_measuredIncome[index] >= 0.0
                                ? std::min(m_measuredIncome[index], estimate)
                                : estimate;
    const double delivered = estimate > 0.0 ? measured / estimate : 1.0;
    if (kind >= 3) {
        // Workers and trucks: half the shortfall, and a little more output room besides.
        return 0.5 * (estimate - measured) + 0.02 * estimate;
    }
    double relative = 0.0;
    if (kind == 0) {
        relative = 0.1;  // a product step raises the package's worth by about a tenth
    } else if (kind == 1) {
        relative = 1.0 / std::max(1, f.currProcessLines);
    } else {
        const GameData& data = UpgradeCost::GetGameData();
        const int level = f.currProcessLineSpeedUpgradeIndex;
        const double now = rules::ProductInterval(data, level);
        const double next = rules::ProductInterval(data, level + 1);
        relative = next > 0.0 ? now / next - 1.0 : 0.0;
    }
    return estimate * relative * delivered;
}

double AutoPlayer::Score(const BigInteger& price, double gain, double credit, double income) const {
    const double p = price.ToDouble();
    if (m_options.policy != Policy::Payback) {
        return p;  // greedy: the cheapest first
    }
    if (gain <= 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    // Minutes until it has paid itself back: the wait to afford it, then its price over its gain.
    const double wait =
        p > credit ? (income > 0.0 ? (p - credit) / income : std::numeric_limits<double>::infinity()) : 0.0;
    return wait + p / gain;
}

void AutoPlayer::CollectChoices(double now, GameplayManager& manager) {
    static_cast<void>(now);
    m_choices.clear();
    const double credit = manager.playerCredit.ToDouble();
    const double income = manager.creditPerMin.ToDouble();
    const FactoryBase* newest = nullptr;
    for (const FactoryBase* f : manager.openFactorys) {
        if (f == nullptr || f->thisUpgrades == nullptr) {
            continue;
        }
        newest = f;
        for (int kind = 0; kind < 9; ++kind) {
            const BigInteger& price = f->thisUpgrades->NextCostOfKind(static_cast<std::size_t>(kind));
            if (price.Sign() <= 0) {
                continue;  // at its last level
            }
            const double gain = m_options.policy == Policy::Payback ? IncomeGain(*f, kind) : 1.0;
            m_choices.push_back({f->factoryindex, kind, price, Score(price, gain, credit, income)});
        }
    }
    const auto next = static_cast<std::size_t>(manager.factoryUnlocked);
    if (next < manager.factories.size() && manager.factories[next] != nullptr &&
        manager.factories[next]->thisUpgrades != nullptr) {
        const BigInteger& price = manager.factories[next]->thisUpgrades->m_factoryCost;
        // A new factory is taken to earn what the newest one earns now: later products are worth more,
        // so it is the cautious guess.
        const double gain = newest != nullptr ? newest->currOutput.ToDouble() : 0.0;
        m_choices.push_back({static_cast<int>(next), kFactory, price, Score(price, gain, credit, income)});
    }
}

void AutoPlayer::Decide(double now, GameplayManager& manager) {
    CollectChoices(now, manager);
    if (m_choices.empty()) {
        return;
    }
    // Ties go to the earlier factory and kind, so the order of the list decides nothing by chance.
    const auto best = std::min_element(m_choices.begin(), m_choices.end(),
                                       [](const Choice& a, const Choice& b) { return a.score < b.score; });
    if (!std::isfinite(best->score)) {
        return;
    }
    if (!manager.CheckForSufficientCredit(best->price)) {
        // Saving up for it; a video may pay for it instead.
        if (m_options.videos && best->kind != kFactory && now >= m_nextRowVideo) {
            m_nextRowVideo = now + kRowVideoInterval;
            QueuePurchase(manager, *best, true);
            m_pressDeadline = now + kPressPatience;
        }
        return;
    }
    QueuePurchase(manager, *best);
    m_pressDeadline = now + kPressPatience;
}

namespace {

// Upgrades bought so far for one factory, all kinds.
std::int64_t BoughtTotal(const GameplayManager& manager, int factory) {
    const auto index = static_cast<std::size_t>(factory);
    const FactoryBase* f = index < manager.factories.size() ? manager.factories[index] : nullptr;
    std::int64_t total = 0;
    if (f != nullptr) {
        for (const std::int64_t n : f->counters.upgradesBought) {
            total += n;
        }
    }
    return total;
}

}  // namespace

AutoPlayer::PressName AutoPlayer::FactoryButton(int factory) {
    PressName name;
    name << "Factory" << factory;
    return name;
}

void AutoPlayer::QueuePurchase(GameplayManager& manager, const Choice& choice, bool byVideo) {
    m_presses.clear();
    m_pressIndex = 0;
    m_nextTry = 0.0;
    m_buildingFactory = -1;
    m_targetFactory = choice.factory;
    m_targetKind = choice.kind;
    m_boughtBefore = BoughtTotal(manager, choice.factory);
    if (GlobalClass::isZoomCam) {
        // The map shows the whole row; the upgrade buttons are in the factory view.
        m_presses.push_back({"Map", Check::MapClosed});
    }
    if (choice.kind == kFactory) {
        m_presses.push_back({"ChangeFactory", Check::ListOpen});
        m_presses.push_back({FactoryButton(choice.factory), Check::None});
        m_presses.push_back({"yesFactory", Check::Built});
        m_buildingFactory = choice.factory;
        m_buildingPrice = choice.price;
        return;
    }
    const FactoryBase* current = manager.CurrFactory();
    if (current == nullptr || current->factoryindex != choice.factory) {
        m_presses.push_back({"ChangeFactory", Check::ListOpen});
        m_presses.push_back({FactoryButton(choice.factory), Check::FactoryShown});
    }
    m_presses.push_back(
        {choice.kind < kFirstDistributionKind ? "Upgrade" : "Distribution", Check::ScreenOpen});
    const auto kind = static_cast<std::size_t>(choice.kind);
    if (byVideo) {
        m_presses.push_back({kRowVideoButtons[kind], Check::Bought, true});
    } else {
        m_presses.push_back({kRowButtons[kind], Check::Bought});
    }
    m_presses.push_back({"Back", Check::ScreenClosed});
}

bool AutoPlayer::Took(const Press& press, const GameplayManager& manager) const {
    switch (press.check) {
        case Check::None:
            return true;
        case Check::MapClosed:
            return !GlobalClass::isZoomCam;
        case Check::ScreenOpen: {
            const ScreenBase* screen = nullptr;
            if (m_targetKind < kFirstDistributionKind) {
                screen = ProductionUpgradeScreen::instance();
            } else {
                screen = TruckUpgradeScreen::instance();
            }
            return screen != nullptr && screen->isUpdateInput;
        }
        case Check::ScreenClosed:
            return !ScreenBase::IsPopupPresent();
        case Check::ListOpen: {
            const GamePlayScreen* hud = GamePlayScreen::instance();
            return hud != nullptr && hud->factoryPopup != nullptr && hud->factoryPopup->activeInHierarchy();
        }
        case Check::FactoryShown:
            return manager.CurrFactory() != nullptr && manager.CurrFactory()->factoryindex == m_targetFactory;
        case Check::Bought:
            return BoughtTotal(manager, m_targetFactory) > m_boughtBefore;
        case Check::Built:
            return manager.factoryUnlocked > m_buildingFactory;
        case Check::HireOpen: {
            const HireManagerScreen* screen = HireManagerScreen::instance();
            return screen != nullptr && screen->isUpdateInput;
        }
        case Check::ManagerVideo: {
            const auto index = static_cast<std::size_t>(m_targetFactory);
            const FactoryBase* f = index < manager.factories.size() ? manager.factories[index] : nullptr;
            return f != nullptr && f->counters.managerVideos >= m_managerVideosBefore + press.videos;
        }
    }
    return true;
}

void AutoPlayer::PressQueued(double now, GameplayManager& manager) {
    const Press& press = m_presses[m_pressIndex];
    if (m_nextTry > 0.0 && Took(press, manager)) {
        // Its effect shows: on to the next press.
        ++m_pressIndex;
        m_nextTry = 0.0;
        m_pressDeadline = now + kPressPatience;
        if (m_pressIndex >= m_presses.size()) {
            m_presses.clear();
            m_pressIndex = 0;
        }
        return;
    }
    if (now >= m_nextTry && m_resolvers.pressButton != nullptr &&
        m_resolvers.pressButton(m_resolvers.ctx, press.name)) {
        m_nextTry = now + (press.optional ? kVideoRetry : kPressRetry);
        return;
    }
    if (now <= m_pressDeadline) {
        return;
    }
    if (press.optional && m_pressIndex + 1 < m_presses.size()) {
        // Nothing to press there (no video ready): on with the rest.
        ++m_pressIndex;
        m_nextTry = 0.0;
        m_pressDeadline = now + kPressPatience;
        return;
    }
    if (press.name == "yesFactory" && m_buildingFactory == manager.factoryUnlocked &&
        manager.CheckForSufficientCredit(m_buildingPrice)) {
        if (!m_loggedDirectBuild) {
            engine::log::Info("autoplay: no factory purchase popup; building through the game manager");
            m_loggedDirectBuild = true;
        }
        manager.OnUnlockFactory(m_buildingPrice);
    } else if (press.name != "Back") {
        engine::log::Warn("autoplay: could not press '{}' at {:.1f} s; the purchase is dropped",
                          press.name.view(), now);

        m_presses = {{"Back", Check::ScreenClosed}};
        m_pressIndex = 0;
        m_nextTry = 0.0;
        m_pressDeadline = now + kPressPatience;
        return;
    }
    m_presses.clear();
    m_pressIndex = 0;
    m_buildingFactory = -1;
}

void AutoPlayer::WatchOffers() {
    if (m_resolvers.pressButton == nullptr) {
        return;
    }
    for (const char* offer : kOffers) {
        if (m_resolvers.pressButton(m_resolvers.ctx, offer)) {
            m_presses = {{"WatchButton", Check::None}};
            m_pressIndex = 0;
            m_nextTry = 0.0;
            return;
        }
    }
}

void AutoPlayer::WatchManagerVideos(const GameplayManager& manager) {
    const GamePlayScreen* hud = GamePlayScreen::instance();
    const FactoryBase* current = manager.CurrFactory();
    if (hud == nullptr || GamePlayScreen::IsButtonBlocked() || !hud->isManagerButtonActive ||
        hud->managerObject == nullptr || !hud->managerObject->activeInHierarchy() || current == nullptr ||
        m_resolvers.pressButton == nullptr) {
        return;
    }
    const int left = HireManagerScreen::kVideosPerManager - current->currManagerVideoCount;
    if (current->managerMultiplier > 1 || left <= 0) {
        return;
    }
    m_presses.clear();
    m_pressIndex = 0;
    m_nextTry = 0.0;
    m_targetFactory = current->factoryindex;
    m_targetKind = -1;
    m_managerVideosBefore = current->counters.managerVideos;
    m_presses.push_back({"ManagerButton", Check::HireOpen});
    // One video after the other; one that does not come (no fill) moves on to the next try.
    for (int video = 1; video <= left; ++video) {
        m_presses.push_back({"yesManager", Check::ManagerVideo, true, video});
    }
    m_presses.push_back({"Back", Check::ScreenClosed});
}

bool AutoPlayer::FollowTutorial(double now) {
    const TutorialManager* tutorial = TutorialManager::instance();
    if (tutorial == nullptr || tutorial->IsTutorialDone()) {
        return false;
    }
    const TutorialScreen* screen = TutorialScreen::instance();
    const TutorialState* step = screen != nullptr && screen->isUpdateInput ? screen->currState : nullptr;
    if (step == nullptr) {
        m_tutorialFrames = 0;
        // The offers the tutorial opens in its VIP lesson are free: the player takes them.
        const int state = tutorial->currState;
        if (GlobalClass::isTutorialActive && (state == 10 || state == 12 || state == 13) &&
            now >= m_nextTutorialAct && m_resolvers.pressButton != nullptr) {
            m_nextTutorialAct = now + kTutorialRetry;
            m_resolvers.pressButton(m_resolvers.ctx, "WatchButton");
        }
        return GlobalClass::isTutorialActive;
    }
    // Each overlay is read for a moment (counted in frames: a step may freeze game time).
    if (step->tutIndex != m_tutorialStepRead) {
        m_tutorialStepRead = step->tutIndex;
        m_tutorialFrames = 0;
    }
    if (++m_tutorialFrames < kTutorialReadFrames) {
        return true;
    }
    engine::UiButton* button = step->buttonObj;
    if (button != nullptr && button->isActiveAndEnabled() && button->interactable) {
        m_tutorialFrames = 0;
        button->Click();
        return true;
    }
    if (now < m_nextTutorialAct) {
        return true;
    }
    m_nextTutorialAct = now + kTutorialRetry;
    if (step->tutIndex == 13) {
        const GameplayManager* manager = GameplayManager::instance();
        const FactoryBase* current = manager != nullptr ? manager->CurrFactory() : nullptr;
        const LoadingArea* bay = current != nullptr ? current->GetLoadingArea() : nullptr;
        if (bay != nullptr && !bay->thiefList.empty() && bay->thiefList.front() != nullptr) {
            TapNamed(now, bay->thiefList.front()->node().name(), 0.1);
        }
    } else if (step->tutIndex == 15) {
        TapNamed(now, "Worker", 0.1);
    }
    return true;
}

void AutoPlayer::TapNamed(double now, const std::string& name, double hold) {
    engine::InputScript::Step step;
    step.kind = engine::InputScript::Step::Kind::TapObject;
    step.t = now;
    step.name = name;
    step.duration = hold;
    m_taps.Add(std::move(step));
}

void AutoPlayer::Tap(double now, GameplayManager& manager) {
    std::exponential_distribution<double> gap(m_options.tapsPerMinute / 60.0);
    if (m_nextTap < 0.0) {
        m_nextTap = now + gap(m_random);
    }
    if (now < m_nextTap) {
        return;
    }
    m_nextTap = now + gap(m_random);
    const FactoryBase* current = manager.CurrFactory();
    if (current == nullptr || m_pressIndex < m_presses.size()) {
        return;  // a popup is in the way
    }
    // One of the current factory's lines, one of its workers, or one of its trucks (a truck reads a
    // tap on its fixed steps, so that finger stays down a moment).
    const std::size_t lines = current->processLines.size();
    std::uniform_int_distribution<std::size_t> pick(0, lines + 1);
    const std::size_t target = pick(m_random);
    if (target < lines && current->processLines[target] != nullptr) {
        TapNamed(now, current->processLines[target]->node().name(), 0.0);
    } else if (target == lines) {
        TapNamed(now, "Worker", 0.0);
    } else {
        m_trucks.clear();
        for (const Truck* truck : manager.world().FindComponents<Truck>(false)) {
            if (truck->thisBase == current) {
                m_trucks.push_back(truck->node().name());
            }
        }
        if (m_trucks.empty()) {
            return;
        }
        std::uniform_int_distribution<std::size_t> which(0, m_trucks.size() - 1);
        TapNamed(now, m_trucks[which(m_random)], 0.3);
    }
}

}  // namespace game
