/*
 * Leaves a newer registration in place when an older offer unregisters late.
 */
#include "game/factory/security_offer.h"

namespace game {

void SecurityOffer::Unregister(const SecurityOffer* offer) {
    if (s_current == offer) {
        s_current = nullptr;
    }
}

}  // namespace game
