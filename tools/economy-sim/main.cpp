// economy-sim: plays a set of tuning records with a simple player and prints when the milestones
// of a new game happen (first upgrade, each factory bought, each factory fully upgraded).
//
// Prices, package values, speeds and the income estimate are the game's own rules (see
// economy_model.h). What the scene decides (walking distances, the truck road) is not known here,
// so deliveries use an approximate throughput model: packages per minute are the smallest of what
// the process lines make, what the workers can carry and what the trucks can load. Every figure of
// that model is an option.
//
// It can also write a table-mode set (FactoryUpgradeData per factory) derived from the formula
// economy, prices rounded to three significant digits, under the remote-configuration key names.
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "economy_model.h"
#include "game/rules/big_integer.h"
#include "game/rules/factory_smart_data.h"
#include "game/rules/game_data.h"
#include "game/rules/price_ladder.h"

namespace {

using namespace economysim;
namespace fs = std::filesystem;
namespace rules = game::rules;

// ---- The player -----------------------------------------------------------------------------------

std::string Clock(double seconds) {
    // The cast drops the fraction, and hours are neither padded nor wrapped at a day: 3725.9
    // seconds gives 3725 and prints as 1:02:05.
    const auto s = static_cast<long>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, (s / 60) % 60, s % 60);
    return text;
}

// One row of the milestone table. Both income figures are taken when the row is noted, because
// later purchases change them.
struct Milestone {
    std::string what;
    double time;
    BigInteger incomePerMinute;
    // Counts every factory bought so far, including those that do not deliver yet, so it can be
    // above zero while incomePerMinute is still zero.
    BigInteger estimatePerMinute;
};

// What a run leaves behind for printing. In the time fields -1 means "never happened", since 0 is
// a real time: the first factory opens at 0.
struct Result {
    std::vector<Milestone> milestones;
    double firstUpgrade = -1;
    std::array<double, kFactories> opened{};
    std::array<double, kFactories> maxed{};
    int purchases = 0;
};

enum class Strategy { kCheapest, kPayback };

// Holds the credit and the opened factories and moves them on in steps of one second. Each step
// earns first and then spends until nothing more can be bought.
class Player {
  public:
    Player(const Tuning& tuning, const World& world, Strategy strategy, bool trace)
        : tuning_(tuning), world_(world), strategy_(strategy), trace_(trace) {
        // A start credit that does not parse counts as zero instead of ending the run.
        if (!BigInteger::TryParse(tuning.data.StartPlayerCredit, credit_)) {
            credit_ = BigInteger();
        }
        // Both arrays must be filled before Open, which writes the opening time of factory 0; the
        // other way round that time would be overwritten with -1.
        result_.opened.fill(-1);
        result_.maxed.fill(-1);
        // The first factory is given to the player: it costs nothing, is not counted as a purchase
        // and makes no milestone.
        Open(0, 0.0);
    }

    // Earn runs before Shop, so packages delivered in a second can be spent in the same second.
    // The run ends at maxSeconds or as soon as every factory is bought and fully upgraded,
    // whichever comes first.
    Result Play(double maxSeconds) {
        for (double t = 0.0; t < maxSeconds; t += 1.0) {
            Earn(t);
            Shop(t);
            if (AllDone()) {
                break;
            }
        }
        return result_;
    }

  private:
    // Adds package value times packages per minute over the factories that deliver at time t. A
    // factory still being built or waiting for its first truck adds nothing.
    BigInteger IncomePerMinute(double t) const {
        BigInteger total;
        for (std::size_t i = 0; i < factories_.size(); ++i) {
            if (t >= running_[i]) {
                total += factories_[i].PackageOutput() * BigInteger(factories_[i].Delivered());
            }
        }
        return total;
    }

    // The three vectors grow together, so one index means the same factory in all of them.
    // Factories must be opened in order, because the index passed here has to equal the old size
    // of the vectors.
    void Open(int index, double t) {
        factories_.emplace_back(tuning_, index, world_);
        // The first factory skips the building time and waits only for its first delivery. With a
        // building time of 30 and a first delivery of 20, a later factory bought at 100 earns from
        // 150.
        running_.push_back(t + (index == 0 ? 0.0 : world_.buildTime) + world_.firstDelivery);
        packages_.push_back(0.0);
        result_.opened[static_cast<std::size_t>(index)] = t;
    }

