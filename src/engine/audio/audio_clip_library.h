#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/sound_clip.h"

namespace engine {

// Loads sound clips by name from the audio folder of the assets and knows their lengths. A name
// is a path below assets/audio/ without the extension: "sfx/button_click" is
// assets/audio/sfx/button_click.wav. Clips under "music/" are streamed when played. Clips are
// loaded once and shared; a name that cannot be loaded logs one line (once) and gives an empty
// handle.
class AudioClipLibrary {
  public:
    // `assetsRoot` is the assets folder (the one holding audio/).
    explicit AudioClipLibrary(std::filesystem::path assetsRoot);
    AudioClipLibrary(const AudioClipLibrary&) = delete;
    AudioClipLibrary& operator=(const AudioClipLibrary&) = delete;
    ~AudioClipLibrary();

    const std::filesystem::path& assetsRoot() const { return m_root; }

    SoundClip Load(std::string_view name);
    // The file a name stands for; empty when the name is not a plain relative name.
    std::filesystem::path PathOf(std::string_view name) const;
    std::size_t loadedCount() const { return m_clips.size(); }

    // The library the game on this thread loads clips from: the one the app set for the thread,
    // else one of the current world on its assets folder (made again when that folder changes),
    // else one on the default assets.
    static AudioClipLibrary& Current();
    // For this thread; null goes back to the default. The library must outlive its use as the
    // current one.
    static void SetCurrent(AudioClipLibrary* library);

  private:
    std::filesystem::path m_root;
    std::map<std::string, SoundClip, std::less<>> m_clips;  // failures too, as empty handles
};

}  // namespace engine
