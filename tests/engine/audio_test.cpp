// The audio layer: WAVE headers and clip lengths, the clip library, sources playing through a
// recording device, and the device switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/support/log_capture.h"

#include "engine/assets/asset_store.h"
#include "engine/audio/audio_clip_library.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/recording_audio_device.h"
#include "engine/audio/wav_info.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/world.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioCall;
using engine::AudioClipLibrary;
using engine::AudioDevice;
using engine::AudioSource;
using engine::RecordingAudioDevice;
using engine::SoundClip;
using engine::WavInfo;

// ---- WAVE files made byte by byte ----

void Put16(std::string& s, std::uint16_t v) {
    // The low byte goes first because WAVE fields are little-endian whatever the host uses: 0x1234
    // is stored as 34 12.
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // The shifts are 0, 8, 16 and 24 bits, so the least significant byte again comes first.
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

// The defaults describe a valid file, 16-bit mono PCM with 100 frames, so a test case names just
// the fields in which it departs from that. Designated initialisers must follow the order of
// declaration, so reordering these fields breaks the cases below.
struct WavShape {
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 22050;
    std::uint16_t bits = 16;
    std::uint32_t frames = 100;
    std::int64_t blockAlign = -1;    // -1: the right value
    // Both overrides are 64 bits wide and signed, so that 0xFFFFFFFF, which one case declares as
    // its data size, stays distinct from the -1 marker.
    std::int64_t declaredData = -1;  // -1: the real size of the samples
    bool extensible = false;
    bool listChunkFirst = false;  // an odd-sized chunk before "fmt "
    bool dataBeforeFormat = false;
};

// Builds the bytes from the inside out: the format fields first, then the chunks in the order the
// shape asks for, and last the RIFF header, which needs the finished body's size.
std::string MakeWav(const WavShape& w) {
    // The size of one frame in bytes: 2 channels of 16 bits give 4. An override of 0 counts as
    // given, since the test is for a value of at least 0.
    const std::uint16_t align = w.blockAlign >= 0 ? static_cast<std::uint16_t>(w.blockAlign)
                                                  : static_cast<std::uint16_t>(w.channels * w.bits / 8);
    // Counted from the channels and bits and not from align, so a case with a wrong block size
    // still carries its real samples. The default shape gives 100 * 2 = 200 bytes.
    const std::uint32_t bytes = w.frames * static_cast<std::uint32_t>(w.channels * w.bits / 8);
    std::string fmt;
    // 0xFFFE is the tag of the extensible format. The actual encoding then moves into the
    // extension written below.
    Put16(fmt, w.extensible ? 0xFFFE : w.format);
    Put16(fmt, w.channels);
    Put32(fmt, w.rate);
    Put32(fmt, w.rate * align);
    Put16(fmt, align);
    Put16(fmt, w.bits);
    if (w.extensible) {
        // The length of the extension that follows: 2 bytes of valid bits, 4 of channel mask and
        // 16 of sub-format, which is 22.
        Put16(fmt, 22);
        Put16(fmt, w.bits);
        Put32(fmt, 0);
        Put16(fmt, w.format);
        // Filler in place of the standard tail of the sub-format identifier. The "extensible pcm"
        // case therefore passes just with a reader that goes by the two format bytes before it.
        fmt += std::string(14, '\x01');
    }
    std::string body = "WAVE";
    // The declared size is passed apart from the data, so that a chunk can claim a length it does
    // not have.
    auto chunk = [&body](const std::string& id, const std::string& data, std::uint32_t declared) {
        body += id;
        Put32(body, declared);
        body += data;
        // RIFF chunks start at even offsets, and the pad byte is not part of the declared size:
        // "abc" declares 3 and takes 4. Without the pad, a reader that skips it would look for
        // "fmt " one byte too late.
        if (data.size() % 2 == 1) {
            body.push_back('\0');
        }
    };
    const std::string samples(bytes, '\x10');
    const std::uint32_t declared = w.declaredData >= 0 ? static_cast<std::uint32_t>(w.declaredData) : bytes;
    if (w.listChunkFirst) {
        chunk("LIST", "abc", 3);
    }
    if (w.dataBeforeFormat) {
        chunk("data", samples, declared);
        chunk("fmt ", fmt, static_cast<std::uint32_t>(fmt.size()));
    } else {
        chunk("fmt ", fmt, static_cast<std::uint32_t>(fmt.size()));
        // Written out by hand, so no pad byte follows an odd number of sample bytes and the file
        // ends exactly with its last sample.
        body += "data";
        Put32(body, declared);
        body += samples;
    }
    std::string file = "RIFF";
    // The RIFF size covers what follows the size field, including the letters "WAVE". For the
    // default shape that is 4 + 24 + 208 = 236 bytes, in a file of 244.
    Put32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

// Hands the reader the true number of bytes along with the stream, which gives it a bound to hold
// declared chunk sizes against.
std::optional<WavInfo> Parse(const std::string& bytes, std::string& error) {
    std::istringstream in(bytes);
    return WavInfo::Read(in, bytes.size(), error);
}

TEST(WavHeader, ReadsTheFormatAndCountsFrames) {
    struct Case {
        const char* name;
        WavShape shape;
        int rate;
        int channels;
        std::uint64_t frames;
        bool isFloat;
    };
    // The expected frames come from the bytes present divided by the block size. In "pcm24", 480
    // frames of 3 bytes make 1440 bytes, and 1440 / 3 is 480 again. In "truncated data", 20 bytes
    // are there whatever the header claims, so 20 / 2 gives 10 frames and not 50000.
    const Case cases[] = {
        {"pcm16 mono", {.rate = 22050, .frames = 11025}, 22050, 1, 11025, false},
        {"pcm16 stereo", {.channels = 2, .rate = 44100, .frames = 4410}, 44100, 2, 4410, false},
        {"pcm8", {.bits = 8, .frames = 300}, 22050, 1, 300, false},
        {"pcm24", {.rate = 48000, .bits = 24, .frames = 480}, 48000, 1, 480, false},
        {"float32", {.format = 3, .rate = 48000, .bits = 32, .frames = 2400}, 48000, 1, 2400, true},
        {"extensible pcm", {.channels = 2, .frames = 77, .extensible = true}, 22050, 2, 77, false},
        {"odd chunk first", {.frames = 50, .listChunkFirst = true}, 22050, 1, 50, false},
        // A data chunk claiming more than the file holds counts what is there.
        {"truncated data", {.frames = 10, .declaredData = 100000}, 22050, 1, 10, false},
        // Streaming writers leave the size at its largest value.
        {"unknown data size", {.frames = 12, .declaredData = 0xFFFFFFFF}, 22050, 1, 12, false},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto info = Parse(MakeWav(c.shape), error);
        ASSERT_TRUE(info.has_value()) << c.name << ": " << error;
        EXPECT_EQ(info->sampleRate, c.rate) << c.name;
        EXPECT_EQ(info->channels, c.channels) << c.name;
        EXPECT_EQ(info->frameCount, c.frames) << c.name;
        EXPECT_EQ(info->isFloat, c.isFloat) << c.name;
    }
}

TEST(WavHeader, RejectsWhatCannotBePlayed) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::string good = MakeWav({});
    std::string notWave = good;
    // Offset 8 is where the form type stands, after "RIFF" and the four size bytes. The
    // replacement is as long as the original, so nothing behind it moves.
    notWave.replace(8, 4, "AVI ");
    // Each case is meant to fail for one reason. "no channels" therefore also sets a block size of
    // 2, because the computed one would be 0 and could be refused on that ground instead. "header
    // only" stops after 30 bytes: 12 of file header, 8 of chunk header and 10 of the 16 format
    // bytes.
    const Case cases[] = {
        {"empty", "", "too short"},
        {"not riff", "RIFX" + good.substr(4), "not a RIFF/WAVE"},
        {"not wave", notWave, "not a RIFF/WAVE"},
        {"compressed", MakeWav({.format = 2}), "sample encoding 2"},
        {"12-bit pcm", MakeWav({.bits = 12}), "12 bits"},
        {"no channels", MakeWav({.channels = 0, .blockAlign = 2}), "0 channels"},
        {"rate zero", MakeWav({.rate = 0}), "sample rate of 0"},
        {"block size wrong", MakeWav({.blockAlign = 0}), "block size"},
        {"samples before format", MakeWav({.dataBeforeFormat = true}), "before the format"},
        {"header only", good.substr(0, 30), "format chunk"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Parse(c.bytes, error).has_value()) << c.name;
        // Looks for the reason inside the message, so that a file refused by the wrong check fails
        // the test, while the rest of the wording may change.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// ---- a temporary assets folder ----

class AudioFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run side by side out of each
        // other's folders.
        root = fs::temp_directory_path() / ("beltbay-audio-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left under the same name, since process ids are
        // reused.
        fs::remove_all(root);
        fs::create_directories(root / "audio" / "sfx");
        fs::create_directories(root / "audio" / "music");
    }
    void TearDown() override { fs::remove_all(root); }
    // The folder must exist already, because opening an ofstream does not create one.
    void Write(const std::string& rel, const std::string& bytes) {
        // The stream is a temporary that closes at the end of the statement, so the bytes are
        // written out before the next line can load them. Binary mode keeps bytes that look like
        // line ends unchanged.
        std::ofstream(root / rel, std::ios::binary) << bytes;
    }
    fs::path root;
};

TEST_F(AudioFiles, ClipLengthsComeFromTheFiles) {
    // The length is frames divided by rate, with channels left out: 11025 / 22050 is 0.5 s, 88200
    // / 44100 is 2 s and 1440000 / 48000 is 30 s.
    Write("audio/sfx/half.wav", MakeWav({.rate = 22050, .frames = 11025}));
    Write("audio/sfx/stereo.wav", MakeWav({.channels = 2, .rate = 44100, .frames = 88200}));
    Write("audio/music/theme.wav", MakeWav({.format = 3, .rate = 48000, .bits = 32, .frames = 1440000}));
    AudioClipLibrary library(root);

    const SoundClip half = library.Load("sfx/half");
    ASSERT_TRUE(half);
    EXPECT_FLOAT_EQ(half.length(), 0.5f);
    EXPECT_EQ(half.name(), "sfx/half");
    EXPECT_FALSE(half->streamed);
    EXPECT_FLOAT_EQ(library.Load("sfx/stereo").length(), 2.0f);
    const SoundClip theme = library.Load("music/theme");
    EXPECT_FLOAT_EQ(theme.length(), 30.0f);
    EXPECT_TRUE(theme->streamed);

    // Loaded once and shared; the extension may be written.
    EXPECT_EQ(library.Load("sfx/half"), half);
    EXPECT_EQ(library.Load("sfx/half.wav"), half);
    // Five loads have named three files, so neither a repeated name nor the written extension may
    // add an entry.
    EXPECT_EQ(library.loadedCount(), 3u);
}

TEST_F(AudioFiles, MissingOrBrokenClipsAreEmptyAndLoggedOnce) {
    // The length of 12 is given because the zero bytes would otherwise end the literal early. The
    // result is a correct file header with no chunk behind it.
    Write("audio/sfx/broken.wav", std::string("RIFF\x04\0\0\0WAVE", 12));
    AudioClipLibrary library(root);
    testsupport::LogCapture log;
    EXPECT_FALSE(library.Load("sfx/missing"));
    EXPECT_FALSE(library.Load("sfx/missing"));
    EXPECT_FALSE(library.Load("sfx/broken"));
    // Three failed loads leave two lines: the second request for the missing clip must remember
    // the first failure and stay quiet.
    EXPECT_EQ(log.lines(), 2) << log.text();
    EXPECT_TRUE(log.Contains("\"sfx/missing\""));
    EXPECT_TRUE(log.Contains("\"sfx/broken\": no format chunk"));
}

TEST_F(AudioFiles, NamesCannotLeaveTheAudioFolder) {
    // A real WAVE file outside assets/audio/ must not be reachable by any spelling.
    Write("outside.wav", MakeWav({}));
    AudioClipLibrary library(root);
    // The names cover a parent step at the start and in the middle, an absolute path, an empty
    // part, a "." part, a trailing slash, a space, backslashes and no name at all.
    for (const char* name : {"../outside", "/tmp/x", "sfx/../../outside", "sfx//x", "./sfx/x", "sfx/x/",
                             "a b", "sfx\\..\\x", ""}) {
        EXPECT_TRUE(library.PathOf(name).empty()) << name;
        // A fresh capture for each name, so that a message caused by an earlier one cannot satisfy
        // the check.
        testsupport::LogCapture log;
        EXPECT_FALSE(library.Load(name)) << name;
        EXPECT_TRUE(log.Contains("not a clip name")) << name;
    }
    // Dots, digits, hyphens and underscores are fine within a part. The extension is appended and
    // does not replace ".v1".
    EXPECT_EQ(library.PathOf("sfx/click-2_b.v1"), root / "audio" / "sfx" / "click-2_b.v1.wav");
}

TEST(GameClips, TheCommittedSoundsHaveTheirLengths) {
    // Reads the project's own assets through a path that the build must define as a macro, not the
    // temporary folder.
    AudioClipLibrary library{fs::path(BELTBAY_SOURCE_ASSETS)};
    const SoundClip music = library.Load("music/background");
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->streamed);
    EXPECT_GE(music.length(), 20.f);
    EXPECT_LE(music.length(), 40.f);
    // Two MiB at the minimum of 20 s leaves about 104,000 bytes a second, so 44.1 kHz 16-bit
    // stereo, at 176,400, would not fit.
    EXPECT_LT(fs::file_size(music->path), 2u * 1024u * 1024u);
    for (const char* name : {"sfx/button_click", "sfx/money_transaction", "sfx/factory_unlock",
                             "sfx/thief_alarm", "sfx/package_placed"}) {
        const SoundClip clip = library.Load(name);
        ASSERT_TRUE(clip) << name;
        EXPECT_GT(clip.length(), 0.05f) << name;
        EXPECT_LT(clip.length(), 2.5f) << name;
        EXPECT_EQ(clip->channels, 1) << name;
        EXPECT_EQ(clip->bitsPerSample, 16) << name;
        EXPECT_FALSE(clip->streamed) << name;
    }
}

// ---- sources through a recording device ----

class AudioSources : public AudioFiles {
  protected:
    void SetUp() override {
        // The base makes the folders first, then the files are written, and then the library loads
        // them. The library and the device become current before a test makes a source, because
        // MakeSource passes neither of them on.
        AudioFiles::SetUp();
        Write("audio/sfx/beep.wav", MakeWav({.rate = 22050, .frames = 11025}));  // 0.5 s
        Write("audio/sfx/pop.wav", MakeWav({.rate = 22050, .frames = 2205}));    // 0.1 s
        library = std::make_unique<AudioClipLibrary>(root);
        AudioClipLibrary::SetCurrent(library.get());
        AudioDevice::SetCurrent(&device);
        beep = library->Load("sfx/beep");
        pop = library->Load("sfx/pop");
    }
    void TearDown() override {
        // The world goes first, while the device is still current, because destroying a source
        // that plays makes it stop its voice there. The current pointers are cleared next, since
        // both objects end with this fixture, and the folder is removed last.
        world.reset();
        AudioDevice::SetCurrent(nullptr);
        AudioClipLibrary::SetCurrent(nullptr);
        AudioFiles::TearDown();
    }
    // The tests measure sound in these steps and not in real time: 30 steps are 0.5 s, the length
    // of the beep.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->Step(1.0 / 60.0);
        }
    }
    std::vector<AudioCall::Kind> Kinds() const {
        std::vector<AudioCall::Kind> out;
        for (const auto& c : device.calls()) {
            out.push_back(c.kind);
        }
        return out;
    }
    AudioSource* MakeSource(const SoundClip& clip) {
        engine::Node* n = world->CreateNode("Speaker");
        // A position away from the origin, so that a test can tell whether it reached the device.
        n->SetPosition({1.f, 2.f, 3.f});
        auto* s = n->AddComponent<AudioSource>();
        s->SetClip(clip);
        return s;
    }

    RecordingAudioDevice device;
    std::unique_ptr<AudioClipLibrary> library;
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>(3);
    SoundClip beep;
    SoundClip pop;
};