    // Pays for whole packages only and carries the fraction into the next second, so slow
    // factories lose nothing to rounding.
    void Earn(double t) {
        for (std::size_t i = 0; i < factories_.size(); ++i) {
            if (t < running_[i]) {
                continue;
            }
            // Delivered is per minute and a step is one second. At 90 packages a minute each step
            // adds 1.5: the first step pays 1 and keeps 0.5, the second reaches 2.0 and pays 2.
            packages_[i] += factories_[i].Delivered() / 60.0;
            const double whole = std::floor(packages_[i]);
            packages_[i] -= whole;
            // The package value is the current one, so a fraction carried over an upgrade is paid
            // at the new value once it completes a package.
            credit_ += factories_[i].PackageOutput() * BigInteger(whole);
        }
    }

    // Call this after the purchase has been applied, because the figures are taken from the
    // factories as they stand now.
    void Note(const std::string& what, double t) {
        BigInteger estimate;
        for (const Factory& f : factories_) {
            estimate += f.EstimatedOutput();
        }
        result_.milestones.push_back({what, t, IncomePerMinute(t), estimate});
    }

    // Buys one thing per pass and starts over, since every purchase changes the credit and the
    // prices. The next factory goes before any upgrade, but the player does not save up for it:
    // when it is too dear, the credit goes into upgrades.
    void Shop(double t) {
        for (;;) {
            const auto next = static_cast<int>(factories_.size());
            // The number of opened factories is also the index of the next one to buy. Once all
            // are open this step is skipped.
            if (next < kFactories) {
                const BigInteger cost = Factory::UnlockCost(tuning_, next);
                if (credit_ >= cost) {
                    credit_ -= cost;
                    ++result_.purchases;
                    Open(next, t);
                    Note(
                        std::string("factory ") + std::to_string(next + 1) + " (" + kNames[next] + ") bought",
                        t);
                    continue;
                }
            }
            // The cheapest affordable upgrade, or the one that pays back soonest.
            int bestFactory = -1;
            // Only a placeholder; it is not used until a candidate has set bestFactory to 0 or
            // more.
            Kind bestKind = kProduct;
            double bestScore = 0.0;
            for (std::size_t i = 0; i < factories_.size(); ++i) {
                for (int k = 0; k < kKinds; ++k) {
                    const BigInteger& price = factories_[i].Price(static_cast<Kind>(k));
                    // A zero price means there is nothing left to buy of that kind. Skipping it
                    // also keeps the division by the price below from dividing by zero.
                    if (price.IsZero() || price > credit_) {
                        continue;
                    }
                    // The highest score wins under both strategies, so the price is negated:
                    // prices of 100 and 250 score -100 and -250, and the cheaper one is taken.
                    double score = -price.ToDouble();
                    if (strategy_ == Strategy::kPayback) {
                        // The purchase is tried on a copy, so comparing candidates leaves the real
                        // factory as it is.
                        Factory trial = factories_[i];
                        const double before = trial.PackageOutput().ToDouble() * trial.Delivered();
                        trial.Buy(static_cast<Kind>(k));
                        const double gain = trial.PackageOutput().ToDouble() * trial.Delivered() - before;
                        // Extra income per minute for each unit of credit spent. The tiny second
                        // term decides between equal ratios: when two upgrades gain nothing,
                        // prices of 1000 and 2000 score -1e-9 and -2e-9, and the cheaper one wins.
                        score = gain / price.ToDouble() - 1e-12 * price.ToDouble();
                    }
                    // The strict comparison keeps the earlier factory and kind on a tie, so runs
                    // with the same data give the same purchases.
                    if (bestFactory < 0 || score > bestScore) {
                        bestFactory = static_cast<int>(i);
                        bestKind = static_cast<Kind>(k);
                        bestScore = score;
                    }
                }
            }
            // Nothing is affordable any more; this is the way out of the loop.
            if (bestFactory < 0) {
                return;
            }
            Factory& factory = factories_[static_cast<std::size_t>(bestFactory)];
            // Kept as a copy, because the trace prints the price paid after Buy has moved the
            // factory on.
            const BigInteger price = factory.Price(bestKind);
            credit_ -= price;
            factory.Buy(bestKind);
            ++result_.purchases;
            if (result_.firstUpgrade < 0) {
                result_.firstUpgrade = t;
                Note(std::string("first upgrade (") + kKindNames[bestKind] + ")", t);
            }
            if (trace_) {
                std::cout << Clock(t) << "  " << kNames[bestFactory] << ": " << kKindNames[bestKind]
                          << " for " << price.ToString() << ", credit left " << credit_.ToString() << ", "
                          << factory.Delivered() << " packages/min (" << factory.Bottleneck() << ")\n";
            }
            // The check for a negative time records only the first moment the factory is complete.
            if (factory.Maxed() && result_.maxed[static_cast<std::size_t>(bestFactory)] < 0) {
                result_.maxed[static_cast<std::size_t>(bestFactory)] = t;
                Note(std::string("factory ") + std::to_string(bestFactory + 1) + " (" + kNames[bestFactory] +
                         ") fully upgraded",
                     t);
            }
        }
    }

