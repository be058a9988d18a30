#pragma once

// The pictures of one factory's products, by product level (FactoryBase::currProductIndex): the
// production screen shows imageArray[level] of the current factory. Each entry is a sprite name
// (for instance "products/candy_3").
#include <string>
#include <vector>

namespace game {

struct ProductImages {
    std::vector<std::string> imageArray;
};

}  // namespace game
