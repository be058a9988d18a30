/*
 * Exposes the tier thresholds of the handler it owns as scene fields and has the handler prepare
 * itself on Awake.
 */
#include "game/world/number_handler_component.h"

namespace game {

void NumberHandlerComponent::Awake() {
    // The thresholds must be set before this call, which parses them once.
    m_handler.OnCreated();
}

void NumberHandlerComponent::Reflect(engine::FieldVisitor& v) {
    v.Field("rngQuintillion", m_handler.rngQuintillion);
    v.Field("rngSextillion", m_handler.rngSextillion);
    v.Field("rngSeptillion", m_handler.rngSeptillion);
    v.Field("rngOctillion", m_handler.rngOctillion);
    v.Field("rngNonillion", m_handler.rngNonillion);
    v.Field("rngDecillion", m_handler.rngDecillion);
}

}  // namespace game
