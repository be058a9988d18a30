#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/audio_clip.h"

namespace engine {

class FieldVisitor;

// A thin handle onto a sound asset: empty, or a clip shared by everyone who holds it. Copying a
// handle does not touch the heap.
class SoundClip {
  public:
    SoundClip() = default;
    explicit SoundClip(std::shared_ptr<const AudioClip> clip) : m_clip(std::move(clip)) {}

    bool valid() const { return m_clip != nullptr; }
    explicit operator bool() const { return valid(); }
    const AudioClip* get() const { return m_clip.get(); }
    const AudioClip& operator*() const { return *m_clip; }
    const AudioClip* operator->() const { return m_clip.get(); }

    // The library name; empty for an empty handle.
    const std::string& name() const;
    // Seconds of sound; 0 for an empty handle.
    float length() const { return m_clip ? static_cast<float>(m_clip->length()) : 0.f; }

    friend bool operator==(const SoundClip& a, const SoundClip& b) { return a.m_clip == b.m_clip; }

    // A scene-set clip field: the file holds the clip's library name ("sfx/button_click"); reading
    // a name loads the clip from AudioClipLibrary::Current() (a name that cannot be loaded leaves
    // the handle empty, with one log line from the library); an empty name empties the handle.
    static void ReflectField(FieldVisitor& visitor, std::string_view field, SoundClip& clip);

  private:
    std::shared_ptr<const AudioClip> m_clip;
};

}  // namespace engine
