#pragma once

// A player that plays by itself, for balancing runs and demos: it looks at what the screens show
// (the credit, the prices on the upgrade rows, each factory's levels and output) and acts only
// as a player does, by pressing the HUD's and the popups' buttons by name and tapping objects in
// the world. Policies:
//   idle     buys nothing
//   greedy   buys the cheapest upgrade or factory the moment it is affordable
//   payback  buys whatever has paid itself back soonest (the wait to afford it, then its price over
//            the income it adds, by estimate), factories included
// Options: taps a minute on the current factory's lines, workers and trucks (0: none), and videos
// (the offers that appear on the HUD, watched as soon as they show, and an upgrade popup's
// watch-ad button for the upgrade the player is saving for, and the hire-manager popup's videos
// whenever the manager button shows: it stays in the popup for the videos still to watch, one
// after the other; the ad network's fill decides).
// Every choice comes from the seed, so a run repeats exactly.
//
// While the tutorial teaches, the player follows its prompts first, whatever the policy: it reads
// each overlay for a moment and presses its button, takes the free offers the tutorial opens,
// taps the thief of the thief lesson and a worker in the last lesson.
//
// Building a factory goes through the factory list and the purchase popup's "yesFactory" button;
// while the scene has no purchase popup the player builds through the game manager's purchase
// entry instead, the one step that is not a button press (logged once).
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fixed_text.h"
#include "engine/input/input_script.h"
#include "game/rules/big_integer.h"

namespace game {

class FactoryBase;
class GameplayManager;

class AutoPlayer {
  public:
    enum class Policy { Idle, Greedy, Payback };
    struct Options {
        Policy policy = Policy::Idle;
        double tapsPerMinute = 0.0;
        bool videos = false;
    };

    // "idle", "greedy" or "payback"; false for anything else.
    static bool ParsePolicy(std::string_view text, Policy& out);
    static std::string_view ToString(Policy policy);

    // `resolvers` press buttons and find objects on screen (those of the scripted input); taps go
    // into `taps` as script steps, fed with the rest of the input.
    AutoPlayer(const Options& options, std::uint64_t seed, const engine::InputScript::Resolvers& resolvers,
               engine::InputScript& taps);

    // Once a frame, after it ran, at game time `now`.
    void AfterFrame(double now);

    const Options& options() const { return m_options; }

  private:
    // One thing to buy: factory `factory`'s upgrade of `kind` (0..8 as the report names them), or
    // the next factory (kind kFactory).
    struct Choice {
        int factory = -1;
        int kind = -1;
        BigInteger price;
        double score = 0.0;  // lower is better
    };
    static constexpr int kFactory = 9;

    void Decide(double now, GameplayManager& manager);
    void CollectChoices(double now, GameplayManager& manager);
    double IncomeGain(const FactoryBase& factory, int kind) const;
    double Score(const BigInteger& price, double gain, double credit, double income) const;
    // The presses that buy `choice`, with a video instead of credit when `byVideo`.
    void QueuePurchase(GameplayManager& manager, const Choice& choice, bool byVideo = false);
    void PressQueued(double now, GameplayManager& manager);
    void WatchOffers();
    // With the manager button showing, the presses that watch the current factory's remaining
    // manager videos in its popup, then close it.
    void WatchManagerVideos(const GameplayManager& manager);
    // Follows the tutorial's prompts; true while the tutorial holds the player's attention.
    bool FollowTutorial(double now);
    // A tap on the first object on screen named `name`, held `hold` seconds.
    void TapNamed(double now, const std::string& name, double hold);
    void Tap(double now, GameplayManager& manager);
    void Measure(double now, const GameplayManager& manager);

    Options m_options;
    std::mt19937_64 m_random;
    engine::InputScript::Resolvers m_resolvers;
    engine::InputScript& m_taps;

    // A press and how the player sees that it took: a popup's buttons ignore presses while the
    // popup slides in or out, so a press counts once its effect shows.
    // Room for the longest button name the player presses ("WatchAdYesProcessLineUpgrade").
    static constexpr std::size_t kPressNameRoom = 40;
    using PressName = engine::FixedText<kPressNameRoom>;
    // The factory list's button of a factory ("Factory3").
    static PressName FactoryButton(int factory);
    enum class Check {
        None,
        MapClosed,
        ScreenOpen,
        ScreenClosed,
        ListOpen,
        FactoryShown,
        Bought,
        Built,
        HireOpen,
        ManagerVideo
    };
    struct Press {
        // The button's name, kept in place: a purchase's presses are queued in play.
        PressName name;
        Check check = Check::None;
        // A press that may find nothing to press (a watch-ad button shows only with a video ready):
        // past its patience the next press follows.
        bool optional = false;
        // ManagerVideo: the manager videos watched in this popup once it took.
        int videos = 0;
    };
    bool Took(const Press& press, const GameplayManager& manager) const;

    // The presses of the purchase under way, in order; each is tried until its effect shows.
    static constexpr std::size_t kPressRoom = 8;
    // Taps queued or in progress at once (the tutorial's, the random taps'), room made at the start.
    static constexpr std::size_t kTapRoom = 16;
    std::vector<Press> m_presses;
    double m_nextTry = 0.0;
    // The purchase's factory and kind, and that factory's purchases before it.
    int m_targetFactory = -1;
    int m_targetKind = -1;
    std::int64_t m_boughtBefore = 0;
    std::size_t m_pressIndex = 0;
    double m_pressDeadline = 0.0;
    // The factory being built by the current presses (-1: none).
    int m_buildingFactory = -1;
    BigInteger m_buildingPrice;
    bool m_loggedDirectBuild = false;
    // The target factory's manager videos when its hire-manager popup was opened.
    std::int64_t m_managerVideosBefore = 0;

    double m_nextDecision = 0.0;
    double m_nextOfferCheck = 0.0;
    double m_nextRowVideo = 0.0;
    double m_nextTap = -1.0;
    // Frames the current tutorial overlay has been read for, and the next tutorial tap or press.
    int m_tutorialFrames = 0;
    int m_tutorialStepRead = -1;
    double m_nextTutorialAct = 0.0;
    std::vector<Choice> m_choices;
    std::vector<std::string> m_trucks;

    // Credit earned per factory at the last measurement, and the income measured since (a minute).
    double m_lastMeasure = -1.0;
    std::vector<double> m_earnedAtMeasure;
    std::vector<double> m_measuredIncome;
};

}  // namespace game