using Kind = AudioCall::Kind;

TEST_F(AudioSources, PlayRecordsTheClipAndItsSettingsAndEndsWithTheClip) {
    AudioSource* s = MakeSource(beep);
    s->SetVolume(0.4f);
    s->SetSpatialBlend(1.f);
    s->Play();
    // A fatal check, because the next line indexes the first call.
    ASSERT_EQ(device.calls().size(), 1u);
    const AudioCall& call = device.calls()[0];
    EXPECT_EQ(call.kind, Kind::Play);
    EXPECT_EQ(call.clip, beep);
    EXPECT_FLOAT_EQ(call.settings.volume, 0.4f);
    EXPECT_FALSE(call.settings.loop);
    EXPECT_FLOAT_EQ(call.settings.spatialBlend, 1.f);
    EXPECT_EQ(call.settings.position, engine::Vec3(1.f, 2.f, 3.f));
    EXPECT_TRUE(s->isPlaying());

    Frames(29);  // 0.483 s of the 0.5 s clip
    EXPECT_TRUE(s->isPlaying());
    // The 30th step brings the time to 0.5 s, and a voice whose whole length has passed counts as
    // ended.
    Frames(1);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(device.playingCount(), 0u);
}

TEST_F(AudioSources, ALoopPlaysUntilStopped) {
    AudioSource* s = MakeSource(beep);
    s->SetLoop(true);
    s->Play();
    Frames(120);  // four lengths of the clip
    EXPECT_TRUE(s->isPlaying());
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
    // The clip comes round at 0.5, 1.0 and 1.5 s, and none of these may show up as another Play.
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::Play, Kind::Stop}));
    EXPECT_EQ(device.calls()[1].voice, device.calls()[0].voice);
    EXPECT_TRUE(device.calls()[0].settings.loop);
    s->Stop();  // nothing plays: nothing to tell the device
    EXPECT_EQ(device.calls().size(), 2u);
}

