// Buses, players and distance falloff on SDL_mixer, with SDL's dummy audio driver (the
// device opens and mixes into nothing), and the inert server of a soundless process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio_player.hpp"
#include "engine/audio/audio_server.hpp"
#include "engine/audio/positional_audio_player.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/node_tree.hpp"
#include "engine/core/paths.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/offscreen_view.hpp"
#include "engine/scene/view_camera.hpp"

namespace velmora::engine {
namespace {

// A mono 16-bit WAV of `seconds` of a 440 Hz tone.
void write_wav(const std::filesystem::path& file, double seconds) {
    // The sizes follow from the sample count: 2 seconds give 44100 samples and 88200 bytes of
    // data, and the RIFF size is 36 more, for the header bytes that come after that field. The
    // numbers are written in the machine's own byte order, which has to be little-endian for a
    // valid WAV.
    const int rate = 22050;
    const auto samples = static_cast<uint32_t>(rate * seconds);
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + samples * 2);
    out.write("WAVEfmt ", 8);
    u32(16);
    // The format fields in order: PCM, one channel, the sample rate, bytes per second, bytes per
    // sample frame and bits per sample. A change of channels or sample width has to change the
    // last three along with the data size.
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(samples * 2);
    // A step of 0.125 radian at 22050 samples per second makes about 439 Hz. The peak of 8000
    // stays well inside the signed 16-bit range.
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.125))));
}

// Gives each test a started server, a tree on a hand-driven clock and a folder with one two-second
// clip, `Audio/coup.wav`. The data root and the headless flag belong to the whole process, so
// TearDown puts both back for the tests that follow.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument keeps a driver already chosen in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // Sound needs no display: the dummy device opens wherever the tests run.
        Platform::shared().set_headless(false);
        _previous_root = generated_data_root();
        // The process number keeps test programs running side by side out of each other's folder.
        _dir = std::filesystem::temp_directory_path() / ("velmora-audio-" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dir / "Audio");
        write_wav(_dir / "Audio" / "coup.wav", 2.0);
        set_generated_data_root(_dir);
        // A fatal failure here skips the test's body, but TearDown still runs and cleans up.
        ASSERT_TRUE(server.start());
    }
    void TearDown() override {
        server.stop();
        set_generated_data_root(_previous_root);
        std::error_code ec;
        // The error code form does not throw when the folder cannot be removed, so the headless
        // flag below is still put back.
        std::filesystem::remove_all(_dir, ec);
        Platform::shared().set_headless(Platform::environment_is_headless());
    }

    // Members are destroyed in reverse order, so the tree and its players go before the clock and
    // the server they were given.
    AudioServer server;
    ManualClock clock;
    NodeTree tree{clock};
    std::filesystem::path _previous_root;
    std::filesystem::path _dir;
};

TEST(AudioBuses, ChainVolumesAndMuteTowardsMaster) {
    AudioServer server;  // never started: buses work without a device
    EXPECT_EQ(server.bus_index(BUS_MASTER), 0);
    EXPECT_GE(server.bus_index(BUS_MUSIC), 0);
    EXPECT_GE(server.bus_index(BUS_SFX), 0);
    EXPECT_DOUBLE_EQ(server.bus_gain(BUS_SFX), 1.0);

    // Gains multiply along the way to Master: -6 dB is about 0.501, so an SFX bus at 0.5 ends near
    // 0.251, while Music, left at 0 dB, only takes Master's 0.501.
    server.set_bus_volume_db(BUS_MASTER, -6.0);
    server.set_bus_volume_db(BUS_SFX, 20 * std::log10(0.5));
    EXPECT_NEAR(server.bus_gain(BUS_SFX), 0.5 * AudioServer::db_to_linear(-6.0), 1e-9);
    EXPECT_NEAR(server.bus_gain(BUS_MUSIC), AudioServer::db_to_linear(-6.0), 1e-9);
    EXPECT_NEAR(server.bus_gain("Inconnu"), AudioServer::db_to_linear(-6.0), 1e-9);  // straight to Master

    // A mute gives exactly 0, not merely a small gain, hence the exact comparison. Muting Master
    // silences the buses below it; muting Music leaves SFX audible.
    server.set_bus_mute(BUS_MASTER, true);
    EXPECT_EQ(server.bus_gain(BUS_SFX), 0.0);
    server.set_bus_mute(BUS_MASTER, false);
    server.set_bus_mute(BUS_MUSIC, true);
    EXPECT_EQ(server.bus_gain(BUS_MUSIC), 0.0);
    EXPECT_GT(server.bus_gain(BUS_SFX), 0.0);

    const int ambience = server.add_bus("Ambiance", BUS_MUSIC);
    // Adding a name that exists returns the same bus. Its route is kept too, even though no parent
    // is given this time, as the next check shows.
    EXPECT_EQ(server.add_bus("Ambiance"), ambience);
    EXPECT_EQ(server.bus_gain("Ambiance"), 0.0);  // sends through the muted Music bus
    server.set_bus_volume_db(BUS_SFX, 1000);
    EXPECT_EQ(server.bus_volume_db(BUS_SFX), AudioServer::MAX_DB);
    // NaN slips through ordinary comparisons, so a plain clamp may let it pass; the bus must still
    // read MAX_DB, as it did before the call.
    server.set_bus_volume_db(BUS_SFX, std::nan(""));
    EXPECT_EQ(server.bus_volume_db(BUS_SFX), AudioServer::MAX_DB);
    EXPECT_NEAR(AudioServer::linear_to_db(0.5), -6.0206, 1e-3);
}

