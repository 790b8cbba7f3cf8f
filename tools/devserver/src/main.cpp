// devserver: serves a demo city on loopback until interrupted.
#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "clock_skip.hpp"
#include "devserver/server.hpp"
#include "kovali/assetgen/voice_clips.hpp"
#include "kovali/gameplay/kind.hpp"
#include "kovali/gameplay/rules_voice.hpp"

namespace {

// Written by the signal handlers and polled by main. A volatile sig_atomic_t is what the standard
// lets a handler set without a data race.
volatile std::sig_atomic_t stop_requested = 0;

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string and no
// error, so a caller cannot tell it from an empty file.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Binds the options to variables, parses, checks what the parser cannot, builds the server's
// Options and then waits for a signal. The exit code is 2 for option values refused after parsing
// and 1 when the server does not start.
int main(int argc, char** argv) {
    CLI::App app{"Local game server for the Kovali client"};
    devserver::Options options;
    std::string content = "content";
    std::string cert;
    std::string key;
    app.add_option("--content", content, "Folder with the demo city's documents");
    app.add_option("--port", options.port, "Loopback port (0 picks one)");
    app.add_option("--cert", cert, "PEM certificate chain for HTTPS/WSS");
    app.add_option("--key", key, "PEM private key for HTTPS/WSS");
    std::string music;
    app.add_option("--music", music,
                   "Folder with the radio's catalog.json and its MP3 files named by SHA-256");
    // Optional, because any number could be a chosen hour. The day length, rain and wind below are
    // plain values that are read only when this one is set.
    std::optional<float> hour;
    float day_length = 1800.0f;
    float rain = 0.0f;
    float wind = 0.0f;
    app.add_option("--hour", hour, "Send a running day starting at this hour (no day by default)");
    app.add_option("--day-length", day_length, "Seconds of one day with --hour")
        ->check(CLI::PositiveNumber);
    app.add_option("--rain", rain, "Precipitation 0 to 1 with --hour")->check(CLI::Range(0.0, 1.0));
    app.add_option("--wind", wind, "Wind speed in m/s along +x with --hour")
        ->check(CLI::Range(0.0, 30.0));
    app.add_flag("--traffic", options.traffic,
                 "Drive a car round a loop and park an air taxi near the spawn");
    app.add_flag("--cars", options.street.cars,
                 "Park cars by the spawn that a player enters (V), drives and leaves");
    app.add_flag("--air-taxis", options.street.air,
                 "Air taxis that come when called and fly the player to a landing pad");
    app.add_flag("--fights", options.street.fights,
                 "Punches, kicks and shots, health and downs, sparring partners and police");
    app.add_flag("--drones", options.street.drones,
                 "Courier and police drones on loops, hacking, police scans and the tether");
    // Stays empty when the option is absent. The parser insists on three numbers, so the size is
    // either 0 or 3 afterwards.
    std::vector<float> courier_at;
    app.add_option("--courier-at", courier_at,
                   "With --drones, the first courier drone hovers at X Y Z instead of its loop")
        ->expected(3);
    // Here and in the options below, -1 means "not given". It lies outside the accepted range, so
    // the server's own default is kept unless the user typed a value.
    float car_door_seconds = -1.0f;
    app.add_option("--car-door-seconds", car_door_seconds,
                   "With --cars, seconds getting into or out of a car takes (3 and 3.2)")
        ->check(CLI::Range(0.5, 600.0));
    float down_seconds = -1.0f;
    app.add_option("--down-seconds", down_seconds,
                   "With --fights, seconds a downed person lies before getting up (6)")
        ->check(CLI::Range(0.5, 600.0));
    float hack_let_go_seconds = -1.0f;
    app.add_option("--hack-let-go-seconds", hack_let_go_seconds,
                   "With --drones, seconds a hack keeps its progress with the hack key let go (0)")
        ->check(CLI::Range(0.0, 600.0));
    float tether_seconds = -1.0f;
    app.add_option("--tether-seconds", tether_seconds,
                   "With --drones, seconds a grapple's tether holds (1.5)")
        ->check(CLI::Range(0.5, 600.0));
    float scan_seconds = -1.0f;
    app.add_option("--scan-seconds", scan_seconds,
                   "With --drones, seconds the police drone's scan takes (5)")
        ->check(CLI::Range(0.5, 600.0));
    float partner_damage = -1.0f;
    app.add_option("--partner-damage", partner_damage,
                   "With --fights, the health of 100 a sparring partner's punch takes (8)")
        ->check(CLI::Range(1.0, 100.0));
    bool no_walker = false;
    app.add_flag("--no-walker", no_walker,
                 "Leave out the second player who walks a loop near the spawn (\"Walker\")");
    app.add_flag("--log-input", options.log_input,
                 "Print a line each time the movement part of a client's input changes");
    app.add_flag("--log-frames", options.log_frames,
                 "Print a line for each frame a client's input comes from");
    // A flat list of numbers. The parser limits only how many there are, so whether they form
    // pairs is checked after parsing.
    std::vector<float> walk;
    float walk_wait = 0.0f;
    app.add_option("--walk", walk,
                   "Walk the player through these ground points: X1 Z1 X2 Z2 ... (pairs of metres)")
        ->expected(2, 512);
    app.add_option("--walk-speed", options.walk_speed, "Metres a second along --walk")
        ->check(CLI::PositiveNumber);
    app.add_option("--walk-wait", walk_wait,
                   "Seconds at the first point before the walk starts (SIGUSR1 ends them)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--bad-chunk", options.bad_chunk,
                   "Serve this chunk once with a wrong digest (for example c_2_0)");
    app.add_flag("--log-chunks", options.log_chunks,
                 "Print a CHUNK line for every chunk document served");
    bool games = false;
    std::optional<std::string> game;
    devserver::GamesOptions game_options;
    app.add_flag("--games", games, "Run the city games on the demo schedule");
    app.add_option("--game", game,
                   "Start a round of this city game (a catalogue id) as soon as the player is in "
                   "the world, the player enrolled; later rounds on a short schedule");
    app.add_flag("--game-announced", game_options.announce_game,
                 "Announce the --game round for the player to join instead of enrolling it");
    app.add_option("--game-seed", game_options.seed, "The seed of the --game round");
    app.add_option("--game-places", game_options.places, "Players and bots in a round")
        ->check(CLI::Range(1, 16));
    double games_idle = -1.0;
    app.add_option("--games-idle", games_idle,
                   "Seconds between a round's end and the next announcement (3 with --game, 20 "
                   "with --games)")
        ->check(CLI::Range(1.0, 86400.0));
    double game_countdown = -1.0;
    app.add_option("--game-countdown", game_countdown,
                   "Seconds of each round's countdown without --game-rules (8 with --game, 18 "
                   "with --games)")
        ->check(CLI::Range(1.0, 86400.0));
    double game_results = -1.0;
    app.add_option("--game-results", game_results,
                   "Seconds a round's results show (6 with --game, 10 with --games)")
        ->check(CLI::Range(1.0, 86400.0));
    double game_enrollment = -1.0;
    app.add_option("--game-enrollment", game_enrollment,
                   "Seconds each round stays open to join (40 with --game, 30 with --games)")
        ->check(CLI::Range(1.0, 86400.0));
    std::uint32_t start_when_joined = 0;
    app.add_option("--game-start-at", start_when_joined,
                   "Close a round's joining once this many players have joined")
        ->check(CLI::Range(1, 16));
    std::string game_rules;
    app.add_option(
        "--game-rules", game_rules,
        "The clients' spoken rules manifest: each countdown lasts the game's clip + 7 s");
    std::string game_voices;
    app.add_option("--game-voices", game_voices,
                   "A folder of spoken winner announcements (voicegen's): a round's winner is "
                   "announced with the one for its name");
    app.add_option("--mission", options.mission,
                   "As a test server, agree to start this mission away from its terminal");
    // Returns from main by itself on a bad option or on --help. The variables bound above hold the
    // user's values only after this line, so nothing that depends on them may come earlier.
    CLI11_PARSE(app, argc, argv);
    // A manifest that does not parse stops the program here with its reason, before a server is
    // started.
    if (!game_rules.empty()) {
        auto manifest = kovali_gameplay::RulesManifest::parse(read_file(game_rules));
        if (!manifest) {
            std::fprintf(stderr, "devserver: --game-rules %s: %s\n", game_rules.c_str(),
                         manifest.error().c_str());
            return 2;
        }
        game_options.rules = std::move(*manifest);
    }
    if (!game_voices.empty()) {
        game_options.voices = game_voices;
        // Registers only the clips whose file is in the folder, so a folder with some of the
        // announcements is accepted and the rest are simply not listed.
        for (const kovali::assetgen::WinnerClip& clip : kovali::assetgen::winner_clips())
            if (std::filesystem::exists(*game_options.voices / clip.file))
                game_options.spoken_winners.emplace(clip.text, clip.file);
    }
    // An unknown game id is caught before the server starts, when it can still be reported as a
    // bad option.
    if (game && !kovali_gameplay::Kind::from_id(*game)) {
        std::fprintf(stderr, "devserver: --game %s is no city game\n", game->c_str());
        return 2;
    }
    // Converts seconds to whole milliseconds, 2.5 becoming 2500. The -1 of an option not given
    // leaves the optional as it was.
    const auto set_ms = [](double seconds, std::optional<std::uint64_t>& ms) {
        if (seconds > 0.0)
            ms = static_cast<std::uint64_t>(seconds * 1000.0);
    };
    set_ms(games_idle, game_options.idle_ms);
    set_ms(game_countdown, game_options.countdown_ms);
    set_ms(game_results, game_options.results_ms);
    set_ms(game_enrollment, game_options.enrollment_ms);
    // Comes after the four set_ms calls, so that the lengths from the command line are already in
    // game_options when the schedule is worked out.
    game_options.schedule = game_options.with_set_lengths(game_options.schedule);
    if (car_door_seconds > 0.0f)
        options.street.car_door_seconds = car_door_seconds;
    if (down_seconds > 0.0f)
        options.street.down_seconds = down_seconds;
    // Zero is a real choice for this option, so the test is >= 0 where its neighbours use > 0.
    if (hack_let_go_seconds >= 0.0f)
        options.street.hack_let_go_seconds = hack_let_go_seconds;
    if (tether_seconds > 0.0f)
        options.street.tether_seconds = tether_seconds;
    if (scan_seconds > 0.0f)
        options.street.scan_seconds = scan_seconds;
    if (partner_damage > 0.0f)
        options.street.partner_damage = partner_damage;
    if (start_when_joined > 0)
        game_options.start_when_joined = start_when_joined;
    // Without --games or --game the settings gathered in game_options are dropped. The assignment
    // copies them, so any change to game_options has to come before it.
    if (games || game) {
        game_options.game = game;
        options.games = game_options;
    }
    options.walker = !no_walker;
    // The parser accepts any count from 2 to 512, so three numbers get this far and are refused
    // here.
    if (walk.size() % 2 != 0) {
        std::fprintf(stderr, "devserver: --walk takes pairs of X Z\n");
        return 2;
    }
    // The size test tells whether the option was given and makes the three index reads valid.
    if (courier_at.size() == 3)
        options.street.courier_at =
            std::array<float, 3>{courier_at[0], courier_at[1], courier_at[2]};
    // Takes the numbers two at a time: 1 2 3 4 becomes the points {1, 2} and {3, 4}.
    for (std::size_t i = 0; i + 1 < walk.size(); i += 2)
        options.walk.push_back({walk[i], walk[i + 1]});
    options.walk_wait = std::chrono::milliseconds(static_cast<long>(walk_wait * 1000.0f));
    // Weather travels with the day: without --hour no environment is set, and rain or wind given
    // alone has no effect.
    if (hour) {
        devserver::Environment environment;
        environment.hour = *hour;
        environment.day_length_seconds = day_length;
        environment.precipitation = rain;
        // Rain lowers the visibility to 0.6 at most. A rain of 0.5 gives visibility 0.8, the RAIN
        // profile and an intensity of 5000 basis points.
        environment.visibility = 1.0f - 0.4f * rain;
        environment.profile_id = rain > 0.0f ? "RAIN" : "CLEAR";
        environment.intensity_basis_points = static_cast<std::uint32_t>(rain * 10000.0f);
        // The direction and the speed are separate fields, so this is a unit vector along x, or
        // zero in still air, and does not grow with the wind.
        environment.wind_x = wind > 0.0f ? 1.0f : 0.0f;
        environment.wind_speed = wind;
        options.environment = environment;
    }
    options.content = content;
    options.music = music;
    // With both options the server gets a TLS identity, with neither options.tls is left unset,
    // and one alone is an error.
    if (!cert.empty() || !key.empty()) {
        if (cert.empty() || key.empty()) {
            std::fprintf(stderr, "devserver: --cert and --key go together\n");
            return 2;
        }
        options.tls = devserver::TlsIdentity{read_file(cert), read_file(key)};
    }
    // The options are moved into the server and must not be read after this line.
    auto server = devserver::Server::start(std::move(options));
    if (!server) {
        std::fprintf(stderr, "%s\n", server.error().c_str());
        return 1;
    }
    // Printed only once the server has started, so a script can wait for it and take the address
    // from it. The flush matters because output to a pipe is buffered and could otherwise stay
    // unseen while main sleeps.
    std::printf("DEVSERVER_READY origin=%s\n", (*server)->origin().c_str());
    std::fflush(stdout);
    // std::signal takes a plain function pointer, so these lambdas capture nothing and reach their
    // state through globals or free functions.
    std::signal(SIGINT, [](int) { stop_requested = 1; });
    std::signal(SIGTERM, [](int) { stop_requested = 1; });
    std::signal(SIGUSR1, [](int) { devserver::request_clock_skip(); });
    // Polls the flag, so a stop request takes up to about 100 ms to be seen. The server object
    // lives in this scope and is destroyed when main returns.
    while (stop_requested == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}
