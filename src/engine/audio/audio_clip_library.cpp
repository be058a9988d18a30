/*
 * Turns clip names into shared sound handles, reading each file's header for its format and length
 * but not keeping its samples here. Load strips the extension, looks in the cache, and on a miss
 * goes through PathOf and WavInfo, then stores the outcome whether it succeeded or not. Current
 * picks the library per thread: an explicitly set one first, otherwise a fallback held in the
 * current StateTable.
 */
#include "engine/audio/audio_clip_library.h"

#include "engine/assets/asset_store.h"
#include "engine/audio/wav_info.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"

namespace engine {

namespace {

thread_local AudioClipLibrary* t_current = nullptr;

// The library of a world that was given none.
struct FallbackLibrary {
    std::unique_ptr<AudioClipLibrary> library;
};

// Accepts only ASCII letters, digits and "_-./", so backslashes, spaces and drive colons are
// refused before the name becomes a path.
bool IsPlainName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.back() == '/') {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-' || c == '.' || c == '/';
        if (!ok) {
            return false;
        }
    }
    // No empty, "." or ".." parts.
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t slash = name.find('/', start);
        // For "sfx/../x" the parts come out as "sfx" and then "..", which is refused.
        const std::string_view part =
            name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

}  // namespace

AudioClipLibrary::AudioClipLibrary(std::filesystem::path assetsRoot) : m_root(std::move(assetsRoot)) {}

AudioClipLibrary::~AudioClipLibrary() {
    // The pointer is per thread, so this clears it only on the destroying thread; another thread
    // that set this library must reset its own.
    if (t_current == this) {
        t_current = nullptr;
    }
}

std::filesystem::path AudioClipLibrary::PathOf(std::string_view name) const {
    if (!IsPlainName(name)) {
        return {};
    }
    std::string file(name);
    if (!file.ends_with(".wav")) {
        file += ".wav";
    }
    return m_root / "audio" / std::filesystem::path(file);
}

SoundClip AudioClipLibrary::Load(std::string_view name) {
    // Makes "sfx/a.wav" and "sfx/a" share one cache entry; PathOf adds the extension back.
    if (name.ends_with(".wav")) {
        name.remove_suffix(4);
    }
    if (auto it = m_clips.find(name); it != m_clips.end()) {
        return it->second;
    }
    SoundClip result;
    const std::filesystem::path path = PathOf(name);
    if (path.empty()) {
        log::Warn("audio clip \"{}\": not a clip name", name);
    } else {
        std::string error;
        if (auto info = WavInfo::ReadFile(path, error)) {
            auto clip = std::make_shared<AudioClip>();
            clip->name = std::string(name);
            clip->path = path;
            clip->sampleRate = info->sampleRate;
            clip->channels = info->channels;
            clip->bitsPerSample = info->bitsPerSample;
            clip->frameCount = info->frameCount;
            clip->streamed = clip->name.starts_with("music/");
            result = SoundClip(std::move(clip));
        } else {
            log::Warn("audio clip \"{}\": {} ({})", name, error, path.string());
        }
    }
    // Failures are stored as well, so a file added after a failed load is not picked up by this
    // library.
    m_clips.emplace(std::string(name), result);
    return result;
}

AudioClipLibrary& AudioClipLibrary::Current() {
    if (t_current != nullptr) {
        return *t_current;
    }
    std::filesystem::path root;
    if (World* world = World::Current(); world != nullptr && world->assets() != nullptr) {
        root = world->assets()->root();
    } else {
        root = AssetStore::LocateDefaultRoot(std::filesystem::path());
    }
    // Bound by reference so that the assignment below replaces the stored library. That destroys
    // the old one, so a reference returned by an earlier call must not be kept across a change of
    // root.
    std::unique_ptr<AudioClipLibrary>& fallback = StateTable::Current().Get<FallbackLibrary>().library;
    if (fallback == nullptr || fallback->assetsRoot() != root) {
        fallback = std::make_unique<AudioClipLibrary>(root);
    }
    return *fallback;
}

void AudioClipLibrary::SetCurrent(AudioClipLibrary* library) {
    t_current = library;
}

}  // namespace engine