TEST_F(AudioSources, PlayAgainRestartsAndVolumeChangesReachThePlayingVoice) {
    AudioSource* s = MakeSource(beep);
    s->Play();
    // Kept before the second Play, after which voice() gives the new id.
    const engine::VoiceId first = s->voice();
    Frames(10);
    s->Play();
    EXPECT_NE(s->voice(), first);
    s->SetVolume(3.f);  // clamped
    s->SetVolume(-1.f);
    EXPECT_EQ(Kinds(),
              (std::vector<Kind>{Kind::Play, Kind::Stop, Kind::Play, Kind::SetVolume, Kind::SetVolume}));
    EXPECT_EQ(device.calls()[1].voice, first);
    // The device is told the clamped values: 3 arrives as 1, and -1 as 0.
    EXPECT_FLOAT_EQ(device.calls()[3].settings.volume, 1.f);
    EXPECT_FLOAT_EQ(device.calls()[4].settings.volume, 0.f);
    EXPECT_FLOAT_EQ(device.SettingsOf(s->voice())->volume, 0.f);
    EXPECT_FLOAT_EQ(s->volume(), 0.f);
    // The restarted clip runs its whole length from the second Play.
    Frames(29);
    // 39 steps, or 0.65 s, have passed since the first Play, so the first voice's end at 0.5 s
    // must not be taken for the second's.
    EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSources, DisablingOrDestroyingASourceStopsItsSounds) {
    AudioSource* a = MakeSource(beep);
    a->SetLoop(true);
    a->Play();
    a->node().SetActive(false);
    EXPECT_FALSE(a->isPlaying());
    EXPECT_EQ(Kinds(), (std::vector<Kind>{Kind::Play, Kind::Stop}));
    // An inactive source does not start.
    a->Play();
    EXPECT_EQ(device.calls().size(), 2u);

    AudioSource* b = MakeSource(beep);
    b->SetLoop(true);
    b->Play();
    // Copied now, because the source must not be used once its node is destroyed.
    const engine::VoiceId voice = b->voice();
    world->Destroy(&b->node());
    // There is no step in between: the sound must stop with the call to Destroy and not a frame
    // later.
    EXPECT_FALSE(device.IsPlaying(voice));
    EXPECT_EQ(device.calls().back().kind, Kind::Stop);
    EXPECT_EQ(device.calls().back().voice, voice);
}