TEST_F(AudioTest, OneShotFollowsItsBusAndReportsItsEnd) {
    auto* player = tree.root()->add_child(std::make_unique<AudioPlayer>("Coup", server));
    player->set_stream("Audio/coup");  // found as .wav when there is no .ogg
    player->set_bus(std::string(BUS_SFX));
    player->set_volume_db(-6.0);
    int finished = 0;
    player->finished.connect([&] { ++finished; });
    player->play();
    ASSERT_TRUE(server.is_voice_playing(player->voice()));
    EXPECT_NEAR(server.voice_gain(player->voice()), AudioServer::db_to_linear(-6.0), 1e-9);

    // Decibels add where gains multiply: -6 on the player and -6 on the bus make -12. The voice is
    // asked after a frame has run, which gives the player its chance to follow the bus.
    server.set_bus_volume_db(BUS_SFX, -6.0);
    tree.process_frame(0.016);
    EXPECT_NEAR(server.voice_gain(player->voice()), AudioServer::db_to_linear(-12.0), 1e-9);
    server.set_bus_mute(BUS_SFX, true);
    tree.process_frame(0.016);
    EXPECT_EQ(server.voice_gain(player->voice()), 0.0);
    // Muting silences the voice without ending it: the player still counts as playing and
    // `finished` has not been emitted.
    EXPECT_TRUE(player->is_playing());
    EXPECT_EQ(finished, 0);

    // The sound ends (here cut short on the mixer): the player tells once.
    server.stop_voice(player->voice());
    tree.process_frame(0.016);
    tree.process_frame(0.016);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(player->is_playing());
}

TEST_F(AudioTest, LoopingPlayerKeepsPlayingAndStopsWithItsNode) {
    auto* music = tree.root()->add_child(std::make_unique<AudioPlayer>("Musique", server));
    music->set_stream("Audio/coup.wav");
    music->set_bus(std::string(BUS_MUSIC));
    music->set_looping(true);
    music->play();
    // The handle is kept from before the removal, so the checks below ask about the same voice.
    const auto voice = music->voice();
    for (int i = 0; i < 3; ++i) tree.process_frame(0.016);
    EXPECT_TRUE(server.is_voice_playing(voice));
    // `owned` keeps the node alive until the test ends, so the voice has to stop because the node
    // left the tree, not because it was destroyed.
    auto owned = tree.root()->remove_child(music);
    EXPECT_FALSE(server.is_voice_playing(voice));
    EXPECT_EQ(server.playing_voice_count(), 0);
}

TEST_F(AudioTest, PitchMakesAShorterCopyOnce) {
    auto clip = server.clip("Audio/coup");
    ASSERT_NE(clip, nullptr);
    EXPECT_NEAR(clip->duration(), 2.0, 0.01);
    // Asking twice gives the same clip object, so the copies made per pitch are shared by its
    // users.
    EXPECT_EQ(server.clip("Audio/coup"), clip);
    Mix_Chunk* high = clip->chunk(2.0);
    EXPECT_NE(high, clip->chunk(1.0));
    EXPECT_EQ(clip->chunk(2.001), high);  // rounded to the hundredth: the same copy
}