    // The count is tested first: with only one factory open and fully upgraded, all_of alone would
    // end the run while the player is still earning for the second.
    bool AllDone() const {
        return factories_.size() == kFactories &&
               std::all_of(factories_.begin(), factories_.end(), [](const Factory& f) { return f.Maxed(); });
    }

    // The tuning and the world are held by reference and must outlive the player.
    const Tuning& tuning_;
    const World& world_;
    Strategy strategy_;
    bool trace_;
    BigInteger credit_;
    std::vector<Factory> factories_;
    // The second from which each factory delivers; before it, the factory earns nothing.
    std::vector<double> running_;
    // The part of a package not yet paid for each factory, below one between steps.
    std::vector<double> packages_;
    Result result_;
};

// For each factory: its price, its start and fully upgraded income, and what its whole upgrade
// ladder costs when bought cheapest first.
void PrintFactorySummary(const Tuning& tuning, const World& world) {
    std::cout
        << "factory   price            value start->max  packages/min start->max      income/min start->max"
           "      ladder total\n";
    for (int i = 0; i < kFactories; ++i) {
        // A fresh factory in its start state. The loop below upgrades this same object to its
        // maximum, so the start figures have to be read before it.
        Factory f(tuning, i, world);
        const BigInteger startValue = f.PackageOutput();
        const double startRate = f.Delivered();
        const char* startLimit = f.Bottleneck();
        const BigInteger startIncome = startValue * BigInteger(startRate);
        BigInteger ladder;
        // Buys the cheapest remaining upgrade, without regard to credit, until every kind has a
        // zero price.
        for (;;) {
            int cheapest = -1;
            for (int k = 0; k < kKinds; ++k) {
                const BigInteger& price = f.Price(static_cast<Kind>(k));
                if (!price.IsZero() && (cheapest < 0 || price < f.Price(static_cast<Kind>(cheapest)))) {
                    cheapest = k;
                }
            }
            if (cheapest < 0) {
                break;
            }
            // The price has to be added before Buy, which replaces it with that of the next level.
            ladder += f.Price(static_cast<Kind>(cheapest));
            f.Buy(static_cast<Kind>(cheapest));
        }
        const std::string values = startValue.ToString() + "->" + f.PackageOutput().ToString();
        char rates[64];
        std::snprintf(rates, sizeof rates, "%.1f (%s)->%.1f (%s)", startRate, startLimit, f.Delivered(),
                      f.Bottleneck());
        const std::string incomes =
            startIncome.ToString() + "->" + (f.PackageOutput() * BigInteger(f.Delivered())).ToString();
        std::printf("%-9s %-16s %-17s %-29s %-26s %s\n", kNames[i],
                    Factory::UnlockCost(tuning, i).ToString().c_str(), values.c_str(), rates, incomes.c_str(),
                    ladder.ToString().c_str());
    }
}

// ---- Table-mode set from the formula economy -------------------------------------------------------

// Rounds a price to three significant digits, as a designer writes a table.
std::string Nice(const BigInteger& price) {
    // The number of digits gives the size of the price; up to three digits need no rounding.
    std::string digits = price.ToString();
    if (digits.size() <= 3) {
        return digits;
    }
    // The unit is the value of the third digit. For 12345 it is 100, so 123.45 rounds to 123 and
    // gives 12300. Rounding may carry into a new digit: 99950 becomes 1000 units, which is 100000.
    const BigInteger unit = BigInteger::Parse("1" + std::string(digits.size() - 3, '0'));
    const double scaled = std::round(price.ToDouble() / unit.ToDouble());
    return (BigInteger(scaled) * unit).ToString();
}

// The formula ladder of one growing kind as a table indexed by level: the formula economy offers
// the base grown L times at level L, so entry L is the base grown L times (entry 0 the base).
std::vector<std::string> Ladder(int base, float rate, int count) {
    // Only the written entries are rounded. The running price grows from its unrounded value, so
    // rounding errors do not add up from level to level.
    std::vector<std::string> prices;
    BigInteger price(base);
    for (int level = 0; level < count; ++level) {
        prices.push_back(Nice(price));
        price = rules::GrowthStep(price, rate);
    }
    return prices;
}