TEST_F(AudioSources, OneShotsOverlapWithoutTouchingTheMainClip) {
    AudioSource* s = MakeSource(beep);
    s->SetVolume(0.5f);
    s->PlayOneShot(pop, 0.5f);
    s->PlayOneShot(pop);
    EXPECT_EQ(device.playingCount(), 2u);
    // isPlaying() speaks for the main clip alone, so two sounding one-shots leave it false.
    EXPECT_FALSE(s->isPlaying());
    // The source's volume times the one-shot's own: 0.5 * 0.5 is 0.25. The second shot leaves its
    // scale at the default of 1 and keeps 0.5.
    EXPECT_FLOAT_EQ(device.calls()[0].settings.volume, 0.25f);
    EXPECT_FLOAT_EQ(device.calls()[1].settings.volume, 0.5f);
    EXPECT_EQ(device.CountPlays("sfx/pop"), 2u);

    s->Play();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(device.playingCount(), 3u);
    Frames(6);  // the 0.1 s pops are over
    EXPECT_EQ(device.playingCount(), 1u);
    s->PlayOneShot(pop);
    s->Stop();
    // Stop ends the one-shots as well: the beep had about 0.4 s left and the last pop had just
    // begun.
    EXPECT_EQ(device.playingCount(), 0u);
}

