/*
 * Logs a line for whichever collider enters; isEnabled starts false, so the scene must switch the
 * trigger on.
 */
#include "game/tutorial/tutorial_trigger.h"

#include "engine/core/log.h"
#include "engine/scene/fields.h"

namespace game {

void TutorialTrigger::OnTriggerEnter(engine::Node& /*other*/) {
    if (isEnabled) {
        engine::log::Debug("truck entered");
    }
}

void TutorialTrigger::Reflect(engine::FieldVisitor& v) {
    v.Field("isEnabled", isEnabled);
    v.Field("triggerID", triggerID);
}

}  // namespace game
