#pragma once

// The HUD's guard offer, as the factories see it. A thief sent to the factory on screen (outside
// the tutorial) makes the loading bay call ShowSecurityGO() on the registered offer; the HUD
// implements this interface and registers itself while it exists. With none registered, nothing
// is offered. Each world has its own registration.
#include "engine/core/state_table.h"

namespace game {

class SecurityOffer;

// The registered offer of one world.
struct SecurityOfferOfWorld {
    SecurityOffer* current = nullptr;
};

class SecurityOffer {
  public:
    // Shows the guard offer's button, unless it is showing already.
    virtual void ShowSecurityGO() = 0;

    // The offer the bays call now; null when none is registered.
    static SecurityOffer* current() { return s_current; }
    // Registers `offer` (the HUD when it is created); a later registration replaces it.
    static void Register(SecurityOffer* offer) { s_current = offer; }
    // Unregisters `offer` if it is the registered one (the HUD when it is destroyed).
    static void Unregister(const SecurityOffer* offer);

  protected:
    SecurityOffer() = default;
    SecurityOffer(const SecurityOffer&) = default;
    SecurityOffer& operator=(const SecurityOffer&) = default;
    ~SecurityOffer() = default;

  private:
    // Of the world of this thread.
    static constexpr auto s_current = engine::FieldOf(&SecurityOfferOfWorld::current);
};

}  // namespace game
