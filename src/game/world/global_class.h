#pragma once

// Process-wide flags and constants many parts of the game read: whether the game and the tutorial
// run, the economy mode, the player's sound and vibration switches, button tints, the truck's stop
// rotation, the loading bay's thief-check waits, the slot permutation tables and the outside pages.
#include <array>
#include <string>

#include "engine/core/math.h"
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

class GlobalClass {
  public:
    GlobalClass() = delete;

    static inline bool isGameRunning = false;
    static inline bool isDebug = false;
    static inline bool isTutorialActive = false;
    // The tutorial's current step while it runs (the tutorial sets it); the HUD's buttons wait
    // for step 9.
    static inline int tutorialStep = 0;
    static inline bool isSmartData = false;
    static inline bool isZoomCam = false;
    static inline bool isThiefTutShown = false;
    static inline bool isAngryCustTutShown = false;
    static inline std::string PlayerName;
    // 1 on, 0 off.
    static inline int MusicVoulme = 1;
    static inline int SoundVoulme = 1;
    static inline bool VibrationVoulme = true;
    // Outside pages; read from the build settings at start-up (ApplySettings).
    static inline std::string moreGamesAndroid;
    static inline std::string privacyPolicy;
    static inline std::string moreGamesIos;
    static inline std::string QuenfoldLink;
    // Tints of affordable and unaffordable buttons, set at start-up.
    static inline engine::Color enableColor{1.f, 1.f, 1.f, 1.f};
    static inline engine::Color disableColor{1.f, 1.f, 1.f, 0.5f};
    // Local rotation of a truck standing at its stop, in degrees.
    static inline engine::Vec3 truckStopRotation{0.f, -90.f, 0.f};
    // The loading bay's thief-check intervals.
    static inline const engine::Seconds OneTwentySecondWait{120.0};
    static inline const engine::Seconds EightySecondWait{80.0};
    static inline const engine::Seconds FourtySecondWait{40.0};
    static inline const engine::Seconds TwentySecondWait{20.0};
    // Every order of two and of three slots; filled by SetUpArrayIndex.
    static inline std::array<TwoPosArray, 2> twoPos{};
    static inline std::array<ThreePosArray, 6> threePos{};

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

    // Every static back to its first-use value (tests).
    static void ResetToDefaults();
};

}  // namespace game