TEST_F(AudioSources, AClipWithoutSamplesOrNoClipPlaysNothing) {
    // An empty handle, tried both as the main clip and as a one-shot. Neither may even reach the
    // device.
    AudioSource* s = MakeSource(SoundClip());
    s->Play();
    s->PlayOneShot(SoundClip());
    EXPECT_TRUE(device.calls().empty());
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioSources, SceneFilesSetTheFieldsAndPlayOnAwakePlays) {
    engine::AssetStore assets(root);
    engine::ComponentRegistry registry;
    // This name must match the "type" in the scene text below, and the registry must be in place
    // before the scene loads.
    registry.Add<AudioSource>("AudioSource");
    world->SetAssets(&assets);
    world->SetRegistry(&registry);
    Write("scene.json", R"({"nodes": [
        {"name": "Radio", "components": [{"type": "AudioSource", "clip": "sfx/beep", "volume": 0.3,
                                          "loop": true, "spatialBlend": 0.5, "playOnAwake": true}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "sfx/pop"}]}]})");
    world->SetSceneList({"scene.json"});
    ASSERT_TRUE(world->LoadSceneNow(0));
    auto* radio = world->Find("Radio")->GetComponent<AudioSource>();
    auto* quiet = world->Find("Quiet")->GetComponent<AudioSource>();
    // Equal to the fixture's own handle because the scene's clip name is resolved through the same
    // library, which shares loaded clips.
    EXPECT_EQ(radio->clip(), beep);
    EXPECT_FLOAT_EQ(radio->volume(), 0.3f);
    EXPECT_TRUE(radio->loop());
    EXPECT_FLOAT_EQ(radio->spatialBlend(), 0.5f);
    // No step has run yet, so loading the scene must itself have started the clip.
    EXPECT_TRUE(radio->isPlaying());
    EXPECT_EQ(quiet->clip(), pop);
    EXPECT_FALSE(quiet->isPlaying());
    ASSERT_EQ(device.calls().size(), 1u);
    EXPECT_EQ(device.calls()[0].clip, beep);
    // The store is a local that ends before TearDown destroys the world, so the world has to let
    // go of it here.
    world->SetAssets(nullptr);
}

