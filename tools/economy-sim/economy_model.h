#pragma once

// The economy-sim's model of the factories: a tuning set, one factory's levels and what they cost
// and earn, and an approximate throughput of what the scene decides. Prices, package values,
// speeds and the game's own income estimate come from the game's rules (src/game/rules), so the
// figures are the game's; only the throughput (walking distances, the truck road) is modelled.
#include <array>
#include <filesystem>
#include <string>

#include "game/rules/big_integer.h"
#include "game/rules/factory_smart_data.h"
#include "game/rules/factory_upgrade_data.h"
#include "game/rules/game_data.h"

namespace economysim {

using game::BigInteger;

constexpr int kFactories = 6;
inline const std::array<const char*, kFactories> kNames{"candy", "watch", "mobile",
                                                        "teddy", "soda",  "cheese"};

// ---- The tuning set -------------------------------------------------------------------------------

struct Tuning {
    game::GameData data;
    std::array<game::FactorySmartData, kFactories> smart;
    std::array<game::FactoryUpgradeData, kFactories> table;
};

// Reads a folder in either layout: the packaged one (GameData.json, FactorySmartData_N.json) or
// the remote one (GameData.json, factoryN_data2.json in formula mode, factoryN_data.json in table
// mode). GameData.UseSmartData chooses the mode.
Tuning LoadTuning(const std::filesystem::path& dir);

// ---- What the scene decides, approximated ----------------------------------------------------------

struct World {
    double workerTripDistance = 40.0;  // world units a worker walks per round trip
    double workerTripPause = 0.5;      // seconds a worker spends at route ends per round trip
    double truckRoundTrip = 30.0;      // seconds a truck spends off the loading stop per visit
    double truckHeadway = 2.0;         // seconds between one truck leaving the stop and the next arriving
    double firstDelivery = 20.0;       // seconds from a factory opening to its first truck loading
    double buildTime = 5.5;            // seconds from buying a factory to it running
};

// ---- One factory: levels, prices, values ---------------------------------------------------------

enum Kind {
    kProduct,
    kLine,
    kLineSpeed,
    kWorker,
    kWorkerSpeed,
    kWorkerCapacity,
    kTruckCount,
    kTruckLoad,
    kTruckCapacity,
    kKinds
};
inline const std::array<const char*, kKinds> kKindNames{"product", "process line",  "line speed",
                                                        "worker",  "worker speed",  "worker capacity",
                                                        "truck",   "loading speed", "truck capacity"};

// A factory's levels, as the save keeps them.
struct Levels {
    int manager = 1;
    int product = 0;
    int sub = 1;
    int lines = 0;
    int lineSpeed = 1;
    int workers = 0;
    int workerSpeed = 1;
    int workerCapacity = 1;
    int trucks = 1;
    int truckLoad = 1;
    int truckCapacity = 7;
};

// The levels factory `index` starts with when the player opens it in a new game (the save's own
// new-game record and the levels it prepares for each next factory).
Levels StartLevels(const game::GameData& data, int index);

class Factory {
  public:
    // Factory `index` at its start levels.
    Factory(const Tuning& tuning, int index, const World& world);
    // Factory `index` at the given levels, its prices rebuilt from them as the game does on loading.
    Factory(const Tuning& tuning, int index, const World& world, const Levels& levels);

    static BigInteger UnlockCost(const Tuning& tuning, int index);

    // The price of the next step of a kind (the product: its next sub-step); 0 when sold out.
    const BigInteger& Price(Kind kind) const { return next_[kind]; }
    // Formula mode: the price of the current product level; 0 in table mode.
    const BigInteger& ProductLevelPrice() const { return productLevelPrice_; }
    const Levels& GetLevels() const { return levels_; }
    // Credit for one package loaded into a truck.
    const BigInteger& PackageOutput() const { return packageOutput_; }
    bool Maxed() const;

    void Buy(Kind kind);

    // Seconds between two packages of one line, a worker's speed, a truck's load time.
    float Interval() const;
    float WorkerSpeed() const;
    float LoadTime() const;

    // Packages per minute made, carried and loaded; delivery is the smallest of the three.
    double Made() const;
    double Carried() const;
    double Loaded() const;
    double Delivered() const;
    const char* Bottleneck() const;

    // The game's own credit-per-minute estimate (what the HUD shows and offline earnings use), with
    // no line boosted.
    BigInteger EstimatedOutput() const;

  private:
    void InitFormulaPrices();
    void SetNext(Kind kind);
    void UpdateValue();

    const game::GameData& data_;
    const game::FactorySmartData& smart_;
    const game::FactoryUpgradeData& table_;
    const World& world_;
    Levels levels_;
    std::array<BigInteger, kKinds> next_{};
    std::array<BigInteger, kKinds> prev_{};
    BigInteger productLevelPrice_;
    double productValue_ = 0.0;
    BigInteger packageOutput_;
};

}  // namespace economysim
