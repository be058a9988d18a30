#pragma once

// What one package of a factory is worth, from its product level and sub-step: the formula
// economy grows a start value by the product's feature impact, the table economy multiplies a
// base cost by a per-level multiplier. Shared by the factory and the economy tools.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/rules/big_integer.h"

namespace game::rules {

// Product levels 0..9 blend their table multiplier with the next level's by sub-step; from level 10
// the level's own multiplier stands.
inline constexpr int kLastBlendedProduct = 9;

// Formula mode: the start value after `productLevel` growth steps of value + value x i (double,
// i widened from single precision).
double ProductLevelValue(double startValue, float featureImpact, int productLevel);
// Formula mode: the value of a product at sub-step s of its level,
// levelValue + levelValue x i x 0.25 x s, multiplied in that order and rounded half to even.
double ProductValue(double levelValue, float featureImpact, int subStep);

// Table mode: ProdCostMult[P], blended for P <= kLastBlendedProduct by s x 0.25 x the gap to the
// next entry (single precision, truncated; the level's own entry added exactly). std::nullopt when
// the table has no entry for the level.
std::optional<std::int64_t> CostMultiplier(const std::vector<int>& costMult, int productLevel, int subStep);

// Credit for one package loaded into a truck, with `managerMultiplier` the manager's factor.
// Formula mode: product value x multiplier, truncated (0 when not finite).
BigInteger FormulaPackageValue(double productValue, int managerMultiplier);
// Formula mode past the double range, where the doubles above become infinite and would pay
// nothing: the same quantities worked out exactly, the tuning's floats taken at their exact binary
// values. nearbyint(start x (1 + impact)^level x (1 + impact x 0.25 x subStep)) x multiplier,
// ties to even; 0 for a negative or non-finite input.
BigInteger ExactFormulaPackageValue(double start, float impact, int level, int subStep, int multiplier);
// packageValue x lines x boost x (60 / interval, in single precision), truncated toward zero.
BigInteger ExactFormulaOutput(const BigInteger& packageValue, int lines, float boost, float interval);

// Table mode: multiplier x cost multiplier x BaseCost, exactly.
BigInteger TablePackageValue(int managerMultiplier, std::int64_t costMultiplier, int baseCost);

}  // namespace game::rules
