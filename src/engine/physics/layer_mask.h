#pragma once

namespace engine {

// Layer masks: bit n stands for layer n (0..31); layers outside that range are in no mask.
inline constexpr int kAllLayers = -1;

constexpr int LayerBit(int layer) {
    return layer >= 0 && layer < 32 ? static_cast<int>(1u << static_cast<unsigned>(layer)) : 0;
}

constexpr bool InLayerMask(int layer, int mask) {
    return (LayerBit(layer) & mask) != 0;
}

}  // namespace engine
