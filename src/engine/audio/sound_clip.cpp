/*
 * Gives a clip handle its name and its form as a scene field.
 */
#include "engine/audio/sound_clip.h"

#include "engine/audio/audio_clip_library.h"
#include "engine/scene/fields.h"

namespace engine {

const std::string& SoundClip::name() const {
    static const std::string kEmpty;
    return m_clip ? m_clip->name : kEmpty;
}

void SoundClip::ReflectField(FieldVisitor& visitor, std::string_view field, SoundClip& clip) {
    std::string name = clip.name();
    visitor.Field(field, name);
    // An unchanged name, as after a visitor that only reads it, keeps the clip without another
    // load.
    if (name == clip.name()) {
        return;
    }
    clip = name.empty() ? SoundClip() : AudioClipLibrary::Current().Load(name);
}

}  // namespace engine
