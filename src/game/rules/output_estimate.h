#pragma once

// How fast a factory works at its levels and what it earns a minute by estimate: the production
// interval and package speed of its lines, its workers' walking speed, its trucks' loading time,
// and the credit-per-minute estimate the HUD shows and offline earnings are paid from. Shared by
// the factory, its bay and road, and the economy tools.
#include "game/rules/big_integer.h"

namespace game {

struct GameData;

namespace rules {

// Package speed at process-line speed level 1, world units per second.
inline constexpr float kStartPackageSpeed = 2.f;

// `start` after the L - 1 growth steps of level L, v + v x f each (single precision).
float FeatureGrown(float start, float featureImpact, int level);
// `start` after the L - 1 shrink steps of level L, v - v x f each (single precision).
float FeatureShrunk(float start, float featureImpact, int level);

// Whether FactorySpeed_StartVal is positive, so that lines have a start interval at all.
bool HasProductInterval(const GameData& data);
// Seconds between two packages of a line at speed level 1: 60 / FactorySpeed_StartVal in whole
// numbers (60 / 7 is 8), made float; one package a minute without a positive start value.
float StartProductInterval(const GameData& data);
// Seconds between two packages of a line, and a package's belt speed, at process-line speed level L.
float ProductInterval(const GameData& data, int speedLevel);
float PackageSpeed(const GameData& data, int speedLevel);
// A worker's walking speed at worker-speed level L.
float WorkerSpeed(const GameData& data, int speedLevel);
// Seconds a truck takes to load at loading-speed level L.
float TruckLoadTime(const GameData& data, int loadLevel);

// Largest number of trucks that counts for the table-mode estimate at a load time of `loadTime`
// seconds: below 1.5 four, then five, six, seven, eight (below 4.5), nine (below 5), else ten.
int MaxTrucksForLoadTime(float loadTime);

// Formula mode: credit a minute, product value x manager multiplier x lines x boost x
// (60 / interval), left to right in double with the quotient in single precision, truncated (0
// when not finite). `boost` is 1 plus 0.1 for every boosted line.
BigInteger FormulaOutput(double productValue, int managerMultiplier, int lines, float boost, float interval);
// Table mode: package value x trunc((60 / cycle) x (boost x lines)), cycle = 40 / t +
// TruckLoad_StartVal / loadTime with t the smaller of the road's trucks and
// MaxTrucksForLoadTime(loadTime) (single precision; 0 when not finite).
BigInteger TableOutput(const GameData& data, const BigInteger& packageValue, int routeTrucks, float loadTime,
                       float boost, int lines);

}  // namespace rules
}  // namespace game