TEST(AudioDeviceSwitch, RecordingByDefaultAndBackWhenTheChosenDeviceGoes) {
    AudioDevice::SetCurrent(nullptr);
    AudioDevice& fallback = AudioDevice::Current();
    EXPECT_FALSE(fallback.isAudible());
    {
        // The inner scope ends this device without a call to SetCurrent(nullptr). Its destructor
        // has to withdraw it, or Current() would refer to a dead object.
        RecordingAudioDevice chosen;
        AudioDevice::SetCurrent(&chosen);
        EXPECT_EQ(&AudioDevice::Current(), &chosen);
    }
    EXPECT_EQ(&AudioDevice::Current(), &fallback);
}

TEST(AudioDeviceSwitch, VoicesOfOneDeviceAreUnknownToAnother) {
    RecordingAudioDevice a;
    RecordingAudioDevice b;
    // With the clocks held at 0 the 1 s clip cannot run out, so a voice can end just by being
    // stopped.
    a.SetClock([] { return 0.0; });
    b.SetClock([] { return 0.0; });
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "sfx/x";
    clip->sampleRate = 1000;
    clip->frameCount = 1000;
    const engine::VoiceId va = a.Play(SoundClip(clip), {});
    const engine::VoiceId vb = b.Play(SoundClip(clip), {});
    EXPECT_NE(va, vb);
    EXPECT_TRUE(a.IsPlaying(va));
    EXPECT_FALSE(b.IsPlaying(va));
    // An id from the other device must be ignored. If both devices numbered their voices alike,
    // this would stop vb.
    b.Stop(va);
    EXPECT_TRUE(b.IsPlaying(vb));
}

