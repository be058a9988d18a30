/*
 * Gives ad formats and event types fixed lower-case names, as string literals that live for the
 * whole program and must not be freed.
 */
#include "services/ads/ad_types.h"

namespace services {

const char* AdFormatName(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::Banner:
            return "banner";
    }
    // The switch names every enumerator and has no default, so compilers can warn when a new one
    // is left out; only a value outside the enum gets here.
    return "unknown";
}

const char* AdEventTypeName(AdEventType type) {
    switch (type) {
        case AdEventType::Loaded:
            return "loaded";
        case AdEventType::LoadFailed:
            return "load failed";
        case AdEventType::Displayed:
            return "displayed";
        case AdEventType::DisplayFailed:
            return "display failed";
        case AdEventType::Clicked:
            return "clicked";
        case AdEventType::Hidden:
            return "hidden";
        case AdEventType::RewardReceived:
            return "reward received";
        case AdEventType::RevenuePaid:
            return "revenue paid";
        case AdEventType::Expanded:
            return "expanded";
        case AdEventType::Collapsed:
            return "collapsed";
    }
    // As above, reached only by a value that is no enumerator.
    return "unknown";
}

}  // namespace services
