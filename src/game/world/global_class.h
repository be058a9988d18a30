#pragma once

// Flags and constants many parts of the game read: whether the game and the tutorial run, the
// economy mode, the player's sound and vibration switches, button tints, the truck's stop rotation,
// the loading bay's thief-check waits, the slot permutation tables and the outside pages. Each
// world has its own values: the static names read and write those of the world of this thread.
#include <array>
#include <string>

#include "engine/core/math.h"
#include "engine/core/state_table.h"
#include "engine/scene/routine.h"

namespace engine {
class Random;
}
namespace services {
class Settings;
}

namespace game {

// One order in which two slots are tried.
struct TwoPosArray {
    std::array<int, 2> index{};
};
// One order in which three slots are tried.
struct ThreePosArray {
    std::array<int, 3> index{};
};

// The values of one world, with their first-use values.
struct GlobalClassState {
    bool isGameRunning = false;
    bool isDebug = false;
    bool isTutorialActive = false;
    int tutorialStep = 0;
    bool isSmartData = false;
    bool isZoomCam = false;
    bool isThiefTutShown = false;
    bool isAngryCustTutShown = false;
    std::string PlayerName;
    int MusicVoulme = 1;
    int SoundVoulme = 1;
    bool VibrationVoulme = true;
    std::string moreGamesAndroid;
    std::string privacyPolicy;
    std::string moreGamesIos;
    std::string QuenfoldLink;
    engine::Color enableColor{1.f, 1.f, 1.f, 1.f};
    engine::Color disableColor{1.f, 1.f, 1.f, 0.5f};
    engine::Vec3 truckStopRotation{0.f, -90.f, 0.f};
    std::array<TwoPosArray, 2> twoPos{};
    std::array<ThreePosArray, 6> threePos{};
};

class GlobalClass {
  public:
    GlobalClass() = delete;

    static constexpr auto isGameRunning = engine::FieldOf(&GlobalClassState::isGameRunning);
    static constexpr auto isDebug = engine::FieldOf(&GlobalClassState::isDebug);
    static constexpr auto isTutorialActive = engine::FieldOf(&GlobalClassState::isTutorialActive);
    // The tutorial's current step while it runs (the tutorial sets it); the HUD's buttons wait
    // for step 9.
    static constexpr auto tutorialStep = engine::FieldOf(&GlobalClassState::tutorialStep);
    static constexpr auto isSmartData = engine::FieldOf(&GlobalClassState::isSmartData);
    static constexpr auto isZoomCam = engine::FieldOf(&GlobalClassState::isZoomCam);
    static constexpr auto isThiefTutShown = engine::FieldOf(&GlobalClassState::isThiefTutShown);
    static constexpr auto isAngryCustTutShown = engine::FieldOf(&GlobalClassState::isAngryCustTutShown);
    static constexpr auto PlayerName = engine::FieldOf(&GlobalClassState::PlayerName);
    // 1 on, 0 off.
    static constexpr auto MusicVoulme = engine::FieldOf(&GlobalClassState::MusicVoulme);
    static constexpr auto SoundVoulme = engine::FieldOf(&GlobalClassState::SoundVoulme);
    static constexpr auto VibrationVoulme = engine::FieldOf(&GlobalClassState::VibrationVoulme);
    // Outside pages; read from the build settings at start-up (ApplySettings).
    static constexpr auto moreGamesAndroid = engine::FieldOf(&GlobalClassState::moreGamesAndroid);
    static constexpr auto privacyPolicy = engine::FieldOf(&GlobalClassState::privacyPolicy);
    static constexpr auto moreGamesIos = engine::FieldOf(&GlobalClassState::moreGamesIos);
    static constexpr auto QuenfoldLink = engine::FieldOf(&GlobalClassState::QuenfoldLink);
    // Tints of affordable and unaffordable buttons, set at start-up.
    static constexpr auto enableColor = engine::FieldOf(&GlobalClassState::enableColor);
    static constexpr auto disableColor = engine::FieldOf(&GlobalClassState::disableColor);
    // Local rotation of a truck standing at its stop, in degrees.
    static constexpr auto truckStopRotation = engine::FieldOf(&GlobalClassState::truckStopRotation);
    // The loading bay's thief-check intervals (constants: the same in every world).
    static inline const engine::Seconds OneTwentySecondWait{120.0};
    static inline const engine::Seconds EightySecondWait{80.0};
    static inline const engine::Seconds FourtySecondWait{40.0};
    static inline const engine::Seconds TwentySecondWait{20.0};
    // Every order of two and of three slots; filled by SetUpArrayIndex.
    static constexpr auto twoPos = engine::FieldOf(&GlobalClassState::twoPos);
    static constexpr auto threePos = engine::FieldOf(&GlobalClassState::threePos);

    // Reads the outside pages from the build settings (store developer page, privacy policy,
    // contact page). A null settings object leaves them empty.
    static void ApplySettings(const services::Settings* settings);

    // Fills twoPos with (0,1), (1,0) and threePos with the six orders of 0, 1, 2, lexicographic.
    static void SetUpArrayIndex();
    // The order of a uniformly chosen entry, drawn from the given generator or from the current
    // world's (entry 0 when there is no world).
    static const std::array<int, 2>& GetTwoPosArray();
    static const std::array<int, 2>& GetTwoPosArray(engine::Random& random);
    static const std::array<int, 3>& GetThreePosArray();
    static const std::array<int, 3>& GetThreePosArray(engine::Random& random);

    // Every value of this thread's world back to its first-use value.
    static void ResetToDefaults();
};

}  // namespace game