// Turns each factory's formula record into one JSON file, replacing a file of the same name. A set
// in table mode is refused with an exception, which main reports with exit code 1.
void WriteTables(const Tuning& formula, const fs::path& dir, double productScale) {
    if (!formula.data.UseSmartData) {
        throw std::runtime_error("--write-tables needs a formula-mode set");
    }
    fs::create_directories(dir);
    const game::GameData& d = formula.data;
    for (int i = 0; i < kFactories; ++i) {
        const game::FactorySmartData& s = formula.smart[static_cast<std::size_t>(i)];
        nlohmann::ordered_json table;
        table["FactoryNo"] = i + 1;
        table["UnlockCost"] = Nice(rules::FactoryPrice(s.UnlockCost));
        // Package value = BaseCost x ProdCostMult[level]: the multiplier carries the growth per
        // product level in steps of 1 / productScale of the start value.
        const int base = std::max(1, static_cast<int>(std::lround(s.Product_StartVal / productScale)));
        // A start value of 40 at a scale of 10 gives a base of 4 and a first multiplier of 10. A
        // start value of 4 would round to 0, so the base is held at 1 or more, as it is the
        // divisor below.
        table["BaseCost"] = base;
        std::vector<int> mult;
        double value = s.Product_StartVal;
        // Runs through Product_Count itself, so there is one entry more than the count: the start
        // value and one per level.
        for (int p = 0; p <= d.Product_Count; ++p) {
            mult.push_back(static_cast<int>(std::lround(value / base)));
            value = value + value * static_cast<double>(d.Product_FeatureImpact);
        }
        table["ProdCostMult"] = mult;
        // A product level costs three sub-steps of a quarter of the level price in formula mode.
        // The table's sub-step costs its level entry plus a quarter of the gap to the next entry; on
        // a ladder growing by r per level that is the entry times (1 + r / 4), so each entry is the
        // formula's sub-step price divided by that.
        std::vector<std::string> prodUpgrade;
        // With an impact of 0.2 this is 1.05. A level price of 1200 has sub-steps of 300, and the
        // entry is 300 / 1.05, about 285.7, which times 1.05 is 300 again.
        const double gapShare = 1.0 + 0.25 * static_cast<double>(d.Product_CostImpact);
        BigInteger level(s.Product_BaseCost);
        for (int p = 0; p <= d.Product_Count; ++p) {
            // The price grows before it is used, so entry 0 is already the base grown once. Ladder
            // differs: its entry 0 is the base itself.
            level = rules::GrowthStep(level, d.Product_CostImpact);
            prodUpgrade.push_back(Nice(BigInteger(level.ToDouble() * 0.25 / gapShare)));
        }
        table["ProdUpgrade"] = prodUpgrade;
        std::vector<std::string> units;
        // Unit prices are listed one by one in the formula record, so they are only rounded, not
        // grown.
        for (int price : s.ProductUnit) {
            units.push_back(Nice(BigInteger(price)));
        }
        table["UnitUnlock"] = units;
        table["UnitUpgrade"] =
            Ladder(s.FactorySpeed_BaseCost, d.FactorySpeed_CostImpact, d.FactorySpeed_Count);
        std::vector<std::string> workers;
        for (int price : s.WorkerUnit) {
            workers.push_back(Nice(BigInteger(price)));
        }
        table["WorkerCount"] = workers;
        // The start price comes from WorkerLoading_BaseCost, while growth and number of levels are
        // the WorkerSpeed values.
        table["WorkerSpeed"] =
            Ladder(s.WorkerLoading_BaseCost, d.WorkerSpeed_CostImpact, d.WorkerSpeed_Count);
        table["WorkerCapacity"] =
            Ladder(s.WorkerCapacity_BaseCost, d.WorkerCapacity_CostImpact, d.WorkerCapacity_Count);
        table["TruckCount"] = Ladder(s.TruckCount_BaseCost, d.TruckCount_CostImpact, d.TruckCount_Count);
        table["TruckLoading"] = Ladder(s.TruckLoad_BaseCost, d.TruckLoad_CostImpact, d.TruckLoad_Count);
        table["TruckCapacity"] = Ladder(s.TruckCap_BaseCost, d.TruckCap_CostImpact, d.TruckCap_Count);
        // One key per line with its whole value, like the other tuning files.
        std::ofstream out(dir / ("factory" + std::to_string(i + 1) + "_data.json"));
        out << "{\n";
        std::size_t written = 0;
        for (auto it = table.begin(); it != table.end(); ++it) {
            // The counter puts a comma after every entry but the last, since JSON allows no
            // trailing comma.
            out << "  " << nlohmann::json(it.key()).dump() << ": " << it.value().dump()
                << (++written < table.size() ? ",\n" : "\n");
        }
        out << "}\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Plays the tuning data with a simple player and prints when the milestones happen."};
    std::string config = std::string(BELTBAY_SOURCE_ASSETS) + "/config";
    double hours = 12.0;
    std::string strategyName = "cheapest";
    bool trace = false;
    std::string writeTables;
    double productScale = 10.0;
    // The options below write straight into its fields, so the values it starts with are the
    // defaults shown in the help.
    World world;
    app.add_option("--config", config, "folder with GameData.json and the factory records")
        ->capture_default_str();
    app.add_option("--hours", hours, "longest play time simulated")->capture_default_str();
    app.add_option("--strategy", strategyName,
                   "cheapest: the cheapest affordable upgrade; payback: the "
                   "affordable upgrade that pays back soonest")
        ->check(CLI::IsMember({"cheapest", "payback"}))
        ->capture_default_str();
    app.add_flag("--trace", trace, "print every purchase");
    app.add_option("--worker-trip", world.workerTripDistance, "world units a worker walks per round trip")
        ->capture_default_str();
    app.add_option("--worker-pause", world.workerTripPause, "seconds a worker pauses per round trip")
        ->capture_default_str();
    app.add_option("--truck-trip", world.truckRoundTrip,
                   "seconds a truck is away from the loading stop per visit")
        ->capture_default_str();
    app.add_option("--truck-headway", world.truckHeadway, "seconds between two trucks at the loading stop")
        ->capture_default_str();
    app.add_option("--first-delivery", world.firstDelivery, "seconds from opening to the first truck loading")
        ->capture_default_str();
    app.add_option("--write-tables", writeTables,
                   "write factoryN_data.json table records derived from the formula set into this folder");
    app.add_option("--product-scale", productScale,
                   "with --write-tables: product value steps per start value in ProdCostMult")
        ->capture_default_str();
    // The macro returns from main by itself for --help and for arguments that do not parse.
    CLI11_PARSE(app, argc, argv);

    try {
        const Tuning tuning = LoadTuning(config);
        // A folder given here switches the tool to writing tables; nothing is played then.
        if (!writeTables.empty()) {
            WriteTables(tuning, writeTables, productScale);
            std::cout << "wrote six table records to " << writeTables << "\n";
            return 0;
        }
        std::cout << "economy of " << config << " (" << (tuning.data.UseSmartData ? "formula" : "table")
                  << " mode), " << strategyName << " player\n";
        std::printf(
            "world: worker trip %.0f units + %.1f s, truck away %.0f s, headway %.0f s, first delivery %.0f "
            "s\n\n",
            world.workerTripDistance, world.workerTripPause, world.truckRoundTrip, world.truckHeadway,
            world.firstDelivery);
        PrintFactorySummary(tuning, world);
        // The option check lets only the two names through, so everything other than "payback" is
        // "cheapest" here.
        Player player(tuning, world, strategyName == "payback" ? Strategy::kPayback : Strategy::kCheapest,
                      trace);
        const Result result = player.Play(hours * 3600.0);
        std::cout << "\nmilestone                               time       income/min   HUD estimate/min\n";
        for (const Milestone& m : result.milestones) {
            std::printf("%-38s  %-9s  %-12s %s\n", m.what.c_str(), Clock(m.time).c_str(),
                        m.incomePerMinute.ToString().c_str(), m.estimatePerMinute.ToString().c_str());
        }
        std::cout << "\nfactory   opened     after previous\n";
        // Starts at the second factory, because the first is open from the beginning and has no
        // previous one.
        for (int i = 1; i < kFactories; ++i) {
            const double opened = result.opened[static_cast<std::size_t>(i)];
            // Factories open in order, so when this one was reached the previous time is a real
            // one and not -1.
            const double before = result.opened[static_cast<std::size_t>(i - 1)];
            if (opened < 0) {
                std::printf("%-9s not reached in %.0f hours\n", kNames[i], hours);
                continue;
            }
            std::printf("%-9s %-9s  %.1f min\n", kNames[i], Clock(opened).c_str(), (opened - before) / 60.0);
        }
        std::cout << "purchases: " << result.purchases << "\n";
    } catch (const std::exception& e) {
        std::cerr << "economy-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
