// The spoken winner announcement of a city games round: the host names the recording of the
// winner's announcement, and the game's own checks accept where it lies and what it holds,
// served by the devserver, so the game plays it instead of its generic winner line.

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "city_games.hpp"
#include "devserver/server.hpp"
#include "http_client.hpp"
#include "kovali/assetgen/voice_clips.hpp"
#include "kovali/companion/audio_url.hpp"
#include "kovali/companion/valid_wav.hpp"
#include "run_async.hpp"

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using devserver::GamesOptions;
using protocol::RoundPhase;

constexpr std::uint32_t kPlayer = 1;

// A short tone as espeak-ng writes its speech: mono 16-bit PCM at 22,050 Hz.
std::string recorded_speech() {
    constexpr std::uint32_t rate = 22050;
    constexpr std::uint32_t samples = rate / 4;
    std::string out = "RIFF";
    const auto put = [&out](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    };
    put(36 + 2 * samples, 4);
    out += "WAVEfmt ";
    for (const auto& [v, n] :
         {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {rate, 4}, {2 * rate, 4}, {2u, 2}, {16u, 2}})
        put(v, n);
    out += "data";
    put(2 * samples, 4);
    for (std::uint32_t i = 0; i < samples; ++i)
        put(static_cast<std::uint16_t>(
                static_cast<std::int16_t>(std::lround(8000.0 * std::sin(i * 0.06)))),
            2);
    return out;
}

// The spoken winners as voicegen leaves them: one file for each announcement text.
struct Voices {
    Voices() : dir(fs::temp_directory_path() / ("kovali-voices-" + std::to_string(::getpid()))) {
        fs::create_directories(dir);
        const auto speech = kovali::assetgen::speech_wav(recorded_speech());
        EXPECT_TRUE(speech) << speech.error();
        for (const kovali::assetgen::WinnerClip& clip : kovali::assetgen::winner_clips()) {
            std::ofstream(dir / clip.file, std::ios::binary) << speech.value_or("");
            winners.emplace(clip.text, clip.file);
        }
    }
    ~Voices() { fs::remove_all(dir); }

    fs::path dir;
    std::map<std::string, std::string> winners;
};

// Plays a round of checkpoint sprint, which a bot wins, to its results.
protocol::RoundState winning_round(GamesOptions options) {
    options.game = "checkpoint_sprint";
    options.places = 4;
    options.schedule = {1000, 2000, 3000, 2000, 1000, 3000, 1000};
    devserver::CityGames games(options);
    devserver::HomeLedger wallet;
    const devserver::GamesMember player{kPlayer, {0.0f, 0.85f, 0.0f}, {}};
    std::optional<protocol::RoundState> round;
    for (int i = 0; i < 12000 && games.phase() != RoundPhase::Results; ++i)
        round = games.step(50, std::span(&player, 1), wallet).front().round;
    EXPECT_EQ(games.phase(), RoundPhase::Results);
    return round.value_or(protocol::RoundState{});
}

Bytes fetch(const std::string& url) {
    http::Client client(http::ClientSettings{std::chrono::seconds(10), std::nullopt, nullptr});
    http::Request request{"GET", url, {}, ""};
    auto body = net_test::run_async([&]() -> asio::awaitable<std::expected<Bytes, net::Error>> {
        auto response = co_await client.send(std::move(request));
        if (!response)
            co_return std::unexpected(response.error());
        if (response->status() != 200)
            co_return Bytes{};
        co_return co_await http::read_limited(std::move(*response), 2 << 20);
    }());
    EXPECT_TRUE(body.has_value()) << body.error().text;
    return body.value_or(Bytes{});
}

TEST(SpokenWinner, TheWinnersAnnouncementIsServedAsTheGameDownloadsIt) {
    const Voices voices;
    GamesOptions options;
    options.voices = voices.dir;
    options.spoken_winners = voices.winners;
    const protocol::RoundState round = winning_round(options);
    ASSERT_EQ(round.announcement, 1u) << "a bot finished first";
    ASSERT_TRUE(voices.winners.contains(round.announcement_text)) << round.announcement_text;
    EXPECT_EQ(round.announcement_audio_url,
              "/public/audio/" + voices.winners.at(round.announcement_text));

    devserver::Options served;
    served.content = voices.dir / "content";
    fs::create_directories(served.content);
    served.games = options;
    auto server = devserver::Server::start(std::move(served));
    ASSERT_TRUE(server) << server.error();
    // The game's own checks: where the announcement may be fetched from, and what a spoken
    // announcement must hold.
    const std::optional<std::string> url =
        kovali::dialogue::audio_url((*server)->origin(), round.announcement_audio_url);
    ASSERT_TRUE(url) << round.announcement_audio_url;
    const Bytes audio = fetch(*url);
    EXPECT_TRUE(kovali::dialogue::valid_wav(audio)) << audio.size() << " bytes";
    // Only plain file names of the folder are served.
    EXPECT_TRUE(fetch((*server)->origin() + "/public/audio/..%2F" +
                      voices.winners.at(round.announcement_text))
                    .empty());
}

TEST(SpokenWinner, WithoutARecordingTheGameKeepsItsOwnWinnerLine) {
    const Voices voices;
    GamesOptions options;
    options.voices = voices.dir;  // the folder, but no recording of any name
    const protocol::RoundState round = winning_round(options);
    ASSERT_EQ(round.announcement, 1u);
    EXPECT_FALSE(round.announcement_text.empty());
    EXPECT_TRUE(round.announcement_audio_url.empty());
}

}  // namespace