TEST_F(AudioTest, PositionalPlayerFadesWithDistanceToTheListener) {
    struct Case {
        double distance, attenuation, expected;
    };
    // The falloff is (1 - distance / range) raised to the attenuation: 800 of 1600 leaves 0.5, and
    // 0.25 with an attenuation of 2. At the range and beyond it is 0, never negative.
    for (const Case& c : std::vector<Case>{{0, 1, 1}, {800, 1, 0.5}, {800, 2, 0.25}, {1600, 1, 0}, {5000, 1, 0}})
        EXPECT_NEAR(PositionalAudioPlayer::falloff(c.distance, 1600, c.attenuation), c.expected, 1e-9) << c.distance;

    auto* cry = tree.root()->add_child(std::make_unique<PositionalAudioPlayer>("Cri", server));
    cry->set_stream("Audio/coup");
    cry->set_bus(std::string(BUS_SFX));
    cry->set_max_distance(1600);
    cry->set_position({1000, 0});
    EXPECT_EQ(cry->current_falloff(), 1.0);  // no listener, no camera: heard fully
    // The player at 1000 and the listener at 200 are 800 apart, half the range. Moving the player
    // to 2000 below makes it 1800, which is out of range.
    server.set_listener_position({200, 0});
    cry->play();
    EXPECT_NEAR(server.voice_gain(cry->voice()), 0.5, 1e-9);
    cry->set_position({2000, 0});
    tree.process_frame(0.016);
    EXPECT_EQ(server.voice_gain(cry->voice()), 0.0);
    EXPECT_TRUE(cry->is_playing());  // silent, still playing
}

TEST_F(AudioTest, TheMainViewsCameraIsTheListener) {
    Platform::shared().set_screen_size({400, 300});
    auto* cry = tree.root()->add_child(std::make_unique<PositionalAudioPlayer>("Cri", server));
    cry->set_max_distance(1600);
    cry->set_position({1000, 0});
    auto* camera = tree.root()->add_child(std::make_unique<ViewCamera>("Camera"));
    camera->set_position({200, 0});
    camera->make_current();
    EXPECT_NEAR(cry->current_falloff(), 0.5, 1e-9);
    // A minimap's camera, made current later inside its off-screen view, is not the ear.
    auto* minimap = tree.root()->add_child(std::make_unique<OffscreenView>("Minimap"));
    auto* map_camera = minimap->add_child(std::make_unique<ViewCamera>("MapCamera"));
    // Placed right on the player: if this camera were the listener, the falloff would be 1 instead
    // of 0.5.
    map_camera->set_position({1000, 0});
    map_camera->make_current();
    EXPECT_NEAR(cry->current_falloff(), 0.5, 1e-9);
}

// A player whose clip cannot be found still emits `finished`, so code that waits for the end of a
// sound is not left waiting. The second play asks for the same missing path and must not add
// another error.
TEST_F(AudioTest, MissingClipLogsAndEndsAtTheNextFrame) {
    LogCapture log;
    auto* player = tree.root()->add_child(std::make_unique<AudioPlayer>("Absent", server));
    player->set_stream("Audio/absent");
    int finished = 0;
    player->finished.connect([&] { ++finished; });
    player->play();
    EXPECT_TRUE(log.contains("Audio/absent"));
    tree.process_frame(0.016);
    EXPECT_EQ(finished, 1);
    player->play();
    tree.process_frame(0.016);
    EXPECT_EQ(log.count(LogLevel::Error), 1);  // reported once per path
}

TEST(AudioInert, HeadlessProcessPlaysNothingAndOneShotsEnd) {
    // Set before the server starts, since that is what makes `start` refuse. This test has no
    // fixture, so it puts the flag back itself at its end.
    Platform::shared().set_headless(true);
    AudioServer server;
    LogCapture log;
    EXPECT_FALSE(server.start());
    EXPECT_FALSE(server.is_active());
    EXPECT_EQ(server.clip("Audio/coup"), nullptr);
    ManualClock clock;
    NodeTree tree(clock);
    auto* player = tree.root()->add_child(std::make_unique<AudioPlayer>("Sfx", server));
    player->set_stream("Audio/coup");
    int finished = 0;
    player->finished.connect([&] { ++finished; });
    player->play();
    // There is no voice whose end could be noticed, yet the player must still emit `finished` at
    // the next frame.
    EXPECT_FALSE(player->voice().valid());
    tree.process_frame(0.016);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(log.count(LogLevel::Error), 0);  // a soundless server is not an error
    Platform::shared().set_headless(Platform::environment_is_headless());
}

}  // namespace
}  // namespace velmora::engine