TEST(AudioDeviceSwitch, SpatialGainFollowsDistanceAndBlend) {
    RecordingAudioDevice d;
    d.SetListenerPosition({0.f, 0.f, 0.f});
    engine::VoiceSettings flat;
    flat.position = {100.f, 0.f, 0.f};
    // The default settings have no spatial blend, so a distance of 100 changes nothing.
    EXPECT_FLOAT_EQ(d.SpatialGain(flat), 1.f);
    engine::VoiceSettings positional{1.f, false, 1.f, {4.f, 0.f, 0.f}};
    // Fully positional sound falls off as one over the distance: at 4 units the gain is 1/4.
    EXPECT_FLOAT_EQ(d.SpatialGain(positional), 0.25f);
    positional.spatialBlend = 0.5f;
    // Half way between the flat gain of 1 and the positional 0.25, which is 0.625.
    EXPECT_FLOAT_EQ(d.SpatialGain(positional), 0.625f);
    positional.spatialBlend = 1.f;
    positional.position = {0.f, 0.5f, 0.f};
    // Closer than one unit the gain stays at 1, where 1 / 0.5 would have doubled it.
    EXPECT_FLOAT_EQ(d.SpatialGain(positional), 1.f);
    positional.position = {0.f, 0.f, 600.f};
    // Far enough away the sound is cut to exactly 0. Plain falloff would still give 1/600.
    EXPECT_FLOAT_EQ(d.SpatialGain(positional), 0.f);
}

TEST(RecordingDevice, KeepsTheLatestCallsWithinItsLimit) {
    RecordingAudioDevice d(8);
    d.SetClock([] { return 0.0; });
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = "sfx/x";
    clip->sampleRate = 1000;
    clip->frameCount = 10;
    engine::VoiceId last = engine::kNoVoice;
    for (int i = 0; i < 20; ++i) {
        last = d.Play(SoundClip(clip), {});
    }
    // An upper bound and not an exact count, so the recorder may discard old calls several at a
    // time. The sum below still accounts for all 20.
    EXPECT_LE(d.calls().size(), 8u);
    EXPECT_EQ(d.calls().size() + d.droppedCalls(), 20u);
    EXPECT_EQ(d.totalPlays(), 20u);
    EXPECT_EQ(d.calls().back().voice, last);
}

}  // namespace
